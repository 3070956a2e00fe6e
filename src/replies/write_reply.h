// Writing one reply into the reply store: n.hdr and n.txt started with the
// reply header line, the quoted message and the paste file, the user's
// editor run on the text, the signature file, tagline and reader signature
// appended, and n.hdr written again for the finished text.
#pragma once

#include <cstdint>
#include <ctime>
#include <string>

#include "qwk/qwk_header.h"

// The status-row text when no reply number is left.
extern const char* const ReplyLimitText;

// True when the store takes no new reply (100 replies, or no number left).
bool Reply_limit_reached();

// The quote prefix for a receiver: its initials and "> " ("JS> "), just
// "> " in the email area, one blank in front with margins on.
std::string Quote_prefix(const std::string& receiver, bool email_area, bool margin);

// The rendered text as quoted DOS lines, each ended with CR LF and none
// longer than max_length with its prefix: a longer line is broken between
// words into several, a word too long for one is cut into pieces.
// With `own`, one code point per byte of text (0 where the byte is the
// character), the lines come out in UTF-8 with those characters, and with
// own_prefix (the prefix's characters) in front.
std::string Quoted_lines(const std::string& text, int32_t textLength, int32_t lineCount,
                         const std::string& prefix, bool cut_spaces, int max_length,
                         const std::u32string* own = nullptr, const std::u32string* own_prefix = nullptr);

// The lines of the text file source, @-codes expanded, each CR LF ended;
// nothing for a file that cannot be read.
std::string Expanded_lines(const std::string& source);

// Appends the lines of source to target, @-codes expanded, CR LF ended;
// 0 or the errno of opening target. A missing source adds nothing.
int Append_expanded(const std::string& target, const std::string& source);

// Stores one reply from the compose fields (replies/compose_dialog.h).
void Write_reply(const std::string& text, int32_t textLength, const std::string& receiver,
                 const std::string& subject, uint16_t conference, const std::string& pasteFile);

// Clears away what a run stopped while it wrote a reply left in RepWorkDir:
// a header or long fields without their text, which hold nothing the user
// wrote, and a text without its header, which cannot be sent and is
// dropped with a notice. The BbsId marker goes when no reply is left.
void Drop_unfinished_replies();

// Where the reply header's date and time come from; tests fix it.
extern std::time_t (*Reply_clock)();
// The header's date and time fields from Reply_clock, as the BBS reads them.
void Put_reply_date(QwkHeader& h);
