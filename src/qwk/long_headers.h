// HEADERS.DAT, which today's BBSes add to a packet: per message the full
// subject, sender and receiver that the 25-character header fields cut, and
// the charset the message is written in.
//
// The file is sections of "Key: value" (or "Key = value") lines, each
// headed by the byte offset of the message's header block in messages.dat
// in hexadecimal: "[80]" is block 2, the first message. Unknown keys, lines
// and sections that make no sense are passed over; nothing in the file can
// stop a packet from opening.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

enum class TextCharset : uint8_t { Cp437, Utf8, Latin1 };

struct LongHeader {
  std::string Subject, To, From;  // as the file holds them, in the message's charset
  int8_t Utf8 = -1;               // the Utf8 key: 1 true, 0 false, -1 absent
  std::string Chrs;               // the FidoNet charset (X-FTN-CHRS, CHRS), upper case, first word
};

// By header block number in messages.dat (blocks count from 1).
extern std::unordered_map<int32_t, LongHeader> LongHeaders;

void Parse_long_headers(std::string_view file);
// The sections of a HEADERS.DAT by header block, for a file that is not the
// open packet's (a reply packet's).
std::unordered_map<int32_t, LongHeader> Parsed_long_headers(std::string_view file);
// Reads headers.dat from the current directory when it is there.
void Load_long_headers();

// The long header of the message whose header is at block, or nullptr.
const LongHeader* Long_header(int32_t block);

// What a message's text is written in: the Utf8 key decides; a charset line
// counts only without it.
TextCharset Charset_of(const LongHeader* header);

// A text of the message in CP437: UTF-8 or Latin-1 brought over, line by
// line at the E3h line ends; a text that does not decode as tagged stays as
// it is.
std::string Text_in_cp437(std::string_view text, TextCharset charset);

// The long subject, sender and receiver in CP437, or `short_field` when the
// packet has none for the message.
std::string Long_subject(int32_t block, const std::string& short_field);
std::string Long_from(int32_t block, const std::string& short_field);
std::string Long_to(int32_t block, const std::string& short_field);
