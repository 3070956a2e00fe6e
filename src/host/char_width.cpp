#include "host/char_width.h"

#include <algorithm>
#include <iterator>

namespace {

struct Range {
  char32_t First, Last;
};

// The wide and fullwidth blocks, in order.
constexpr Range WideRanges[] = {
    {0x1100, 0x115F},    // Hangul Jamo leading consonants
    {0x2E80, 0x303E},    // CJK radicals, Kangxi radicals, CJK symbols and punctuation
    {0x3041, 0x33FF},    // kana, Bopomofo, Hangul compatibility Jamo, enclosed and compatibility CJK
    {0x3400, 0x4DBF},    // CJK unified ideographs extension A
    {0x4E00, 0x9FFF},    // CJK unified ideographs
    {0xA000, 0xA4CF},    // Yi
    {0xA960, 0xA97F},    // Hangul Jamo extended A
    {0xAC00, 0xD7A3},    // Hangul syllables
    {0xF900, 0xFAFF},    // CJK compatibility ideographs
    {0xFE10, 0xFE19},    // vertical forms
    {0xFE30, 0xFE6F},    // CJK compatibility forms, small form variants
    {0xFF00, 0xFF60},    // fullwidth forms
    {0xFFE0, 0xFFE6},    // fullwidth signs
    {0x20000, 0x2FFFD},  // supplementary ideographic plane
    {0x30000, 0x3FFFD},  // tertiary ideographic plane
};

}  // namespace

int Char_columns(char32_t c) {
  if (c < WideRanges[0].First) return 1;
  const Range* after = std::upper_bound(std::begin(WideRanges), std::end(WideRanges), c,
                                        [](char32_t value, const Range& range) { return value < range.First; });
  return after != std::begin(WideRanges) && c <= (after - 1)->Last ? 2 : 1;
}
