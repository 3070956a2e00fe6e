// The kludge lines today's BBSes put at the top of a message's text: the
// whole From, To and Subject where the 25-character header fields cut them
// (QWKE packets), and the @MSGID, @REPLY, @VIA, @TZ and @REPLYTO lines.
// They are header data, not text: the reader takes them out of what it
// shows and gives their values to the header rows.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "qwk/qwk_header.h"

struct BodyKludges {
  std::string From, To, Subject;  // a long field, or empty
  std::string MessageId, Reply;   // @MSGID and @REPLY, up to the first blank
  std::string Via, Zone, ReplyTo; // @VIA, @TZ and @REPLYTO, up to the first blank
  std::size_t TextStart = 0;      // where the shown text begins in the text
  int32_t Lines = 0;              // the lines before it, blank ones too
};

// Reads the kludge block at the top of `text`, whose lines end in E3h (and
// in LF too when `lf_ends_lines`, as in a UTF-8 text). Blank lines before it
// and right after it go with it. A From:, To: or Subject: line counts only
// when its value is longer than 25 bytes and begins with the header's
// field, as BBSes write them; otherwise it is text, and so is all that
// follows. A text without a kludge line keeps TextStart and Lines 0.
BodyKludges Read_body_kludges(std::string_view text, const QwkHeader& header, bool lf_ends_lines = false);

// Where the text begins after its first `lines` lines (E3h line ends).
std::size_t Start_after_lines(std::string_view text, int32_t lines);

// Reads the kludges of every message of the open packet (messages.dat in the
// current directory) so that lists, searches and sorting see the long
// fields, and threads the @MSGID and @REPLY ids. HEADERS.DAT values stay
// first; call after Load_long_headers.
void Load_body_kludges();
