// Text: the length-prefixed CP437 string of the record files.
//
// A Text<N> is exactly N + 1 bytes: one length byte (0..N) and N character
// bytes, of which only the first Length mean anything. Records hold them
// whole, so a record read from disk and written back keeps the bytes past
// the length as they were. Assigning a longer value cuts it to N.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <string_view>

template <std::size_t N>
struct Text {
  static_assert(N >= 1 && N <= 255, "a length byte holds at most 255");

  uint8_t Length;
  char Chars[N];

  static constexpr std::size_t Capacity = N;

  std::size_t size() const { return Length <= N ? Length : N; }
  bool empty() const { return size() == 0; }
  std::string str() const { return std::string(Chars, size()); }
  operator std::string() const { return str(); }
  std::string_view view() const { return std::string_view(Chars, size()); }

  // Only the meaningful bytes are written; the rest stay as they were.
  Text& operator=(std::string_view s) {
    std::size_t n = s.size() < N ? s.size() : N;
    if (n) std::memmove(Chars, s.data(), n);
    Length = static_cast<uint8_t>(n);
    return *this;
  }
  Text& operator=(const std::string& s) { return *this = std::string_view(s); }
  Text& operator=(const char* s) { return *this = std::string_view(s); }

  bool operator==(std::string_view s) const { return view() == s; }
  bool operator==(const Text& other) const { return view() == other.view(); }
};

static_assert(sizeof(Text<80>) == 81);
static_assert(sizeof(Text<12>) == 13);
