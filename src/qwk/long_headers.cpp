#include "qwk/long_headers.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <optional>

#include "host/char_width.h"
#include "host/charsets.h"
#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/video.h"
#include "ui/text_utils.h"

std::unordered_map<int32_t, LongHeader> LongHeaders;
// Message-ID to header block, for the messages of the open packet that have one.
std::unordered_map<std::string, int32_t> MessageIdBlocks;

namespace {

// More than any packet holds; a larger file is not read at all.
constexpr int64_t MaxFileBytes = int64_t{64} << 20;
// A field longer than this is cut: nothing shows more of it.
constexpr std::size_t MaxFieldBytes = 1024;

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && (s.front() == ' ' || s.front() == '\t')) s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\t' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

std::string Upper(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return out;
}

// "[80]" as block 2; nullopt for anything else.
std::optional<int32_t> Section_block(std::string_view line) {
  if (line.size() < 3 || line.front() != '[' || line.back() != ']') return std::nullopt;
  std::string_view digits = Trimmed(line.substr(1, line.size() - 2));
  if (digits.empty() || digits.size() > 8) return std::nullopt;
  int64_t offset = 0;
  for (char c : digits) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
    offset = offset * 16 + (std::isdigit(static_cast<unsigned char>(c)) ? c - '0' : std::tolower(c) - 'a' + 10);
  }
  if (offset % 128 != 0) return std::nullopt;
  return static_cast<int32_t>(offset / 128 + 1);
}

bool Yes(std::string_view value) {
  std::string v = Upper(value);
  return v == "TRUE" || v == "YES" || v == "1" || v == "ON";
}

// A key in any case against its upper-case name, without copying it: a
// packet's file holds a dozen keys per message, most of them unused here.
bool Key_is(std::string_view key, std::string_view name) {
  if (key.size() != name.size()) return false;
  for (std::size_t i = 0; i < key.size(); ++i)
    if (std::toupper(static_cast<unsigned char>(key[i])) != name[i]) return false;
  return true;
}

// The keys a section has given: a key's first line is the one that counts.
enum Seen : uint16_t {
  SeenSubject = 1, SeenTo = 2, SeenSender = 4, SeenFrom = 8, SeenUtf8 = 16, SeenChrs = 32, SeenId = 64, SeenReply = 128,
  SeenReplyTo = 256
};

// The field a key line fills, or nullptr when the key is not read or the
// section has had it already: messages that crossed hubs carry later
// copies of keys, and the first is the message's own.
std::string* Take(LongHeader& header, uint16_t& seen, std::string_view key, std::string_view value) {
  auto first = [&](Seen bit) {
    if (seen & bit) return false;
    seen = static_cast<uint16_t>(seen | bit);
    return true;
  };
  auto field = [&](std::string& to) {
    to = std::string(value.substr(0, MaxFieldBytes));
    return &to;
  };
  if (Key_is(key, "SUBJECT")) return first(SeenSubject) ? field(header.Subject) : nullptr;
  if (Key_is(key, "TO")) return first(SeenTo) ? field(header.To) : nullptr;
  // Sender is the author; a From key stands in only where there is none.
  if (Key_is(key, "SENDER")) return first(SeenSender) ? field(header.From) : nullptr;
  if (Key_is(key, "FROM")) return first(SeenFrom) && !(seen & SeenSender) ? field(header.From) : nullptr;
  if (Key_is(key, "MESSAGE-ID")) return first(SeenId) ? field(header.MessageId) : nullptr;
  if (Key_is(key, "IN-REPLY-TO")) return first(SeenReply) ? field(header.InReplyTo) : nullptr;
  if (Key_is(key, "REPLY-TO")) return first(SeenReplyTo) ? field(header.ReplyTo) : nullptr;
  if (Key_is(key, "UTF8") && first(SeenUtf8)) header.Utf8 = Yes(value) ? 1 : 0;
  else if ((Key_is(key, "X-FTN-CHRS") || Key_is(key, "CHRS")) && first(SeenChrs))
    header.Chrs = Upper(value.substr(0, value.find(' ')));
  return nullptr;
}

// A folded line goes on with the value of the key line before it.
void Unfold(std::string& value, std::string_view more) {
  if (more.empty() || value.size() >= MaxFieldBytes) return;
  value += ' ';
  value.append(more.substr(0, MaxFieldBytes - std::min(MaxFieldBytes, value.size())));
}

// An untagged field that is UTF-8 is read so, as an untagged text is.
std::string Field_in_cp437(const LongHeader& header, const std::string& field) {
  return Field_in_chars(field, Charset_of_text(&header, field)).Cp437;
}

}  // namespace

void Parse_long_headers(std::string_view file) {
  LongHeaders = Parsed_long_headers(file);
  MessageIdBlocks.clear();
  // Two messages under one id: the first in messages.dat counts, whatever
  // order the map walks them in.
  for (const auto& [block, header] : LongHeaders) {
    if (header.MessageId.empty()) continue;
    auto [held, fresh] = MessageIdBlocks.emplace(header.MessageId, block);
    if (!fresh) held->second = std::min(held->second, block);
  }
}

void Free_long_headers() {
  std::unordered_map<int32_t, LongHeader>().swap(LongHeaders);
  std::unordered_map<std::string, int32_t>().swap(MessageIdBlocks);
}

std::unordered_map<int32_t, LongHeader> Parsed_long_headers(std::string_view file) {
  std::unordered_map<int32_t, LongHeader> headers;
  LongHeader* section = nullptr;
  uint16_t seen = 0;
  std::string* folding = nullptr;  // the value a folded line would go on with
  while (!file.empty()) {
    std::size_t end = file.find('\n');
    std::string_view raw = file.substr(0, end);
    file.remove_prefix(end == std::string_view::npos ? file.size() : end + 1);
    std::string_view line = Trimmed(raw);
    if (!raw.empty() && (raw.front() == ' ' || raw.front() == '\t')) {
      if (folding) Unfold(*folding, line);
      continue;
    }
    folding = nullptr;
    if (line == "!eof") break;
    if (!line.empty() && line.front() == ';') continue;
    if (!line.empty() && line.front() == '[') {
      // A second section of the same name is a stranger's: the first counts.
      std::optional<int32_t> block = Section_block(line);
      section = block && headers.count(*block) == 0 ? &headers[*block] : nullptr;
      seen = 0;
      continue;
    }
    if (!section) continue;
    std::size_t split = line.find_first_of(":=");
    if (split == std::string_view::npos || split == 0) continue;
    folding = Take(*section, seen, Trimmed(line.substr(0, split)), Trimmed(line.substr(split + 1)));
  }
  return headers;
}

void Load_long_headers() {
  LongHeaders.clear();
  MessageIdBlocks.clear();
  if (!File_is_regular("headers.dat")) return;
  std::optional<int64_t> size = File_size("headers.dat");
  if (!size || *size > MaxFileBytes) return;
  if (std::optional<std::string> file = Read_whole_file("headers.dat")) Parse_long_headers(*file);
}

const LongHeader* Long_header(int32_t block) {
  if (LongHeaders.empty()) return nullptr;
  auto found = LongHeaders.find(block);
  return found == LongHeaders.end() ? nullptr : &found->second;
}

namespace {
const std::string NoId;
}  // namespace

const std::string& Message_id(int32_t block) {
  const LongHeader* header = Long_header(block);
  return header ? header->MessageId : NoId;
}

const std::string& In_reply_to(int32_t block) {
  const LongHeader* header = Long_header(block);
  return header ? header->InReplyTo : NoId;
}

int32_t Block_of_message_id(const std::string& id) {
  if (id.empty()) return 0;
  auto found = MessageIdBlocks.find(id);
  return found == MessageIdBlocks.end() ? 0 : found->second;
}

void Add_message_ids(int32_t block, const std::string& message_id, const std::string& in_reply_to) {
  if (message_id.empty() && in_reply_to.empty()) return;
  LongHeader& header = LongHeaders[block];
  if (header.MessageId.empty() && !message_id.empty()) {
    header.MessageId = message_id.substr(0, MaxFieldBytes);
    MessageIdBlocks.emplace(header.MessageId, block);
  }
  if (header.InReplyTo.empty()) header.InReplyTo = in_reply_to.substr(0, MaxFieldBytes);
}

void Add_route_fields(int32_t block, const std::string& via, const std::string& zone, const std::string& reply_to) {
  if (via.empty() && zone.empty() && reply_to.empty()) return;
  LongHeader& header = LongHeaders[block];
  if (header.Via.empty()) header.Via = via.substr(0, MaxFieldBytes);
  if (header.Zone.empty()) header.Zone = zone.substr(0, MaxFieldBytes);
  if (header.ReplyTo.empty()) header.ReplyTo = reply_to.substr(0, MaxFieldBytes);
}

std::string Zone_offset_text(const std::string& zone) {
  if (zone.empty() || zone.size() > 4 || zone.find_first_not_of("0123456789abcdefABCDEF") != std::string::npos) return "";
  const unsigned code = static_cast<unsigned>(std::stoul(zone, nullptr, 16));
  if (code == 0) return "";  // no zone
  // Small values are signed minutes; others say east or west (a US zone is
  // west) in their high bits, summer time adding an hour.
  int minutes = static_cast<int16_t>(code);
  if (minutes < -1000 || minutes > 1000) {
    minutes = static_cast<int>(code & 0xFFF);
    if (code & 0x6000) minutes = -minutes;
    else if (!(code & 0x1000)) return "";
    if (code & 0x8000) minutes += 60;
  }
  char text[8];
  std::snprintf(text, sizeof text, "%c%02d%02d", minutes < 0 ? '-' : '+', std::abs(minutes) / 60, std::abs(minutes) % 60);
  return text;
}

void Add_long_fields(int32_t block, const std::string& from, const std::string& to, const std::string& subject) {
  if (from.empty() && to.empty() && subject.empty()) return;
  LongHeader& header = LongHeaders[block];
  if (header.From.empty()) header.From = from;
  if (header.To.empty()) header.To = to;
  if (header.Subject.empty()) header.Subject = subject;
}

TextCharset Charset_of(const LongHeader* header) {
  if (!header) return TextCharset::Cp437;
  const std::string& chrs = header->Chrs;
  if (header->Utf8 == 1) return TextCharset::Utf8;
  if (header->Utf8 < 0 && (chrs == "UTF-8" || chrs == "UTF8")) return TextCharset::Utf8;
  if (chrs == "LATIN-1" || chrs == "ISO-8859-1" || chrs == "8859-1") return TextCharset::Latin1;
  if (chrs == "LATIN-9" || chrs == "ISO-8859-15" || chrs == "8859-15") return TextCharset::Latin9;
  if (chrs == "CP850" || chrs == "IBM850") return TextCharset::Cp850;
  if (chrs == "CP866" || chrs == "IBM866") return TextCharset::Cp866;
  if (chrs == "KOI8-R" || chrs == "KOI8") return TextCharset::Koi8r;
  return TextCharset::Cp437;
}

namespace {

constexpr char LineEnd = '\xE3';

// Valid UTF-8 between the E3h line ends, one character of several bytes at least.
bool Is_utf8_text(std::string_view text) {
  bool multi_byte = false;
  for (std::string_view rest = text; !rest.empty();) {
    std::size_t end = rest.find(LineEnd);
    std::string_view line = rest.substr(0, end);
    if (!Is_valid_utf8(line)) return false;
    for (char c : line) multi_byte = multi_byte || static_cast<unsigned char>(c) >= 0x80;
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
  }
  return multi_byte;
}

void Add_char(MessageChars& out, char32_t c) {
  if (c >= 0x80 && c < 0xA0) c = U'?';  // C1 controls draw nothing
  out.Cp437 += Nearest_cp437(c);
  out.Chars += c;
}

// A UTF-8 text: an E3h that begins a character is one (CJK letters and
// kana start so), any other ends a line, and so does LF, the line end a BBS
// writes in a UTF-8 packet (with a CR before it, both are one line end).
// Empty Chars when it does not decode.
MessageChars Utf8_chars(std::string_view text) {
  MessageChars out;
  out.Cp437.reserve(text.size());
  out.Chars.reserve(text.size());
  while (!text.empty()) {
    if (text.size() >= 2 && text[0] == '\r' && text[1] == '\n') text.remove_prefix(1);
    char32_t c;
    std::size_t used = Valid_char(text, c);
    if ((used == 0 && text[0] == LineEnd) || text[0] == '\n') {
      out.Cp437 += LineEnd;
      out.Chars += U'\n';
      text.remove_prefix(1);
      continue;
    }
    if (used == 0) return {};
    Add_char(out, c);
    text.remove_prefix(used);
  }
  return out;
}

const char32_t* Upper_half(TextCharset charset) {
  switch (charset) {
    case TextCharset::Latin9: return Latin9High;
    case TextCharset::Cp850: return Cp850High;
    case TextCharset::Cp866: return Cp866High;
    case TextCharset::Koi8r: return Koi8rHigh;
    default: return nullptr;  // Latin-1: the code points themselves
  }
}

}  // namespace

// A header field: one line, so every byte is a character, E3h too (the ã
// of Latin-1). UTF-8 that does not decode stays as it is.
MessageChars Field_in_chars(std::string_view field, TextCharset charset) {
  MessageChars out;
  if (charset == TextCharset::Cp437 || (charset == TextCharset::Utf8 && !Is_valid_utf8(field))) {
    out.Cp437 = std::string(field);
    return out;
  }
  if (charset == TextCharset::Utf8) {
    while (!field.empty()) {
      char32_t c;
      field.remove_prefix(Valid_char(field, c));  // valid throughout: every character whole
      Add_char(out, c);
      // A wide character takes two columns, so its stand-in is two bytes.
      if (Char_columns(c) == 2) {
        out.Cp437 += '?';
        out.Chars += WideTail;
      }
    }
    return out;
  }
  const char32_t* high = Upper_half(charset);
  for (unsigned char b : field) Add_char(out, b < 0x80 || !high ? char32_t{b} : high[b - 0x80]);
  return out;
}

TextCharset Charset_of_text(const LongHeader* header, std::string_view text) {
  TextCharset charset = Charset_of(header);
  return charset == TextCharset::Cp437 && Is_utf8_text(text) ? TextCharset::Utf8 : charset;
}

MessageChars Text_in_chars(std::string_view text, TextCharset charset) {
  MessageChars out;
  if (charset == TextCharset::Utf8) out = Utf8_chars(text);
  if (charset == TextCharset::Cp437 || (charset == TextCharset::Utf8 && out.Chars.empty())) {
    out.Cp437 = std::string(text);  // tagged UTF-8 but not written so: the tag is wrong, the bytes stay
    out.Chars.clear();
    return out;
  }
  if (charset == TextCharset::Utf8) return out;
  const char32_t* high = Upper_half(charset);
  out.Cp437.reserve(text.size());
  out.Chars.reserve(text.size());
  for (unsigned char b : text) {
    if (b == static_cast<unsigned char>(LineEnd)) {
      out.Cp437 += LineEnd;
      out.Chars += U'\n';
    } else {
      Add_char(out, b < 0x80 || !high ? char32_t{b} : high[b - 0x80]);
    }
  }
  return out;
}

std::string Text_in_cp437(std::string_view text, TextCharset charset) {
  return Text_in_chars(text, charset).Cp437;
}

namespace {

// The field without a UTF-8 letter its end cuts: a lead byte among the last
// three with fewer bytes after it than its letter needs.
std::string_view Without_cut_letter(std::string_view field) {
  for (std::size_t back = 1; back <= std::min<std::size_t>(3, field.size()); ++back) {
    const unsigned char b = static_cast<unsigned char>(field[field.size() - back]);
    if ((b & 0xC0) == 0x80) continue;
    const std::size_t needs = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : b >= 0xC0 ? 2 : 1;
    return back < needs ? field.substr(0, field.size() - back) : field;
  }
  return field;
}

const std::string* Long_field_of(int32_t block, std::string LongHeader::*field) {
  const LongHeader* header = Long_header(block);
  return header && !(header->*field).empty() ? &(header->*field) : nullptr;
}

// The long field where the packet has it, in CP437; else the short one, in
// its stand-ins where the message has another charset.
std::string Long_field(int32_t block, std::string LongHeader::*field, const std::string& short_field) {
  if (const std::string* long_field = Long_field_of(block, field)) return Field_in_cp437(*Long_header(block), *long_field);
  return Short_field_cp437(block, short_field);
}

}  // namespace

bool Field_reads_as_written(const LongHeader* header, std::string_view field) {
  // Most fields are ASCII, which reads the same in every charset, or in an
  // untagged message have no byte that can begin a UTF-8 letter of two
  // bytes or more (C2h to F4h): searches, sorting and the list's summaries
  // ask for every message's.
  const bool tagged = Charset_of(header) != TextCharset::Cp437;
  const unsigned char low = tagged ? 0x80 : 0xC2, high = tagged ? 0xFF : 0xF4;
  return std::none_of(field.begin(), field.end(), [&](char c) {
    const unsigned char b = static_cast<unsigned char>(c);
    return b >= low && b <= high;
  });
}

MessageChars Short_field_chars(int32_t block, std::string_view field) {
  const LongHeader* header = Long_header(block);
  if (Field_reads_as_written(header, field)) return {};
  // A letter cut by the end of the field does not make UTF-8 of it invalid.
  const std::string_view whole = Without_cut_letter(field);
  const TextCharset charset = Charset_of_text(header, whole);
  if (charset == TextCharset::Cp437) return {};
  MessageChars chars = Field_in_chars(charset == TextCharset::Utf8 ? whole : field, charset);
  if (chars.Chars.size() != chars.Cp437.size() || chars.Chars.empty()) return {};
  return chars;
}

std::string Short_field_cp437(int32_t block, const std::string& field) {
  MessageChars own = Short_field_chars(block, field);
  return own.Chars.empty() ? field : std::move(own.Cp437);
}

bool Has_long_subject(int32_t block) { return Long_field_of(block, &LongHeader::Subject) != nullptr; }

std::string Long_subject(int32_t block, const std::string& short_field) {
  return Long_field(block, &LongHeader::Subject, short_field);
}
std::string Long_from(int32_t block, const std::string& short_field) {
  return Long_field(block, &LongHeader::From, short_field);
}
std::string Long_to(int32_t block, const std::string& short_field) { return Long_field(block, &LongHeader::To, short_field); }

namespace {

MessageChars Long_field_chars(int32_t block, std::string LongHeader::*field, std::string_view short_field) {
  if (const std::string* long_field = Long_field_of(block, field))
    return Field_in_chars(*long_field, Charset_of_text(Long_header(block), *long_field));
  return Short_field_chars(block, short_field);
}

// Where the longest run of field (from one of its first bytes) lies in line
// from `from`, both read upper-cased; a run shorter than three bytes counts
// only where it is the rest of the field.
struct Run {
  std::size_t Line = 0, Field = 0, Length = 0;
};
Run Longest_run(const std::string& line, std::size_t from, const std::string& field) {
  constexpr std::size_t Starts = 16;  // room for a reply prefix before the shown subject
  Run best;
  for (std::size_t k = 0; k < std::min(field.size(), Starts); ++k)
    for (std::size_t j = from; j < line.size(); ++j) {
      std::size_t n = 0;
      while (j + n < line.size() && k + n < field.size() && Upper_char(line[j + n]) == Upper_char(field[k + n])) ++n;
      if (n > best.Length && (n >= 3 || k + n == field.size())) best = {j, k, n};
    }
  return best;
}

}  // namespace

MessageChars Long_subject_chars(int32_t block, std::string_view short_field) {
  return Long_field_chars(block, &LongHeader::Subject, short_field);
}
MessageChars Long_from_chars(int32_t block, std::string_view short_field) {
  return Long_field_chars(block, &LongHeader::From, short_field);
}
MessageChars Long_to_chars(int32_t block, std::string_view short_field) {
  return Long_field_chars(block, &LongHeader::To, short_field);
}

std::u32string Line_in_own_chars(const std::string& line, std::initializer_list<const MessageChars*> fields) {
  std::u32string out;
  out.reserve(line.size());
  for (unsigned char b : line) out += Cp437Glyphs[b];
  std::size_t from = 0;
  for (const MessageChars* field : fields) {
    if (!field || field->Chars.size() != field->Cp437.size()) continue;
    const Run run = Longest_run(line, from, field->Cp437);
    for (std::size_t i = 0; i < run.Length; ++i) {
      const char32_t c = field->Chars[run.Field + i];
      if (Nearest_cp437(c) != line[run.Line + i] || c == WideTail) continue;
      // A wide character only whole: a pair the line cuts keeps its stand-in.
      if (Char_columns(c) == 1) {
        out[run.Line + i] = c;
      } else if (i + 1 < run.Length && field->Chars[run.Field + i + 1] == WideTail && line[run.Line + i + 1] == '?') {
        out[run.Line + i] = c;
        out[run.Line + i + 1] = WideTail;
      }
    }
    if (run.Length > 0) from = run.Line + run.Length;
  }
  return out;
}

const char* Charset_name(TextCharset charset) {
  switch (charset) {
    case TextCharset::Latin1: return "LATIN-1";
    case TextCharset::Latin9: return "LATIN-9";
    case TextCharset::Cp850: return "CP850";
    case TextCharset::Cp866: return "CP866";
    case TextCharset::Koi8r: return "KOI8-R";
    default: return "";
  }
}

std::optional<std::string> Utf8_in_charset(std::string_view utf8, TextCharset charset) {
  if (*Charset_name(charset) == '\0' || !Is_valid_utf8(utf8)) return std::nullopt;
  const char32_t* high = Upper_half(charset);
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c;
    utf8.remove_prefix(Valid_char(utf8, c));
    int byte = c < 0x80 ? static_cast<int>(c) : -1;
    if (byte < 0 && !high && c < 0x100) byte = static_cast<int>(c);
    for (int b = 0; byte < 0 && high && b < 128; ++b)
      if (high[b] == c) byte = 0x80 + b;
    if (byte < 0 || byte == static_cast<unsigned char>(LineEnd)) return std::nullopt;
    out += static_cast<char>(byte);
  }
  return out;
}

std::string Line_in_own_utf8(const std::string& line, std::initializer_list<const MessageChars*> fields) {
  const std::u32string chars = Line_in_own_chars(line, fields);
  std::string out;
  for (std::size_t i = 0; i < line.size(); ++i) {
    const unsigned char byte = static_cast<unsigned char>(line[i]);
    if (byte < 0x80 && chars[i] == Cp437Glyphs[byte]) out += line[i];
    else Append_utf8(out, chars[i]);
  }
  return out;
}
