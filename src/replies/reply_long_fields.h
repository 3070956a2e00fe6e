// What a reply carries beyond its 25-character header fields: the whole
// subject and receiver of a reply to a message with long ones, whether it
// goes out in UTF-8 as the message it answers came in, and the Message-ID
// of that message.
//
// They live beside the reply as n.lhd in RepWorkDir, "Key: value" lines
// ("Subject", "To", "Utf8: true", "Charset: CP866", "Text: UTF-8",
// "In-Reply-To"), written with the reply and deleted with it; a reply that
// needs none of this has no such file. The reply packet turns them and the
// reply's header into the reply's section of HEADERS.DAT.
//
// A reply to a message in another charset than CP437 keeps every character
// of it: its text (n.txt), subject and receiver are UTF-8 ("Text: UTF-8"),
// and the header's fields hold their nearest CP437 letters. Without that
// key they are CP437, as stores of earlier versions hold them.
#pragma once

#include <cstdint>
#include <string>

#include "qwk/long_headers.h"
#include "qwk/qwk_header.h"

struct ReplyLongFields {
  std::string Subject;  // whole, CP437; empty when the header field holds it all
  std::string To;
  bool Utf8 = false;    // text, subject and receiver go out as UTF-8
  std::string Charset;  // or in this 8-bit charset (Charset_name); empty for none
  bool TextUtf8 = false;  // text, subject and receiver are stored as UTF-8
  std::string InReplyTo;  // the Message-ID of the message answered, as it came
  bool empty() const { return Subject.empty() && To.empty() && !Utf8 && Charset.empty() && !TextUtf8 && InReplyTo.empty(); }
};

// A reply as it goes into the reply packet: its text (DOS text), receiver
// and subject, whole, in the charset it goes out in. A reply to a message
// in an 8-bit charset goes out in it unless that charset lacks one of its
// characters or holds one as E3h, the line end of such a text: then it
// goes out in UTF-8, which holds them all.
struct OutgoingReply {
  std::string Text, To, Subject;
  TextCharset Charset = TextCharset::Cp437;
};
OutgoingReply Outgoing_reply(const std::string& text, const ReplyLongFields& fields, const QwkHeader& header);
// The header block's To and Subject as the first 25 bytes of the outgoing
// ones (a UTF-8 one cut before a character, never inside it).
void Put_outgoing_fields(char* header, const OutgoingReply& out);

// RepWorkDir + "/" + n + ".lhd".
std::string Reply_long_fields_path(int n);

// Writes n.lhd for keeps, or removes it when there is nothing to keep, so
// no earlier reply's fields stay under the number.
void Store_reply_long_fields(int n, const ReplyLongFields& fields);
// Empty fields when the reply has no file or the file makes no sense.
ReplyLongFields Load_reply_long_fields(int n);

// The section of a reply packet's HEADERS.DAT for the reply whose header
// block lies at `offset` in the message file: "[80]" for the first. Every
// reply has one: its conference, when it was written (local time, its
// offset and the BBS's zone code), the whole receiver and subject, the
// Message-ID it answers, Utf8 for a UTF-8 reply or X-FTN-CHRS for one in an
// 8-bit charset, and the program that wrote it. It never names a
// Message-ID of its own: the BBS gives each message one.
std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const OutgoingReply& out,
                                  const QwkHeader& header);
// The same for a message without a text of its own (a control message).
std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const QwkHeader& header);

// The kludge lines a BBS that reads them (QWKE) takes the whole receiver
// and subject from, for the fields longer than the header's 25: "To: " and
// "Subject: " with the very value of HEADERS.DAT, each ended by line_end
// (E3h, or LF in a UTF-8 reply). Empty when neither is long.
std::string Reply_kludge_lines(const OutgoingReply& out, char line_end);

// "20261226034500-0500  212c": local date and time of the header's date
// and time fields, the offset from UTC then, and the BBS's zone code of it
// (east or west bit and minutes, never 0). Empty when the fields hold no date.
std::string When_written(const QwkHeader& header);
