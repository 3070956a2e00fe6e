/*
 * Converts text between the program's form (CP437 or UTF-8) and the charset the user's locale
 * names. Towards the user the locale decides for the whole text. From the user the locale is not
 * asked: each line is judged by whether it is valid UTF-8. The file functions at the end pass one
 * of these converters to a common read, convert and replace step.
 */
#include "host/user_text.h"

#include <cstdlib>
#include <optional>

#include "host/charsets.h"
#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"

namespace {

bool Names_utf8(std::string value) {
  // Only ASCII letters are raised, enough for names such as en_US.utf8, which becomes EN_US.UTF8
  // and matches.
  for (char& ch : value) ch = static_cast<char>(ch >= 'a' && ch <= 'z' ? ch - 'a' + 'A' : ch);
  return value.find("UTF-8") != std::string::npos || value.find("UTF8") != std::string::npos;
}

std::optional<std::string> Read_or_stop(const std::string& path) {
  // Nothing to convert is no error: without a regular file at the path the caller gets nullopt and
  // leaves it alone.
  if (!File_is_regular(path)) return std::nullopt;
  std::optional<std::string> bytes = Read_whole_file(path);
  if (!bytes) Run_time_error("read", path);
  return bytes;
}

// The old text stays whole until the new one is on the disk.
void Write_or_stop(const std::string& path, const std::string& bytes) {
  if (!Replace_file(path, bytes)) Run_time_error("write", path);
}

}  // namespace

bool User_locale_is_utf8() {
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    // The first variable that is set and not empty decides alone: LC_ALL=C gives false even when
    // LANG names UTF-8.
    if (value && *value) return Names_utf8(value);
  }
  return false;
}

std::string Text_for_user(std::string_view cp437) {
  return User_locale_is_utf8() ? Cp437_text_to_utf8(cp437) : std::string(cp437);
}

std::string Text_from_user(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    // An editor in another locale writes its own lines in its own charset,
    // so each line is judged alone; the line end stays as it is.
    std::size_t end = bytes.find('\n');
    // The line keeps its LF, and a last line without one takes all that is left, so each pass
    // removes at least one byte and the loop ends.
    std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    bytes.remove_prefix(line.size());
    if (!Is_valid_utf8(line)) {
      out += line;
      continue;
    }
    while (!line.empty()) {
      char32_t c;
      // Valid throughout, so every character decodes whole.
      line.remove_prefix(Decode_utf8(line, c));
      // ASCII skips the table, so control characters and line ends keep their values; a negative
      // result means that CP437 has no such character.
      int b = c < 0x80 ? static_cast<int>(c) : Unicode_to_cp437(c);
      out += b >= 0 ? static_cast<char>(b) : '?';
    }
  }
  return out;
}

std::string Utf8_text_for_user(std::string_view utf8) {
  return User_locale_is_utf8() ? std::string(utf8) : Utf8_text_to_cp437(utf8);
}

std::string Utf8_text_from_user(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    std::size_t end = bytes.find('\n');
    std::string_view line = bytes.substr(0, end == std::string_view::npos ? bytes.size() : end + 1);
    bytes.remove_prefix(line.size());
    out += Is_valid_utf8(line) ? std::string(line) : Cp437_text_to_utf8(line);
  }
  return out;
}

std::string Path_for_console(std::string_view path) { return Text_from_user(Printable_text(path)); }

namespace {

void Rewrite_file(const std::string& path, std::string (*rewrite)(std::string_view)) {
  std::optional<std::string> bytes = Read_or_stop(path);
  if (!bytes) return;
  std::string text = rewrite(*bytes);
  // Text that converts to itself causes no write, so the file on the disk is not replaced for
  // nothing.
  if (text != *bytes) Write_or_stop(path, text);
}

}  // namespace

void Rewrite_file_for_user(const std::string& path) { Rewrite_file(path, Text_for_user); }
void Rewrite_file_from_user(const std::string& path) { Rewrite_file(path, Text_from_user); }
void Rewrite_utf8_file_for_user(const std::string& path) { Rewrite_file(path, Utf8_text_for_user); }
void Rewrite_utf8_file_from_user(const std::string& path) { Rewrite_file(path, Utf8_text_from_user); }
