#include "replies/reply_long_fields.h"

#include <cstdio>
#include <optional>
#include <string_view>

#include "host/charsets.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "state/config_record.h"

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
  }
  return fields;
}

std::string Reply_headers_section(int64_t offset, const ReplyLongFields& fields, const std::string& subject,
                                  const std::string& to) {
  if (fields.empty()) return "";
  auto out_text = [&](const std::string& value) {
    std::string line = One_line(value);
    return fields.Utf8 ? Cp437_text_to_utf8(line) : line;
  };
  char name[24];
  std::snprintf(name, sizeof name, "[%llx]\r\n", static_cast<unsigned long long>(offset));
  std::string section = name;
  // Both fields always: with Utf8 the header's CP437 ones would be misread.
  section += "Subject: " + out_text(fields.Subject.empty() ? subject : fields.Subject) + "\r\n";
  section += "To: " + out_text(fields.To.empty() ? to : fields.To) + "\r\n";
  if (fields.Utf8) section += "Utf8: true\r\n";
  return section;
}
