// What a reply carries beyond its 25-character header fields: the whole
// subject and receiver of a reply to a message with long ones, and whether
// it goes out in UTF-8 as the message it answers came in.
//
// They live beside the reply as n.lhd in RepWorkDir, "Key: value" lines in
// CP437 ("Subject", "To", "Utf8: true"), written with the reply and deleted
// with it; a reply that needs none of this has no such file. The reply
// packet turns them into the reply's section of HEADERS.DAT.
#pragma once

#include <cstdint>
#include <string>

struct ReplyLongFields {
  std::string Subject;  // whole, CP437; empty when the header field holds it all
  std::string To;
  bool Utf8 = false;    // text, subject and receiver go out as UTF-8
  bool empty() const { return Subject.empty() && To.empty() && !Utf8; }
};

// RepWorkDir + "/" + n + ".lhd".
std::string Reply_long_fields_path(int n);

// Writes n.lhd for keeps, or removes it when there is nothing to keep, so
// no earlier reply's fields stay under the number.
void Store_reply_long_fields(int n, const ReplyLongFields& fields);
// Empty fields when the reply has no file or the file makes no sense.
ReplyLongFields Load_reply_long_fields(int n);

// The section of a reply packet's HEADERS.DAT for the reply whose header
// block lies at `offset` in the message file: "[80]" for the first. The
// header's own subject and receiver stand in for the fields it holds
// whole. Empty when the reply needs no section.
std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const std::string& subject,
                                  const std::string& to);
