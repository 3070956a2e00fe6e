#include "replies/reply_long_fields.h"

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

// A field as the reply's HEADERS.DAT section gives it: on one line, in
// UTF-8 for a UTF-8 reply.
std::string Section_value(const ReplyLongFields& fields, const std::string& value) {
  std::string line = One_line(value);
  return fields.Utf8 ? Cp437_text_to_utf8(line) : line;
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

std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const QwkHeader& header) {
  auto out_text = [&](const std::string& value) { return Section_value(fields, value); };
  const std::string subject = Qwk_field_text(header.Subject, sizeof header.Subject);
  const std::string to = Qwk_field_text(header.To, sizeof header.To);
  char name[24];
  std::snprintf(name, sizeof name, "[%llx]\r\n", static_cast<unsigned long long>(offset));
  std::string section = name;
  // The BBS takes a message whose Conference differs from its header's for
  // an error: both come from the header's conference field.
  section += "Conference: " + std::to_string(Qwk_number(header.Number, sizeof header.Number)) + "\r\n";
  const std::string when = When_written(header);
  if (!when.empty()) section += "WhenWritten: " + when + "\r\n";
  // Both fields always: with Utf8 the header's CP437 ones would be misread.
  section += "To: " + out_text(fields.To.empty() ? to : fields.To) + "\r\n";
  section += "Subject: " + out_text(fields.Subject.empty() ? subject : fields.Subject) + "\r\n";
  if (!fields.InReplyTo.empty()) section += "In-Reply-To: " + One_line(fields.InReplyTo) + "\r\n";
  if (fields.Utf8) section += "Utf8: true\r\n";
  section += std::string("Editor: ") + ProgramName + " " + ProgramVersion + "\r\n";
  return section;
}

std::string Reply_kludge_lines(const ReplyLongFields& fields, char line_end) {
  std::string lines;
  for (const auto& [key, field] : {std::pair<const char*, const std::string&>{"To: ", fields.To},
                                   std::pair<const char*, const std::string&>{"Subject: ", fields.Subject}}) {
    if (field.empty()) continue;
    const std::string value = Section_value(fields, field);
    // A line end inside would cut the line short, and the cut value would
    // win over the whole one in HEADERS.DAT.
    if (value.size() <= 25 || value.find(line_end) != std::string::npos) continue;
    lines += key + value + line_end;
  }
  return lines;
}
