// The screen mode "window": the reader takes every row of the terminal's
// window and follows it when it is resized; the fixed modes stay as they are.
#include <gtest/gtest.h>

#include <string>

#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

// Sixty numbered lines, each ended by byte 0xE3, the line end of QWK messages. No screen tested
// here can show them all, so the text reaches the last text row.
PacketBuilder Sixty_lines() {
  PacketBuilder p;
  p.conference(0, "Main");
  std::string text;
  for (int i = 1; i <= 60; ++i) text += "Line " + std::to_string(i) + "\xE3";
  p.message({.From = "PAT", .To = "ALL", .Subject = "Tall", .Text = text});
  return p;
}

}  // namespace

TEST(WindowMode, ReaderTakesTheWindowsRowsAndFollowsAResize) {
  ReaderRun run(Sixty_lines());
  EXPECT_EQ(Config.ReaderScreenMode, 3) << "a new configuration starts in the window mode";
  run.keys().set_window_rows(40);
  run.keys().snap("40 rows");
  // Queued between two snapshots, so the resize comes while the message is open; the 40 rows above
  // are set before start().
  run.keys().call([&] { run.keys().set_window_rows(30); });
  run.keys().snap("30 rows");
  run.keys().type(" ");
  run.keys().snap("next page");
  run.start();

  const VideoMemory& tall = run.snapshot("40 rows");
  EXPECT_EQ(tall.Rows, 40);
  EXPECT_EQ(Screen_row(tall, 5), "Line 1");
  EXPECT_EQ(Screen_row(tall, 39), "Line 35");
  const VideoMemory& smaller = run.snapshot("30 rows");
  EXPECT_EQ(smaller.Rows, 30);
  EXPECT_EQ(Screen_row(smaller, 5), "Line 1");
  EXPECT_EQ(Screen_row(smaller, 29), "Line 25");
  EXPECT_EQ(Screen_row(run.snapshot("next page"), 5), "Line 25");  // a page is the window's text rows
}

TEST(WindowMode, FixedModesKeepTheirRowsInATallWindow) {
  for (int mode : {0, 1, 2}) {
    static constexpr int Rows[3] = {25, 30, 50};
    ReaderRun run(Sixty_lines());
    // Set after the ReaderRun is built, since a new one comes up with mode 3, and before start().
    Config.ReaderScreenMode = static_cast<uint8_t>(mode);
    run.keys().set_window_rows(60);
    run.keys().snap("open");
    run.start();
    const VideoMemory& shown = run.snapshot("open");
    EXPECT_EQ(shown.Rows, Rows[mode]) << "mode " << mode;
    EXPECT_EQ(Screen_row(shown, Rows[mode] - 1), "Line " + std::to_string(Rows[mode] - 5)) << "mode " << mode;
  }
}
