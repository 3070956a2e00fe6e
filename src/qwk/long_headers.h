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
#include <initializer_list>
#include <optional>
#include <string>
#include <string_view>
#include <unordered_map>

enum class TextCharset : uint8_t { Cp437, Utf8, Latin1, Latin9, Cp850, Cp866, Koi8r };

struct LongHeader {
  std::string Subject, To, From;  // as the file holds them, in the message's charset
  int8_t Utf8 = -1;               // the Utf8 key: 1 true, 0 false, -1 absent
  std::string Chrs;               // the FidoNet charset (X-FTN-CHRS, CHRS), upper case, first word
  std::string MessageId;          // Message-ID, as written: "<...@host>"
  std::string InReplyTo;          // the Message-ID of the message it answers
  std::string ReplyTo;            // where replies go (Reply-To, or an @REPLYTO line)
  std::string Via;                // the QWK network route it came by (@VIA)
  std::string Zone;               // the author's time zone, the BBS's code in hexadecimal (@TZ)
};

// By header block number in messages.dat (blocks count from 1).
extern std::unordered_map<int32_t, LongHeader> LongHeaders;

void Parse_long_headers(std::string_view file);
// The sections of a HEADERS.DAT by header block, for a file that is not the
// open packet's (a reply packet's).
std::unordered_map<int32_t, LongHeader> Parsed_long_headers(std::string_view file);
// Lets go of the open packet's long headers and ids.
void Free_long_headers();
// Reads headers.dat from the current directory when it is there.
void Load_long_headers();

// The long header of the message whose header is at block, or nullptr.
const LongHeader* Long_header(int32_t block);

// What a message's text is written in: "Utf8 = true" makes it UTF-8; else an
// 8-bit charset line (Latin-1, Latin-9, CP850, CP866, KOI8-R) names it. A
// UTF-8 charset line counts only without the Utf8 key: BBSes that say
// "Utf8 = false" have brought such a text into CP437 already.
TextCharset Charset_of(const LongHeader* header);

// As Charset_of, the bytes of the text seen too: a text that would be CP437
// but is valid UTF-8 with at least one character of two bytes or more is
// UTF-8 (gateways tag mail CP437 that is not; CP437 text is almost never
// valid UTF-8).
TextCharset Charset_of_text(const LongHeader* header, std::string_view text);

// A text of the message as CP437 bytes and, for another charset, as its
// characters: Chars holds one character per byte of Cp437 (the line ends as
// '\n'), each byte the nearest CP437 letter of its character. Chars is empty
// for CP437 and for a text that does not decode as tagged: it stays as it is.
struct MessageChars {
  std::string Cp437;
  std::u32string Chars;
};
MessageChars Text_in_chars(std::string_view text, TextCharset charset);

// A header field in a charset as Text_in_chars gives a text, every byte
// a character (E3h too: a field is one line); Chars is empty for CP437 and
// for UTF-8 that does not decode. A wide character (two columns) has two
// stand-ins, "??", and WideTail after it in Chars, so that a row built from
// the stand-ins gives it its two cells.
MessageChars Field_in_chars(std::string_view field, TextCharset charset);

// The Cp437 of Text_in_chars.
std::string Text_in_cp437(std::string_view text, TextCharset charset);

// The ids of the message at block, or an empty text. Message-ID and
// In-Reply-To of HEADERS.DAT; ids from other places of a packet (body
// kludges) come in through Add_message_ids.
const std::string& Message_id(int32_t block);
const std::string& In_reply_to(int32_t block);
// The header block of the message with that Message-ID; 0 when the packet
// holds none.
int32_t Block_of_message_id(const std::string& id);
// Gives the message at block the ids it has no others for; an empty id
// gives nothing.
void Add_message_ids(int32_t block, const std::string& message_id, const std::string& in_reply_to);

// Gives the message at block the route fields of its kludge lines that
// it has none for: @VIA, @TZ, @REPLYTO; empty values give nothing.
void Add_route_fields(int32_t block, const std::string& via, const std::string& zone, const std::string& reply_to);

// "-0800": the offset from UTC of the BBS's zone code ("41e0"); empty for
// a code that names no zone.
std::string Zone_offset_text(const std::string& zone);

// Gives the message at block the long fields it has none for (from the
// kludge lines of its text); empty values give nothing.
void Add_long_fields(int32_t block, const std::string& from, const std::string& to, const std::string& subject);

// A subject or name of the header block (`field`: its 25 bytes as text) in
// the message's own charset, as Field_in_chars gives a field: its
// characters and the CP437 stand-ins a row is laid out on. Empty for a
// CP437 message and for bytes that do not decode. A UTF-8 letter the 25th
// byte cuts is left out.
MessageChars Short_field_chars(int32_t block, std::string_view field);
// Whether such a field of a message with that long header (nullptr: none)
// shows as its own bytes, so that Short_field_chars has nothing to give.
bool Field_reads_as_written(const LongHeader* header, std::string_view field);
// The Cp437 of Short_field_chars; `field` as it is for a CP437 message.
std::string Short_field_cp437(int32_t block, const std::string& field);

// The long subject, sender and receiver in CP437 where the packet has them
// for the message; else `short_field`, the header block's own field, read
// in the message's charset (Short_field_chars) where it has another.
std::string Long_subject(int32_t block, const std::string& short_field);
std::string Long_from(int32_t block, const std::string& short_field);
std::string Long_to(int32_t block, const std::string& short_field);
// Whether the packet has a long subject for the message: only that one
// still carries its reply prefix.
bool Has_long_subject(int32_t block);

// The FidoNet name of an 8-bit charset, as a CHRS line gives it ("CP866",
// "LATIN-1"), which Charset_of reads back; "" for CP437 and UTF-8.
const char* Charset_name(TextCharset charset);

// UTF-8 text in an 8-bit charset; nullopt where a character has no byte
// there, or has E3h, which a BBS reads as the line end of such a text.
std::optional<std::string> Utf8_in_charset(std::string_view utf8, TextCharset charset);

// The long subject, sender and receiver in their own characters, as
// Field_in_chars gives them; where the packet has no long field, those of
// `short_field` (Short_field_chars). Chars is empty for a CP437 message.
MessageChars Long_subject_chars(int32_t block, std::string_view short_field);
MessageChars Long_from_chars(int32_t block, std::string_view short_field);
MessageChars Long_to_chars(int32_t block, std::string_view short_field);

// The characters the screen shows for `line`, CP437 text built from header
// fields: where it holds a run of a field's stand-ins (the field whole or
// cut, upper-cased, without a reply prefix), that field's own characters,
// and every other byte as its glyph. The fields are looked for from the
// left, each after the one before. A wide character fills the two cells
// of its stand-ins, WideTail the second; one the line cuts in half keeps
// its stand-in.
std::u32string Line_in_own_chars(const std::string& line, std::initializer_list<const MessageChars*> fields);
// Line_in_own_chars as UTF-8, the bytes below 80h that stand for themselves as they are.
std::string Line_in_own_utf8(const std::string& line, std::initializer_list<const MessageChars*> fields);
