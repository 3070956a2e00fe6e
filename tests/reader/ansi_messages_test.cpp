// Messages with ANSI colour show in their colours, pictures that move the
// cursor as a terminal draws them; "ansi" shows them raw.
#include <gtest/gtest.h>

#include "state/config_record.h"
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
