// A line wider than the terminal in the real binary: the pane shows it in
// whole words, the next row starting with the next word.
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

TEST(TmuxLongLines, ShownInWholeWords) {
  TempDir home;
  Prepare_home(home.path(), {});
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH").conference(0, "Main Board");
  // The first line is 81 characters long with "courses" and 73 without it, so the break has to
  // come before that word.
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Courses",
                  .Text = "We talked about food, water and shelter at the club, then the survivalist courses\n"
                          "and the next line"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));
  std::string script =
      "LC_ALL=C.UTF-8 TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Courses"}), 0) << pane.capture();
  std::vector<std::string> rows = Lines(pane.capture());
  // Stops the test before the indexing below can run past the end of a short capture.
  ASSERT_GE(rows.size(), 7u) << pane.capture();
  // The index counts from 0, so rows[4] is screen row 5, the first one under the header.
  EXPECT_EQ(rows[4], "We talked about food, water and shelter at the club, then the survivalist");
  EXPECT_EQ(rows[5], "courses");
  // The message's own line break is kept: its second line is not joined to the wrapped "courses".
  EXPECT_EQ(rows[6], "and the next line");
}
