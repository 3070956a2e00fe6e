/*
 * Converts between strings and the fixed-width fields of a header block, which carry no
 * terminator, so each function works from the width it is given.
 */
#include "qwk/qwk_header.h"

#include <algorithm>
#include <cstring>

#include "ui/text_utils.h"

std::string Qwk_field_text(const char* field, std::size_t width) {
  std::size_t length = width;
  while (length > 0 && field[length - 1] == ' ') --length;
  return std::string(field, length);
}

void Put_qwk_field(char* field, std::size_t width, const std::string& value) {
  std::size_t length = std::min(value.size(), width);
  std::memcpy(field, value.data(), length);
  std::memset(field + length, ' ', width - length);
}

std::string Qwk_number_text(const char* field, std::size_t width) {
  std::string text(field, width);
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

int32_t Qwk_number(const char* field, std::size_t width) {
  int32_t value = 0;
  // A field of blanks arrives here as an empty string; when parsing fails, whatever was left in
  // value is dropped for 0.
  return Read_number(Qwk_number_text(field, width), value) ? value : 0;
}
