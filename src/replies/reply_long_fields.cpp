#include "replies/reply_long_fields.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string_view>

#include "host/charsets.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "state/config_record.h"
#include "state/program_state.h"

namespace {

// A field on one line: control characters would end the line early.
std::string One_line(std::string_view value) {
  std::string out(value);
  for (char& c : out)
    if (static_cast<unsigned char>(c) < 0x20) c = ' ';
  return out;
}

std::string_view Trimmed(std::string_view s) {
  while (!s.empty() && s.front() == ' ') s.remove_prefix(1);
  while (!s.empty() && (s.back() == ' ' || s.back() == '\r')) s.remove_suffix(1);
  return s;
}

}  // namespace

std::string Reply_long_fields_path(int n) { return Config.RepWorkDir.str() + "/" + std::to_string(n) + ".lhd"; }

void Store_reply_long_fields(int n, const ReplyLongFields& fields) {
  const std::string path = Reply_long_fields_path(n);
  if (fields.empty()) {
    Delete_file(path);
    return;
  }
  std::string file;
  if (!fields.Subject.empty()) file += "Subject: " + One_line(fields.Subject) + "\r\n";
  if (!fields.To.empty()) file += "To: " + One_line(fields.To) + "\r\n";
  if (fields.Utf8) file += "Utf8: true\r\n";
  if (!fields.Charset.empty()) file += "Charset: " + One_line(fields.Charset) + "\r\n";
  if (fields.TextUtf8) file += "Text: UTF-8\r\n";
  if (!fields.InReplyTo.empty()) file += "In-Reply-To: " + One_line(fields.InReplyTo) + "\r\n";
  if (!Replace_file(path, file)) Run_time_error("write", path);
}

ReplyLongFields Load_reply_long_fields(int n) {
  ReplyLongFields fields;
  std::optional<std::string> file = Read_whole_file(Reply_long_fields_path(n));
  if (!file) return fields;
  for (std::string_view rest = *file; !rest.empty();) {
    std::size_t end = rest.find('\n');
    std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
    std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    std::string_view key = line.substr(0, colon), value = Trimmed(line.substr(colon + 1));
    if (key == "Subject") fields.Subject = value;
    else if (key == "To") fields.To = value;
    else if (key == "Utf8") fields.Utf8 = value == "true";
    else if (key == "Charset") fields.Charset = value;
    else if (key == "Text") fields.TextUtf8 = value == "UTF-8";
    else if (key == "In-Reply-To") fields.InReplyTo = value;
  }
  return fields;
}

std::string When_written(const QwkHeader& header) {
  const std::string date = Qwk_field_text(header.Date, sizeof header.Date);
  const std::string time = Qwk_field_text(header.Time, sizeof header.Time);
  int month = 0, day = 0, year = 0, hour = 0, minute = 0;
  if (std::sscanf(date.c_str(), "%2d-%2d-%2d", &month, &day, &year) != 3 ||
      std::sscanf(time.c_str(), "%2d:%2d", &hour, &minute) != 2)
    return "";
  std::tm local{};
  local.tm_year = (year < 80 ? 2000 + year : 1900 + year) - 1900;
  local.tm_mon = month - 1;
  local.tm_mday = day;
  local.tm_hour = hour;
  local.tm_min = minute;
  local.tm_isdst = -1;
  if (std::mktime(&local) == static_cast<std::time_t>(-1)) return "";
  const long offset = local.tm_gmtoff / 60;
  const long minutes = (offset < 0 ? -offset : offset) % (24 * 60);
  // The BBS takes a zone code of 0 for no zone and puts its own import
  // time in the place of the written one; UTC is "east" by 0 minutes.
  const unsigned zone = static_cast<unsigned>((offset < 0 ? 0x2000 : 0x1000) | (minutes & 0xFFF));
  char text[80];
  std::snprintf(text, sizeof text, "%04d%02d%02d%02d%02d00%c%02ld%02ld  %04x", local.tm_year + 1900, local.tm_mon + 1,
                local.tm_mday, local.tm_hour, local.tm_min, offset < 0 ? '-' : '+', minutes / 60, minutes % 60, zone);
  return text;
}

OutgoingReply Outgoing_reply(const std::string& text, const ReplyLongFields& fields, const QwkHeader& header) {
  // The header holds a field the long one does not give, in CP437.
  std::string to = fields.To.empty() ? Qwk_field_text(header.To, sizeof header.To) : fields.To;
  std::string subject = fields.Subject.empty() ? Qwk_field_text(header.Subject, sizeof header.Subject) : fields.Subject;
  if (!fields.TextUtf8) {
    // CP437 as stored; so is a UTF-8 reply of an earlier version's store.
    if (!fields.Utf8) return {text, to, subject, TextCharset::Cp437};
    return {Cp437_text_to_utf8(text), Cp437_text_to_utf8(to), Cp437_text_to_utf8(subject), TextCharset::Utf8};
  }
  if (fields.To.empty()) to = Cp437_text_to_utf8(to);
  if (fields.Subject.empty()) subject = Cp437_text_to_utf8(subject);
  LongHeader named;
  named.Chrs = fields.Charset;
  const TextCharset charset = Charset_of(&named);
  if (!fields.Utf8 && charset != TextCharset::Cp437) {
    std::optional<std::string> in_text = Utf8_in_charset(text, charset), in_to = Utf8_in_charset(to, charset),
                               in_subject = Utf8_in_charset(subject, charset);
    if (in_text && in_to && in_subject) return {*in_text, *in_to, *in_subject, charset};
  }
  return {text, to, subject, TextCharset::Utf8};
}

void Put_outgoing_fields(char* header, const OutgoingReply& out) {
  auto put = [&](std::size_t offset, const std::string& value) {
    std::size_t length = std::min<std::size_t>(value.size(), 25);
    if (out.Charset == TextCharset::Utf8)
      while (length > 0 && length < value.size() && (static_cast<unsigned char>(value[length]) & 0xC0) == 0x80) --length;
    Put_qwk_field(header + offset, 25, value.substr(0, length));
  };
  put(offsetof(QwkHeader, To), out.To);
  put(offsetof(QwkHeader, Subject), out.Subject);
}

std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const OutgoingReply& out,
                                  const QwkHeader& header) {
  char name[24];
  std::snprintf(name, sizeof name, "[%llx]\r\n", static_cast<unsigned long long>(offset));
  std::string section = name;
  // The BBS takes a message whose Conference differs from its header's for
  // an error: both come from the header's conference field.
  section += "Conference: " + std::to_string(Qwk_number(header.Number, sizeof header.Number)) + "\r\n";
  const std::string when = When_written(header);
  if (!when.empty()) section += "WhenWritten: " + when + "\r\n";
  // Both fields always: with Utf8 the header's CP437 ones would be misread.
  section += "To: " + One_line(out.To) + "\r\n";
  section += "Subject: " + One_line(out.Subject) + "\r\n";
  if (!fields.InReplyTo.empty()) section += "In-Reply-To: " + One_line(fields.InReplyTo) + "\r\n";
  if (out.Charset == TextCharset::Utf8) section += "Utf8: true\r\n";
  // The BBS keeps the charset with the message and tells FidoNet so; the
  // level is 2, as for every 8-bit charset.
  if (*Charset_name(out.Charset)) section += std::string("X-FTN-CHRS: ") + Charset_name(out.Charset) + " 2\r\n";
  section += std::string("Editor: ") + ProgramName + " " + ProgramVersion + "\r\n";
  return section;
}

std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const QwkHeader& header) {
  return Reply_headers_section(offset, fields, Outgoing_reply("", fields, header), header);
}

std::string Reply_kludge_lines(const OutgoingReply& out, char line_end) {
  std::string lines;
  for (const auto& [key, field] : {std::pair<const char*, const std::string&>{"To: ", out.To},
                                   std::pair<const char*, const std::string&>{"Subject: ", out.Subject}}) {
    const std::string value = One_line(field);
    // A line end inside would cut the line short, and the cut value would
    // win over the whole one in HEADERS.DAT.
    if (value.size() <= 25 || value.find(line_end) != std::string::npos) continue;
    lines += key + value + line_end;
  }
  return lines;
}
