// Windows, shadows, the status row and console output, read back from the
// cells of the screen.
#include <gtest/gtest.h>

#include "host/headless_backend.h"
#include "host/video.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

struct ScreenFixture : ::testing::Test {
  HeadlessBackend backend;
  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.WindowBg = 3;
    Config.WindowFg = 0;
    Config.InfoBg = 3;
    Config.InfoFg = 1;
    Set_screenmode(0);
    TextAttr = 0x07;
  }
  void TearDown() override { Set_backend(nullptr); }
};

uint8_t Attr(int column, int row) { return Video.at(column, row).Attr; }

}  // namespace

TEST_F(ScreenFixture, WindowFrameFillAndTitle) {
  Draw_window(10, 3, 30, 7, 3, 15, "Title");
  EXPECT_EQ(Screen_row(Video, 3), "         ┌────── Title ──────┐");
  EXPECT_EQ(Screen_row(Video, 4), "         │                   │");
  EXPECT_EQ(Screen_row(Video, 7), "         └───────────────────┘");
  EXPECT_EQ(Attr(10, 3), 0x3F);  // frame: foreground on background
  EXPECT_EQ(Attr(15, 5), 0x33);  // fill: background on background
  EXPECT_EQ(TextAttr, 0x3F);     // left for the caller's contents

  Draw_window(10, 10, 20, 12, 1, 7, "");
  EXPECT_EQ(Screen_row(Video, 10), "         ┌─────────┐");
}

TEST_F(ScreenFixture, ShadowKeepsCharactersAndStopsAtTheEdges) {
  Write_at(1, 9, std::string(80, 'x'));
  Draw_window(70, 5, 79, 8, 3, 0, "");
  // Right of the window: only column 80 exists.
  for (int row = 6; row <= 8; ++row) EXPECT_EQ(Attr(80, row), 0x08) << row;
  EXPECT_EQ(Attr(80, 5), 0x07);  // the top row casts no shadow
  // Below: from left + 1 to the edge, characters kept.
  EXPECT_EQ(Attr(70, 9), 0x07);
  for (int column = 71; column <= 80; ++column) EXPECT_EQ(Attr(column, 9), 0x08) << column;
  EXPECT_EQ(Video.at(75, 9).Char, 'x');

  // A window on the last row has nowhere to cast its shadow below.
  Draw_window(1, 23, 80, 25, 3, 0, "");
  EXPECT_EQ(Attr(40, 25), 0x30);
}

TEST_F(ScreenFixture, StatusRowCutsTheText) {
  std::string text;
  for (int i = 0; i < 90; ++i) text += static_cast<char>('A' + i % 26);
  Show_status(text);
  EXPECT_EQ(Screen_row(Video, 25), text.substr(0, 80));
  EXPECT_EQ(StatusText, text.substr(0, 78));
  EXPECT_EQ(Attr(1, 25), 0x31);

  Show_status("short");
  EXPECT_EQ(Screen_row(Video, 25), "short");
  EXPECT_EQ(Attr(80, 25), 0x31);
}

TEST_F(ScreenFixture, MessageBoxTakesOneKeyAndEmptiesTheKeyboard) {
  backend.type("abc", /*ahead=*/true);
  backend.type("d");
  Message_box("Hello there");
  EXPECT_EQ(Screen_row(Video, 9), "                        │         Hello there         │");
  // a confirmed the box, b and c were thrown away, d is still to come.
  EXPECT_EQ(Read_key(), 'd');
  EXPECT_TRUE(backend.script_done());
}

TEST_F(ScreenFixture, ScreenModesSetTheGeometry) {
  struct Case {
    int mode, rows, text_rows;
  };
  for (const Case& c : {Case{1, 30, 25}, Case{2, 50, 45}, Case{0, 25, 20}}) {
    Set_screenmode(c.mode);
    EXPECT_EQ(ScreenRows, c.rows);
    EXPECT_EQ(Video.Rows, c.rows);
    EXPECT_EQ(Config.TextRows, c.text_rows);
    EXPECT_EQ(DialogTop, 5);
    EXPECT_FALSE(Video.CursorVisible);
  }
  Set_screenmode(2);
  Set_screenmode(4);  // unknown: the display goes to 25 rows, the geometry stays
  EXPECT_EQ(Video.Rows, 25);
  EXPECT_EQ(ScreenRows, 50);
}

TEST_F(ScreenFixture, ColourRules) {
  TextAttr = 0x07;
  Text_color(17);  // above 15: blink, low four bits
  EXPECT_EQ(TextAttr, 0x81);
  Text_background(12);  // low three bits
  EXPECT_EQ(TextAttr, 0xC1);
  Text_color(14);
  EXPECT_EQ(TextAttr, 0x4E);
}

TEST_F(ScreenFixture, ConsoleOutputWrapsAndScrolls) {
  Write_at(75, 25, "0123456789");
  // Six characters fill row 25, the screen scrolls, and the rest continues
  // at the start of the new last row.
  EXPECT_EQ(Screen_row(Video, 24), std::string(74, ' ') + "012345");
  EXPECT_EQ(Screen_row(Video, 25), "6789");
  EXPECT_EQ(Where_x(), 5);
  Write_text("\r\nab");
  EXPECT_EQ(Screen_row(Video, 25), "ab");
}

TEST_F(ScreenFixture, WriteAtDrawsControlBytesAsGlyphs) {
  Write_at(3, 10, std::string("a\a\b\r\n\0b", 7));
  EXPECT_EQ(backend.beeps(), 0);
  EXPECT_EQ(Screen_row(Video, 10), "  a•◘♪◙ b");
  EXPECT_EQ(Screen_row(Video, 11), "");
  EXPECT_EQ(Where_x(), 10);
  EXPECT_EQ(Where_y(), 10);
}
