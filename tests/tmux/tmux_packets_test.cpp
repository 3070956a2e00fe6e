// The packet manager and the reader in a real terminal: a packet in the
// download directory is imported, opened, read and closed.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

std::string Row(const std::string& capture, std::size_t row) {
  std::vector<std::string> lines = Lines(capture);
  return row - 1 < lines.size() ? lines[row - 1] : "";
}

// Stores a packet of one message of 40 lines "Line <n>" as PACKET/TMUXBBS.000.
void Store_long_packet(const std::string& home) {
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH");
  packet.conference(0, "Main Board");
  std::string text;
  for (int line = 1; line <= 40; ++line) text += "Line <" + std::to_string(line) + ">\n";
  packet.message({.From = "SYSOP", .To = "ALL", .Subject = "Long one", .Text = text});
  ASSERT_TRUE(Archive_packet(packet, home + "/PACKET/TMUXBBS.000"));
}

// From the packet list: opens the first packet; true once the reader shows it.
bool Open_first_packet(const TmuxPane& pane) {
  if (pane.wait_for({"- Select mail packet -"}) != 0) return false;
  pane.send_keys({"Enter"});
  return pane.wait_for({"Subject: "}) == 0;
}

std::string Program_script() {
  return "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
}

}  // namespace

TEST(TmuxPackets, ImportReadAndClose) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH");
  packet.conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "First one", .Text = "Hello \x84\x94\x86\nSecond line"});
  packet.message({.From = "ANN", .To = "ALL", .Subject = "Second one", .Text = "> quoted\nplain"});
  ASSERT_TRUE(Archive_packet(packet, home.file("download/TMUXBBS.QWK")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  pane.send_keys({"d"});
  ASSERT_EQ(pane.wait_for({"Handle as a new packet (y/n)?"}), 0) << pane.capture();
  pane.send_keys({"y"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  std::string list = pane.capture();
  EXPECT_EQ(Row(list, 8).substr(0, 15), "   TMUXBBS  000");

  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: First one"}), 0) << pane.capture();
  std::string reader = pane.capture();
  EXPECT_EQ(Row(reader, 1), " @ Tmux Test BBS                msg 1/2 (1/2)             2 rows     100%");
  EXPECT_EQ(Row(reader, 3), " SYSOP => JOHN SMITH");
  EXPECT_EQ(Row(reader, 5), "Hello äöå");
  EXPECT_EQ(Row(reader, 6), "Second line");
  EXPECT_EQ(Row(reader, 25), "There is 1 message addressed to you.");

  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Second one"}), 0) << pane.capture();
  EXPECT_EQ(Row(pane.capture(), 5), "> quoted");

  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"TMUXBBS  000"}), 0) << pane.capture();
  EXPECT_NE(Row(pane.capture(), 8).find("100%  Tmux Test BBS"), std::string::npos) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find("Thanks for using Zantrel 1.16"), std::string::npos);
}

// While the archiver works, its window is on the screen. The unpacker here
// waits for the test to have seen the window before it unpacks.
TEST(TmuxPackets, UnpackingWindowShowsWhileTheArchiverRuns) {
  TempDir home;
  const std::string go = home.file("go");
  const std::string unpacker = home.file("slow-unzip.sh");
  Write_file(unpacker, "#!/bin/sh\nwhile [ ! -e " + Shell_quote(go) + " ]; do sleep 0.02; done\nunzip -ojqq \"$1\" -d \"$2\"\n");
  ASSERT_EQ(::chmod(unpacker.c_str(), 0755), 0);
  Prepare_home(home.path(), [&] { Config.ArchiverCommands[0] = unpacker; });
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH");
  packet.conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "First one", .Text = "Hello"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  int seen = pane.wait_for({"Unpacking TMUXBBS.000.."});
  Write_file(go, "");
  ASSERT_EQ(seen, 0) << pane.capture();
  ASSERT_EQ(pane.wait_for({"Subject: First one"}), 0) << pane.capture();
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// The reader sleeps while it waits, and the timer still drives autoscroll.
TEST(TmuxPackets, AutoscrollRunsFromTheRealTimer) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.AutoscrollDelay = 1; });
  Store_long_packet(home.path());
  TmuxPane pane(home.path(), Program_script());
  ASSERT_TRUE(Open_first_packet(pane)) << pane.capture();
  EXPECT_EQ(Row(pane.capture(), 5), "Line <1>");
  EXPECT_EQ(pane.capture().find("Line <40>"), std::string::npos);
  pane.send_keys({"c"});  // a step every tenth of a second
  ASSERT_EQ(pane.wait_for({"Line <40>"}), 0) << pane.capture();
  EXPECT_NE(Row(pane.capture(), 25).find("Autoscrolling on row"), std::string::npos) << pane.capture();
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// Control bytes in a packet's header fields reach the terminal as their
// glyphs: nothing rings, nothing moves, the text stays below the header.
TEST(TmuxPackets, ControlBytesInHeaderFieldsShowAsGlyphs) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder packet;
  packet.bbs("Ring\a\a BBS", "TMUXBBS").user("JOHN SMITH");
  packet.conference(0, "Main\a\bBoard");  // control.dat lines: no CR or LF
  packet.message({.From = "AN\bN", .To = "ALL\r", .Subject = "A\r\nB\a", .Text = "Hello"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_TRUE(pane.open_packet("A")) << pane.capture();
  std::string reader = pane.capture();
  EXPECT_EQ(Row(reader, 1).find(" @ Ring•• BBS  "), 0u) << reader;
  EXPECT_EQ(Row(reader, 2).find(" (0) Main•◘Board  #1"), 0u) << reader;
  EXPECT_EQ(Row(reader, 3), " AN◘N => ALL♪");
  EXPECT_EQ(Row(reader, 4), " Subject: A♪◙B•");
  EXPECT_EQ(Row(reader, 5), "Hello");
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// Scrolling the text line by line, down and back up: the terminal scrolls
// the text rows only, and every row shows what it should.
TEST(TmuxPackets, LineScrollsKeepEveryRow) {
  TempDir home;
  Prepare_home(home.path());
  Store_long_packet(home.path());
  TmuxPane pane(home.path(), Program_script());
  ASSERT_TRUE(Open_first_packet(pane)) << pane.capture();
  std::vector<std::string> first = Lines(pane.capture());
  ASSERT_EQ(first.size(), 25u);

  struct {
    const char* Key;
    int Top;  // the line shown on row 5
  } steps[] = {{"Down", 2}, {"Down", 3}, {"Down", 4}, {"Up", 3}, {"Up", 2}, {"Up", 1}};
  for (const auto& step : steps) {
    pane.send_keys({step.Key});
    // The line that comes in shows that the frame is there.
    bool down = std::string(step.Key) == "Down";
    ASSERT_EQ(pane.wait_for({"Line <" + std::to_string(down ? step.Top + 19 : step.Top) + ">"}), 0) << pane.capture();
    std::vector<std::string> shown = Lines(pane.capture());
    ASSERT_EQ(shown.size(), 25u);
    for (int row = 1; row <= 25; ++row) {
      std::string want = row >= 5 && row <= 24 ? "Line <" + std::to_string(step.Top + row - 5) + ">" : first[row - 1];
      if (row == 1) continue;  // the read percentage moves
      EXPECT_EQ(shown[row - 1], want) << step.Key << " to " << step.Top << ", row " << row;
    }
  }
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
