/*
 * Converts message text between UTF-8 or Latin-1 and CP437. Incoming text goes character by
 * character through Nearest_cp437, which tries the exact byte, then the sorted fold table, then
 * "?". Valid_char puts strict UTF-8 rules on top of the looser Decode_utf8, and both the validity
 * test and the UTF-8 conversion rest on it.
 */
#include "host/charsets.h"

#include <algorithm>
#include <cstdint>
#include <iterator>

#include "host/cp437.h"

namespace {

// Letters with marks CP437 does not have, by their plain letter, and the
// typographic signs writers use, by the ASCII sign they stand for. Sorted.
struct Fold {
  char32_t From;
  char To;
};

// Letters CP437 has itself, such as U+00C9, are absent because the exact lookup comes first. The
// bullet U+2022 is listed because that lookup does not search the glyphs of the control bytes.
constexpr Fold Folds[] = {
    {0x00C0, 'A'}, {0x00C1, 'A'}, {0x00C2, 'A'}, {0x00C3, 'A'}, {0x00C8, 'E'}, {0x00CA, 'E'}, {0x00CB, 'E'},
    {0x00CC, 'I'}, {0x00CD, 'I'}, {0x00CE, 'I'}, {0x00CF, 'I'}, {0x00D0, 'D'}, {0x00D2, 'O'}, {0x00D3, 'O'},
    {0x00D4, 'O'}, {0x00D5, 'O'}, {0x00D7, 'x'}, {0x00D8, 'O'}, {0x00D9, 'U'}, {0x00DA, 'U'}, {0x00DB, 'U'},
    {0x00DD, 'Y'}, {0x00DE, 'T'}, {0x00E3, 'a'}, {0x00F0, 'd'}, {0x00F5, 'o'}, {0x00F8, 'o'}, {0x00FD, 'y'},
    {0x00FE, 't'}, {0x0100, 'A'}, {0x0101, 'a'}, {0x0102, 'A'}, {0x0103, 'a'}, {0x0104, 'A'}, {0x0105, 'a'},
    {0x0106, 'C'}, {0x0107, 'c'}, {0x0108, 'C'}, {0x0109, 'c'}, {0x010A, 'C'}, {0x010B, 'c'}, {0x010C, 'C'},
    {0x010D, 'c'}, {0x010E, 'D'}, {0x010F, 'd'}, {0x0110, 'D'}, {0x0111, 'd'}, {0x0112, 'E'}, {0x0113, 'e'},
    {0x0114, 'E'}, {0x0115, 'e'}, {0x0116, 'E'}, {0x0117, 'e'}, {0x0118, 'E'}, {0x0119, 'e'}, {0x011A, 'E'},
    {0x011B, 'e'}, {0x011C, 'G'}, {0x011D, 'g'}, {0x011E, 'G'}, {0x011F, 'g'}, {0x0120, 'G'}, {0x0121, 'g'},
    {0x0122, 'G'}, {0x0123, 'g'}, {0x0124, 'H'}, {0x0125, 'h'}, {0x0126, 'H'}, {0x0127, 'h'}, {0x0128, 'I'},
    {0x0129, 'i'}, {0x012A, 'I'}, {0x012B, 'i'}, {0x012C, 'I'}, {0x012D, 'i'}, {0x012E, 'I'}, {0x012F, 'i'},
    {0x0130, 'I'}, {0x0131, 'i'}, {0x0134, 'J'}, {0x0135, 'j'}, {0x0136, 'K'}, {0x0137, 'k'}, {0x0139, 'L'},
    {0x013A, 'l'}, {0x013B, 'L'}, {0x013C, 'l'}, {0x013D, 'L'}, {0x013E, 'l'}, {0x0141, 'L'}, {0x0142, 'l'},
    {0x0143, 'N'}, {0x0144, 'n'}, {0x0145, 'N'}, {0x0146, 'n'}, {0x0147, 'N'}, {0x0148, 'n'}, {0x014C, 'O'},
    {0x014D, 'o'}, {0x014E, 'O'}, {0x014F, 'o'}, {0x0150, 'O'}, {0x0151, 'o'}, {0x0154, 'R'}, {0x0155, 'r'},
    {0x0156, 'R'}, {0x0157, 'r'}, {0x0158, 'R'}, {0x0159, 'r'}, {0x015A, 'S'}, {0x015B, 's'}, {0x015C, 'S'},
    {0x015D, 's'}, {0x015E, 'S'}, {0x015F, 's'}, {0x0160, 'S'}, {0x0161, 's'}, {0x0162, 'T'}, {0x0163, 't'},
    {0x0164, 'T'}, {0x0165, 't'}, {0x0166, 'T'}, {0x0167, 't'}, {0x0168, 'U'}, {0x0169, 'u'}, {0x016A, 'U'},
    {0x016B, 'u'}, {0x016C, 'U'}, {0x016D, 'u'}, {0x016E, 'U'}, {0x016F, 'u'}, {0x0170, 'U'}, {0x0171, 'u'},
    {0x0172, 'U'}, {0x0173, 'u'}, {0x0174, 'W'}, {0x0175, 'w'}, {0x0176, 'Y'}, {0x0177, 'y'}, {0x0178, 'Y'},
    {0x0179, 'Z'}, {0x017A, 'z'}, {0x017B, 'Z'}, {0x017C, 'z'}, {0x017D, 'Z'}, {0x017E, 'z'}, {0x2010, '-'},
    {0x2011, '-'}, {0x2012, '-'}, {0x2013, '-'}, {0x2014, '-'}, {0x2018, '\''}, {0x2019, '\''}, {0x201A, ','},
    {0x201C, '"'}, {0x201D, '"'}, {0x201E, '"'}, {0x2022, '\xF9'}, {0x2032, '\''}, {0x2033, '"'},
};

// The binary search in Nearest_cp437 needs this order, so a misplaced entry stops the build.
static_assert(std::is_sorted(std::begin(Folds), std::end(Folds), [](const Fold& a, const Fold& b) { return a.From < b.From; }));

}  // namespace

std::size_t Valid_char(std::string_view bytes, char32_t& c) {
  std::size_t used = Decode_utf8(bytes, c);
  // Decode_utf8 reports malformed input as U+FFFD, which may also be truly written in the text.
  // The length alone cannot tell: F0 9F 98 41 also gives 3 with U+FFFD, so the bytes are compared.
  if (used == 0 || c == 0xFFFD) return used == 3 && bytes.substr(0, 3) == "\xEF\xBF\xBD" ? 3 : 0;
  // The smallest code point for each length, indexed by the bytes used. C0 80 decodes to 0 in two
  // bytes, below 80h, and is refused as overlong.
  static constexpr char32_t Least[5] = {0, 0, 0x80, 0x800, 0x10000};
  if (c < Least[used] || (c >= 0xD800 && c <= 0xDFFF) || c > 0x10FFFF) return 0;
  return used;
}

bool Is_valid_utf8(std::string_view bytes) {
  while (!bytes.empty()) {
    char32_t c;
    std::size_t used = Valid_char(bytes, c);
    if (used == 0) return false;
    bytes.remove_prefix(used);
  }
  return true;
}

char Nearest_cp437(char32_t c) {
  if (c < 0x80) return static_cast<char>(c);
  if (int b = Unicode_to_cp437(c); b >= 0) return static_cast<char>(b);
  // The search finds the first entry not below c, so equality must still be checked: U+0161 gives
  // "s", while U+4E00 lies past the end and gives "?".
  auto it = std::lower_bound(std::begin(Folds), std::end(Folds), c, [](const Fold& f, char32_t v) { return f.From < v; });
  return it != std::end(Folds) && it->From == c ? it->To : '?';
}

std::string Utf8_text_to_cp437(std::string_view utf8) {
  std::string out;
  out.reserve(utf8.size());
  while (!utf8.empty()) {
    char32_t c;
    std::size_t used = Valid_char(utf8, c);
    if (used == 0) {
      out += '?';
      utf8.remove_prefix(1);
      continue;
    }
    out += Nearest_cp437(c);
    utf8.remove_prefix(used);
  }
  return out;
}

std::string Latin1_text_to_cp437(std::string_view latin1) {
  std::string out;
  out.reserve(latin1.size());
  // The unsigned byte is the code point itself: E9h is U+00E9 and becomes CP437 byte 82h.
  for (unsigned char b : latin1) out += Nearest_cp437(b);
  return out;
}

std::string Cp437_text_to_utf8(std::string_view cp437) {
  std::string out;
  out.reserve(cp437.size());
  for (std::size_t start = 0; start < cp437.size();) {
    std::size_t high = start;
    while (high < cp437.size() && static_cast<unsigned char>(cp437[high]) < 0x80) ++high;
    out.append(cp437.substr(start, high - start));
    // Only bytes from 80h up are translated, one at a time between the copied ASCII runs. Passing
    // the whole text would turn line ends and ESC into their screen glyphs.
    if (high < cp437.size()) out += Cp437_to_utf8(cp437.substr(high, 1));
    // Steps over the translated byte. When a run reaches the end of the text, this goes one past
    // the size and ends the loop.
    start = high + 1;
  }
  return out;
}
