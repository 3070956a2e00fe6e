// The reader's state while a packet is open: the shown message, its
// rendered text with one colour per line, the scroll position, the display
// modes, and the reader loop's flags and personal-mail counts.
//
// TextBuffer holds the rendered text: lines separated by E3h up to TextEnd,
// then a tail of E3h bytes (empty lines) at least a full screen long, so a
// screen can always be drawn below the last line. Offsets are byte offsets
// into TextBuffer; lines are counted from 0. A text is rendered whole,
// however long it is.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "qwk/long_headers.h"
#include "qwk/qwk_header.h"
#include "state/fixed_text.h"

// The display fields of the current message.
struct MessageViewData {
  QwkHeader Header;         // the header block as read
  uint16_t BlockCount;      // header offset 116, read as every number field (Qwk_number)
  Text<7> Number;
  Text<8> Date;             // day first when EuropeanDates is on
  Text<5> Time;
  Text<25> To;              // upper-cased
  Text<25> From;            // upper-cased
  Text<25> Subject;         // reply prefix removed when StripRe is on
  Text<8> Reference;        // "-" for "0"
  Text<31> AreaName;
  Text<80> ShownSubject;    // the subject, or the long one of HEADERS.DAT or a "@SUBJECT:" line
  Text<80> ShownFrom;       // From, or the long sender of HEADERS.DAT; upper-cased
  Text<80> ShownTo;         // To, or the long receiver of HEADERS.DAT; upper-cased
  // The long fields in their own characters, for a message in another
  // charset than CP437 (Line_in_own_chars); empty otherwise.
  MessageChars OwnSubject, OwnFrom, OwnTo;
  std::string Zone;     // the author's offset from UTC ("-0800"), from its @TZ line; or empty
  std::string Via;      // the QWK network route it came by, from its @VIA line; or empty
  std::string ReplyTo;  // where a reply goes (Reply-To, @REPLYTO); or empty
  uint16_t PositionInArea;  // 1-based
  uint16_t AreaCount;
  Text<24> VoteScore;       // "+116 -1": the up and down votes on the message, empty for none
};

struct ReaderStateData {
  int32_t CurrentMessage;  // index into MessageIndex
  std::string TextBuffer;
  std::vector<uint8_t> LineColors;  // attribute per line, and 50 more past the end
  int32_t BufferSize;
  int32_t TextEnd;
  int32_t LineCount;
  int32_t TopLine;
  int32_t TopOffset;
  int32_t AutoscrollRow;
  uint8_t ConversionNeeded;
  uint8_t Rot13Mode;
  uint8_t AnsiOff;  // "ansi": messages with colour sequences shown raw
  // The colour of each TextBuffer byte of a message in ANSI colour (a PC
  // attribute, or LineColour for its line's own); empty for other messages.
  std::vector<uint16_t> CharColors;
  // Where each line of TextBuffer begins in the message's text as read
  // (in CP437, colour sequences taken out): the search's offsets.
  std::vector<int32_t> LineSources;
  // The characters of a message in another charset than CP437, one per byte
  // of its text as read (as LineSources counts): the screen shows them where
  // TextBuffer holds their nearest CP437 letter. Empty for CP437 messages.
  std::u32string TextChars;
  // The message's text is UTF-8, tagged so or found to be: a reply to it
  // goes out in UTF-8.
  bool TextIsUtf8 = false;
  MessageViewData MessageView;

  DosFile MessagesFile;  // messages.dat in TempDir, open while the reader runs

  uint8_t ReaderQuit;
  uint8_t AutoscrollOn;
  uint16_t PersonalCount;  // messages addressed to the user; 0 above 750
  uint16_t PersonalTotal;  // messages from or to the user
  uint8_t MenuNumber, MenuItem;  // pull-down menu used last
};

extern ReaderStateData Reader;
