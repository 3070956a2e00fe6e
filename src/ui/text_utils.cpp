/*
 * Provides stateless helpers for texts held as single bytes per character. Cut shortens a text and
 * Count_of turns a signed count into a usable length, and the functions that limit or fill their
 * results build on these. Word_of and Field_of follow the same separators as Word_count and
 * Field_count, so an index from the matching count upwards gives an empty text.
 */
#include "ui/text_utils.h"

#include <algorithm>
#include <cstddef>

namespace {

constexpr std::size_t MaxText = 255;
constexpr std::size_t LowerCut = 64;
constexpr std::size_t TrimWindow = 80;

// The Scandinavian letters of code page 437, small and capital.
constexpr unsigned char SmallAe = 0x84, CapitalAe = 0x8E;
constexpr unsigned char SmallOe = 0x94, CapitalOe = 0x99;
constexpr unsigned char SmallAa = 0x86, CapitalAa = 0x8F;

char Lower_char(char c) {
  // As a signed char, a byte from 80h up would be negative and match none of the letter constants.
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'A' && u <= 'Z') return static_cast<char>(u + 32);
  if (u == CapitalAe) return static_cast<char>(SmallAe);
  if (u == CapitalOe) return static_cast<char>(SmallOe);
  if (u == CapitalAa) return static_cast<char>(SmallAa);
  return c;
}

std::string Cut(const std::string& text, std::size_t n) { return text.substr(0, std::min(n, text.size())); }

// Negative counts become 0 before the cast, which would otherwise turn -1 into a huge length; 300
// becomes 255.
std::size_t Count_of(int n) { return n > 0 ? std::min(static_cast<std::size_t>(n), MaxText) : 0; }

std::string Trim_blanks(const std::string& text) {
  std::size_t first = text.find_first_not_of(' ');
  if (first == std::string::npos) return "";
  std::size_t last = text.find_last_not_of(' ');
  return text.substr(first, last - first + 1);
}

}  // namespace

char Upper_char(char c) {
  unsigned char u = static_cast<unsigned char>(c);
  if (u >= 'a' && u <= 'z') return static_cast<char>(u - 32);
  if (u == SmallAe) return static_cast<char>(CapitalAe);
  if (u == SmallOe) return static_cast<char>(CapitalOe);
  if (u == SmallAa) return static_cast<char>(CapitalAa);
  return c;
}

std::string Upper_text(const std::string& text) {
  std::string result = Cut(text, MaxText);
  for (char& c : result) c = Upper_char(c);
  return result;
}

std::string Lower_text(const std::string& text) {
  std::string result = Cut(text, LowerCut);
  for (char& c : result) c = Lower_char(c);
  return result;
}

std::string Capitalize_name(const std::string& text) {
  std::string result = Lower_text(text);
  for (std::size_t i = 0; i < result.size(); ++i) {
    bool starts = i == 0 || result[i - 1] == ' ' || result[i - 1] == '-';
    // The a-z test is needed because Upper_char would also change ä, ö and å. "ANN-MARIE" arrives
    // here as "ann-marie" and leaves as "Ann-Marie".
    if (starts && result[i] >= 'a' && result[i] <= 'z') result[i] = Upper_char(result[i]);
  }
  return result;
}

int Word_count(const std::string& text) {
  int count = 0;
  bool in_word = false;
  for (char c : text) {
    // A word is counted at its first character, where the previous one was a blank or the start,
    // so "  a  bc" gives 2.
    if (c != ' ' && !in_word) ++count;
    in_word = c != ' ';
  }
  return count;
}

std::string Word_of(const std::string& text, int k) {
  if (k < 0) return "";
  // The closing blank ends the last word like every other.
  std::string s = text + ' ';
  std::size_t i = s.find_first_not_of(' ');
  for (int skipped = 0; skipped < k && i != std::string::npos; ++skipped) {
    // From the start of a word, go to the blank that ends it, then to the next non-blank. In "a
    // bc", word 1 is reached by 0, 1, 3.
    i = s.find(' ', i);
    i = s.find_first_not_of(' ', i);
  }
  if (i == std::string::npos) return "";
  return Cut(s.substr(i, s.find(' ', i) - i), MaxText);
}

int Field_count(const std::string& text) {
  int count = 0;
  bool in_field = false;
  for (char c : text) {
    if (c != ';' && !in_field) ++count;
    in_field = c != ';';
  }
  return count;
}

std::string Field_of(const std::string& text, int k) {
  // An index below Field_count has at least k semicolons before it, so the search below never
  // fails; a failed find plus 1 would wrap to 0 and return the first field.
  if (k < 0 || k >= Field_count(text)) return "";
  std::size_t start = 0;
  for (int semis = 0; semis < k; ++semis) start = text.find(';', start) + 1;
  std::size_t end = text.find(';', start);
  std::string field = text.substr(start, end == std::string::npos ? std::string::npos : end - start);
  return Cut(Trim_blanks(field), MaxText);
}

int Find_text(const std::string& s, const std::string& t) {
  // Without this test an empty t would be found at index 0 and reported as position 1.
  if (s.empty() || t.empty()) return 0;
  std::size_t at = s.find(t);
  return at == std::string::npos ? 0 : static_cast<int>(at) + 1;
}

std::string Pad_text(const std::string& text, int n) {
  std::string result = Cut(text, Count_of(n));
  result.resize(Count_of(n), ' ');
  return result;
}

RowBreak Word_break(const std::string& line, std::size_t pos, std::size_t width, std::size_t end) {
  // Starts one past the row, so a word that exactly fills the row stays whole. "one two three" at
  // width 5 goes back from index 5 to the blank at 3: End is 3, Next is 4. The line must reach at
  // least to pos + width.
  std::size_t blank = pos + width;
  while (blank > pos && line[blank] != ' ') --blank;
  // A blank at pos itself does not count as a break, so with a width above 0 the next row always
  // starts further on.
  if (blank == pos) return {pos + width, pos + width};
  std::size_t next = blank;
  while (next < end && line[next] == ' ') ++next;
  return {blank, next};
}

std::string Trim_right(const std::string& text, int n) {
  // Cutting comes before trimming, so blanks that the cut exposes go too: "ab cd" with n = 3 gives
  // "ab".
  std::string result = Cut(Cut(text, TrimWindow), n > 0 ? static_cast<std::size_t>(n) : 0);
  std::size_t last = result.find_last_not_of(' ');
  result.resize(last == std::string::npos ? 0 : last + 1);
  return result;
}

std::string Blanks(int n) { return std::string(Count_of(n), ' '); }

std::string On_off(int flag) { return flag != 0 ? "on" : "off"; }

bool Read_number(const std::string& text, int32_t& value) {
  std::size_t i = 0;
  bool negative = false;
  if (i < text.size() && (text[i] == '+' || text[i] == '-')) negative = text[i++] == '-';
  if (i == text.size()) return false;
  int64_t v = 0;
  for (; i < text.size(); ++i) {
    if (text[i] < '0' || text[i] > '9') return false;
    v = v * 10 + (text[i] - '0');
    // One more than INT32_MAX is let through here because "-2147483648" is valid; the range check
    // after the sign rejects the positive one. Stopping inside the loop also keeps v from
    // overflowing on long digit strings.
    if (v > 2147483648LL) return false;
  }
  if (negative) v = -v;
  if (v > INT32_MAX || v < INT32_MIN) return false;
  value = static_cast<int32_t>(v);
  return true;
}
