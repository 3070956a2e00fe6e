// The ANSI console: what each kind of sequence does to the cells of its
// band, and that nothing outside the band ever changes.
#include <gtest/gtest.h>

#include "host/headless_backend.h"
#include "host/video.h"
#include "support/headless_run.h"
#include "ui/ansi_console.h"
#include "ui/screen.h"

namespace {

struct ConsoleFixture : ::testing::Test {
  HeadlessBackend backend;
  void SetUp() override {
    Set_backend(&backend);
    Set_screenmode(0);
    for (int row = 1; row <= 25; ++row)
      for (int column = 1; column <= 80; ++column) Video.at(column, row) = Cell{'.', 0x07};
  }
  void TearDown() override { Set_backend(nullptr); }

  // Writes into rows 3..5 from (1, 3).
  AnsiConsole Write(const std::string& bytes) {
    AnsiConsole console(3, 5);
    console.write(bytes);
    return console;
  }
  std::string Text(int row, int from, int count) {
    std::string text;
    for (int c = from; c < from + count; ++c) text += Cp437_byte(Video.at(c, row).Char);
    return text;
  }
  uint8_t Attr(int column, int row) { return Video.at(column, row).Attr; }
  void Expect_outside_untouched() {
    for (int row : {1, 2, 6, 25})
      for (int column = 1; column <= 80; ++column)
        ASSERT_EQ(Video.at(column, row), (Cell{'.', 0x07})) << column << "," << row;
  }
};

}  // namespace

TEST_F(ConsoleFixture, ColoursAreThePcColoursOfTheAnsiNumbers) {
  struct Case {
    const char* sgr;
    uint8_t attr;
  };
  const Case cases[] = {
      {"", 0x07},          {"\x1b[31m", 0x04},   {"\x1b[1;31m", 0x0C},  {"\x1b[34;43m", 0x61},
      {"\x1b[1;5;37;44m", 0x9F}, {"\x1b[7m", 0x70}, {"\x1b[1;32;0m", 0x07}, {"\x1b[1;33m\x1b[m", 0x07},
      {"\x1b[36;8m", 0x00}, {"\x1b[93m", 0x0E},   {"\x1b[31;39m", 0x07},  {"\x1b[1;31;22m", 0x04},
  };
  for (const Case& c : cases) {
    Write(std::string(c.sgr) + "X");
    EXPECT_EQ(Text(3, 1, 1), "X") << c.sgr;
    EXPECT_EQ(Attr(1, 3), c.attr) << c.sgr;
  }
}

TEST_F(ConsoleFixture, CursorMovesAndPositionsStayInTheBand) {
  struct Case {
    const char* bytes;
    int column, row;  // where the X lands
  };
  const Case cases[] = {
      {"ab\x1b[2;10HX", 10, 4}, {"\x1b[HX", 1, 3},         {"\x1b[99;99HX", 80, 5}, {"\x1b[3;5fX", 5, 5},
      {"\x1b[9AX", 1, 3},       {"\x1b[2BX", 1, 5},        {"\x1b[9BX", 1, 5},      {"\x1b[5CX", 6, 3},
      {"abc\x1b[2DX", 2, 3},    {"\x1b[99DX", 1, 3},       {"ab\x1b[s\x1b[3;9Hz\x1b[uX", 3, 3},
      {"ab\rX", 1, 3},          {"ab\nX", 3, 4},           {"ab\bX", 2, 3},         {"a\tX", 9, 3},
      {"\x1b[0;0HX", 1, 3},     {"\x1b[3;78Habc\x1b[DX", 79, 5},
  };
  for (const Case& c : cases) {
    SetUp();
    Write(c.bytes);
    EXPECT_EQ(Text(c.row, c.column, 1), "X") << c.bytes;
    Expect_outside_untouched();
  }
}

TEST_F(ConsoleFixture, TextWrapsInTheBandAndNeverScrollsOutOfIt) {
  Write(std::string(80, 'a') + "b" + "\x1b[5;79Hcdefgh");
  EXPECT_EQ(Text(3, 1, 80), std::string(80, 'a'));
  EXPECT_EQ(Text(4, 1, 2), "b.");
  EXPECT_EQ(Text(5, 79, 2), "cd");
  Expect_outside_untouched();
}

TEST_F(ConsoleFixture, ErasingClearsOnlyTheBand) {
  Write("\x1b[44mab\x1b[2J");
  for (int row = 3; row <= 5; ++row) EXPECT_EQ(Text(row, 1, 80), std::string(80, ' ')) << row;
  EXPECT_EQ(Attr(40, 4), 0x17);
  Expect_outside_untouched();
  SetUp();
  Write("abcdef\x1b[1;3H\x1b[K");
  EXPECT_EQ(Text(3, 1, 6), "ab    ");
  EXPECT_EQ(Text(3, 80, 1), " ");
  EXPECT_EQ(Text(4, 1, 1), ".");
}

// Sequences for the terminal itself, and unknown ones, change no cell; a
// sequence cut off at the end of the text is dropped.
TEST_F(ConsoleFixture, TitlesModesAndReportsChangeNothing) {
  struct Case {
    const char* bytes;
    const char* shown;
  };
  const Case cases[] = {
      {"\x1b]0;evil title\x07Hi", "Hi."}, {"\x1b]2;title\x1b\\Hi", "Hi."}, {"\x1b[6nHi", "Hi."},
      {"\x1b[=7hHi", "Hi."},             {"\x1b[?25lHi", "Hi."},             {"\x1b" "cHi", "Hi."},
      {"\x1bP$q\x1b\\Hi", "Hi."},        {"\aHi", "Hi."},                    {"Hi\x1b[", "Hi."},
      {"Hi\x1b", "Hi."},                  {"Hi\x1b[12;", "Hi."},              {"Hi\x1b]0;no end", "Hi."},
  };
  for (const Case& c : cases) {
    SetUp();
    Write(c.bytes);
    EXPECT_EQ(Text(3, 1, 3), c.shown) << c.bytes;
    Expect_outside_untouched();
  }
}

// A canvas grows to the lowest row drawn on, up to its limit, and never
// touches the screen; a reset gives its plain colours.
TEST_F(ConsoleFixture, ACanvasGrowsDownToTheLowestRowDrawn) {
  std::vector<Cell> canvas;
  AnsiColours plain;
  plain.Background = 4;  // blue
  AnsiConsole console(canvas, 6, plain);
  console.write("\x1b[3Ba\x1b[31;40mb\x1b[0mc\x1b[20;2Hd\x1b[1;1H\x1b[J");
  ASSERT_EQ(canvas.size(), 6u * 80);  // the "d" went to row 6, the limit
  auto at = [&](int column, int row) { return canvas[static_cast<std::size_t>((row - 1) * 80 + column - 1)]; };
  for (int row = 1; row <= 6; ++row) EXPECT_EQ(at(2, row), (Cell{' ', 0x17})) << row;  // erased to the last row
  console.write("\x1b[4;1Hab\x1b[31;40mc\x1b[mz");
  EXPECT_EQ(at(1, 4), (Cell{'a', 0x17}));
  EXPECT_EQ(at(3, 4), (Cell{'c', 0x04}));
  EXPECT_EQ(at(4, 4), (Cell{'z', 0x17}));
  EXPECT_EQ(canvas.size(), 6u * 80);
  Expect_outside_untouched();
  EXPECT_EQ(Text(3, 1, 4), "....");
}
