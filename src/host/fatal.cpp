#include "host/fatal.h"

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "host/backend.h"
#include "host/charsets.h"

namespace {

// C0, DEL and the C1 range, which terminals also act on.
bool Is_control(char32_t c) { return c < 0x20 || (c >= 0x7F && c <= 0x9F); }

}  // namespace

void Run_time_error(const std::string& operation, const std::string& path) {
  int err = errno;
  Fatal_error(operation + " " + path + ": " + (err ? std::strerror(err) : "failed"));
}

void Fatal_error(const std::string& line) {
  if (Backend_is_set()) Current_backend().stop_screen();
  std::fprintf(stderr, "zantrel: %s\n", Printable_text(line).c_str());
  std::exit(1);
}

std::string Printable_text(std::string_view bytes) {
  static constexpr char Hex[] = "0123456789abcdef";
  std::string out;
  out.reserve(bytes.size());
  while (!bytes.empty()) {
    char32_t c = 0;
    std::size_t used = Valid_char(bytes, c);
    if (used > 0 && !Is_control(c)) {
      out.append(bytes.substr(0, used));
      bytes.remove_prefix(used);
      continue;
    }
    // A control character of two bytes (C1) goes out byte by byte as well.
    auto b = static_cast<unsigned char>(bytes[0]);
    out += "\\x";
    out += Hex[b >> 4];
    out += Hex[b & 15];
    bytes.remove_prefix(1);
  }
  return out;
}
