// The columns a character takes on a terminal.
#include <gtest/gtest.h>

#include "host/char_width.h"

TEST(CharWidth, WideAndFullwidthCharactersTakeTwoColumns) {
  struct Case {
    char32_t Char;
    int Columns;
  };
  // Many rows stand on either side of a range's edge: U+115F takes two columns and U+1160 one,
  // U+D7A3 two and U+D7A4 one. U+303F is a narrow exception among wide neighbours.
  const Case cases[] = {
      {U'a', 1},      {U'é', 1},      {U'П', 1},      {U'─', 1},      {U'€', 1},
      {U'\u10FF', 1}, {U'\u1100', 2}, {U'\u115F', 2}, {U'\u1160', 1}, {U'\u2E7F', 1},
      {U'　', 2},     {U'、', 2},     {U'\u303F', 1}, {U'の', 2},     {U'テ', 2},
      {U'漢', 2},     {U'\u4DC0', 1}, {U'\u9FFF', 2}, {U'한', 2},     {U'\uD7A3', 2},
      {U'\uD7A4', 1}, {U'\uF900', 2}, {U'Ａ', 2},     {U'\uFF61', 1}, {U'ｱ', 1},
      {U'￥', 2},     {U'\U00020000', 2}, {U'\U0003FFFD', 2}, {U'\U00040000', 1},
  };
  // The code point is printed in hex, so a failure names its row.
  for (const Case& c : cases) EXPECT_EQ(Char_columns(c.Char), c.Columns) << std::hex << static_cast<uint32_t>(c.Char);
}
