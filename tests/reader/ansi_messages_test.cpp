// Messages with ANSI colour show in their colours, pictures that move the
// cursor as a terminal draws them; "ansi" shows them raw.
#include <gtest/gtest.h>

#include "state/config_record.h"
#include "support/ansi_picture.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

PacketBuilder Coloured() {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Colours",
             .Text = "plain \x1b[1;31mred\x1b[0m back\nmoved \x1b[44mon blue\n" +
                     std::string(70, 'x') + "\x1b[32m" + std::string(20, 'g')});
  return p;
}

}  // namespace

TEST(AnsiMessages, ColoursShowAndTheSequencesGo) {
  ReaderRun run(Coloured());
  run.keys().snap("colour");
  run.keys().type("<Tab>ansi<Enter>");
  run.keys().snap("raw");
  run.start();
  const VideoMemory& colour = run.snapshot("colour");
  const uint8_t normal = static_cast<uint8_t>(Config.MessageFg | (Config.MessageBg << 4));
  EXPECT_EQ(Screen_row(colour, 5), "plain red back");
  EXPECT_EQ(colour.at(1, 5).Attr, normal);
  EXPECT_EQ(colour.at(7, 5).Attr, 12 | (Config.MessageBg << 4));  // bright red on the message background
  EXPECT_EQ(colour.at(11, 5).Attr, normal);                        // reset: the line's own colour
  // A background of its own is kept.
  EXPECT_EQ(Screen_row(colour, 6), "moved on blue");
  EXPECT_EQ(colour.at(7, 6).Attr, 7 | (1 << 4));
  // The text wraps at 80 visible characters, the colour going on.
  EXPECT_EQ(Screen_row(colour, 7), std::string(70, 'x') + std::string(10, 'g'));
  EXPECT_EQ(Screen_row(colour, 8), std::string(10, 'g'));
  EXPECT_EQ(colour.at(1, 8).Attr, 2 | (Config.MessageBg << 4));

  EXPECT_EQ(Screen_row(run.snapshot("raw"), 5), "plain ←[1;31mred←[0m back");
  EXPECT_EQ(run.snapshot("raw").at(14, 5).Attr, normal);
}

// A line wider than the screen breaks between words, each word in its colour.
TEST(AnsiMessages, WordsWrapWithTheirColours) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Text = std::string(70, 'x') + " \x1b[32mgreen words\x1b[0m here\nnext"});
  ReaderRun run(p);
  run.start();
  const uint8_t normal = static_cast<uint8_t>(Config.MessageFg | (Config.MessageBg << 4));
  const uint8_t green = static_cast<uint8_t>(2 | (Config.MessageBg << 4));
  EXPECT_EQ(Screen_row(run.screen(), 5), std::string(70, 'x') + " green");
  EXPECT_EQ(run.screen().at(72, 5).Attr, green);
  EXPECT_EQ(Screen_row(run.screen(), 6), "words here");
  EXPECT_EQ(run.screen().at(1, 6).Attr, green);
  EXPECT_EQ(run.screen().at(7, 6).Attr, normal);
  EXPECT_EQ(Screen_row(run.screen(), 7), "next");
}

// A picture: forward, up, position, save and restore, erasing and down, each
// drawn where a terminal puts it, in rows that scroll like text.
TEST(AnsiMessages, PicturesAreDrawnAsATerminalDrawsThem) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Picture",
             .Text = "AB\x1b[3CCD\x1b[s\n"
                     "\x1b[1;31mxyz\x1b[0m\x1b[AQ"
                     "\x1b[4;10Hend\x1b[u!"
                     "\x1b[3;1Hfill\x1b[3;3H\x1b[K"
                     "\x1b[2Bv"
                     "\x1b[30;78H\x1b[44mlast"});
  ReaderRun run(p);
  run.keys().snap("picture");
  run.keys().type("<PgDn>");
  run.keys().snap("scrolled");
  run.keys().type("<Tab>ansi<Enter>");
  run.keys().snap("raw");
  run.start();
  const VideoMemory& picture = run.snapshot("picture");
  const uint8_t normal = static_cast<uint8_t>(Config.MessageFg | (Config.MessageBg << 4));
  const std::vector<std::string> expected = {
      "AB Q CD!",
      "xyz",
      "fi",
      "         end",
      "  v",
      "",
  };
  for (std::size_t k = 0; k < expected.size(); ++k)
    EXPECT_EQ(Screen_row(picture, 5 + static_cast<int>(k)), expected[k]) << "row " << k + 1;
  EXPECT_EQ(picture.at(1, 5).Attr, normal);
  EXPECT_EQ(picture.at(1, 6).Attr, 12 | (Config.MessageBg << 4));  // bright red on the message background
  EXPECT_EQ(picture.at(3, 6).Attr, 12 | (Config.MessageBg << 4));
  EXPECT_EQ(picture.at(12, 8).Attr, normal);
  EXPECT_EQ(Screen_row(picture, 1).substr(58, 7), "31 rows");

  // "las" fills columns 78..80 of row 30 on blue; "t" runs on to row 31.
  const VideoMemory& scrolled = run.snapshot("scrolled");
  int row30 = 0;
  for (int row = 5; row <= 25 && row30 == 0; ++row)
    if (Screen_row(scrolled, row) == std::string(77, ' ') + "las") row30 = row;
  ASSERT_NE(row30, 0);
  EXPECT_EQ(scrolled.at(79, row30).Attr, 7 | (1 << 4));
  EXPECT_EQ(Screen_row(scrolled, row30 + 1), "t");

  EXPECT_EQ(Screen_row(run.snapshot("raw"), 5), "AB←[3CCD←[s");
  EXPECT_TRUE(Screen_row(run.snapshot("raw"), 6).starts_with("←[1;31mxyz←[0m←[AQ←[4;10Hend←[u"));
}

// The advertisement, as tmux draws its bytes in an 80-column terminal: a
// line end after the 80th cell of a row starts the next row, a tab passes
// over cells without painting them, restoring the cursor brings back the
// colours saved with it.
TEST(AnsiMessages, APictureShowsAsATerminalDrewIt) {
  const std::vector<std::string> rows = {
      "╔══════════════════════════════════════════════════════════════════════════════╗",
      "║   THE DIGITAL DUNGEON                                                        ║",
      "║ 300-33600 bps * open 24 hours * sysop Grue                                   ║",
      "╚══════════════════════════════════════════════════════════════════════════════╝",
      "",
      "███▓▒░  ONLINE GAMES  and files for everyone",
      "backed",
      "",
      "",
      "below                         up",
      "▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄▄",
      "continued                     CALL NOW!",
      "▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒▒",
      "after the       full row",
      "junk ok",
      "┌───┐  boX",
      "  (M) Message areas",
      "  (F) File areas",
      "  (D) Door games",
      "  (W) Who is online",
      "  (B) Bulletins",
      "  (C) Chat with Grue",
      "  (N) New files",
      "  (G) Goodbye",
      "────────────────────────────────────────",
      "zzzzzztail",
      " Telnet: dungeon.example.org",
      "",
      "See you online!",
  };
  // Colour runs: row, first and last column, and the PC attribute the
  // terminal showed there, its default colours as the message's.
  struct Run {
    int Row, First, Last, Attr;
  };
  const Run runs[] = {
      {1, 1, 80, 0x1E},
      {2, 1, 4, 0x1E},
      {2, 5, 79, 0x1F},
      {2, 80, 80, 0x1E},
      {3, 1, 2, 0x1E},
      {3, 3, 79, 0x13},
      {3, 80, 80, 0x1E},
      {4, 1, 80, 0x1E},
      {6, 1, 3, 0x1C},
      {6, 4, 7, 0x14},
      {6, 8, 21, 0x2A},
      {6, 22, 26, 0x17},
      {6, 27, 32, 0x1F},
      {6, 33, 44, 0x17},
      {7, 1, 6, 0x17},
      {10, 1, 30, 0x1D},
      {10, 31, 32, 0x13},
      {11, 1, 80, 0x11},
      {12, 1, 29, 0x19},
      {12, 30, 39, 0x4F},
      {13, 1, 80, 0x1B},
      {14, 1, 24, 0x17},  // the tab passed over columns 10..16 in red and painted none
      {15, 1, 5, 0x16},
      {15, 6, 7, 0x12},
      {16, 1, 6, 0x1F},
      {16, 7, 10, 0x47},
      {17, 1, 6, 0x1C},
      {17, 7, 19, 0x12},
      {18, 1, 6, 0x1A},
      {18, 7, 16, 0x16},
      {19, 1, 6, 0x1E},
      {19, 7, 16, 0x11},
      {20, 1, 6, 0x19},
      {20, 7, 19, 0x15},
      {21, 1, 6, 0x1D},
      {21, 7, 15, 0x13},
      {22, 1, 6, 0x1B},
      {22, 7, 20, 0x17},
      {23, 1, 6, 0x1F},
      {23, 7, 15, 0x14},
      {24, 1, 6, 0x1C},
      {24, 7, 13, 0x12},
      {25, 1, 40, 0x18},
      {26, 1, 6, 0x06},
      {26, 7, 10, 0x0F},
      {27, 1, 28, 0x79},
      {29, 1, 15, 0x1D},
  };
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Call us", .Text = Bbs_advertisement()});
  ReaderRun run(p);
  run.keys().snap("first page");
  run.keys().type("<PgDn>");
  run.keys().snap("next page");
  run.start();
  ASSERT_EQ(Config.TextTop, 5);
  ASSERT_EQ(Config.TextRows, 20);
  // The first page from the picture's first row; a page down shows its
  // 20th row first.
  auto screen_of = [&](int row, int& screen_row) -> const VideoMemory& {
    screen_row = row <= 20 ? 4 + row : row - 15;
    return run.snapshot(row <= 20 ? "first page" : "next page");
  };
  for (int row = 1; row <= static_cast<int>(rows.size()); ++row) {
    int screen_row = 0;
    const VideoMemory& screen = screen_of(row, screen_row);
    EXPECT_EQ(Screen_row(screen, screen_row), rows[static_cast<std::size_t>(row - 1)]) << "row " << row;
  }
  EXPECT_EQ(Screen_row(run.snapshot("next page"), 15), "");
  // A blank shows its background; any other character its colour too.
  for (const Run& r : runs) {
    int screen_row = 0;
    const VideoMemory& screen = screen_of(r.Row, screen_row);
    for (int column = r.First; column <= r.Last; ++column) {
      const Cell& cell = screen.at(column, screen_row);
      if (cell.Char == ' ') EXPECT_EQ(cell.Attr >> 4, r.Attr >> 4) << "row " << r.Row << " column " << column;
      else EXPECT_EQ(cell.Attr, r.Attr) << "row " << r.Row << " column " << column;
    }
  }
}
