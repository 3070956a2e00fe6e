// The mail run in a real terminal: c in the packet manager calls a BBS's
// FTP server on 127.0.0.1; the progress window stays up while the BBS
// packs, Esc from the keyboard stops the call, and the summary window has
// the BBS's line.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/process.h"
#include "mailrun/connections.h"
#include "support/bbs_server.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// Rows count from 1 as on the screen: row 25 is lines[24]. A row past the end gives an empty
// string, and so does row 0, because the unsigned subtraction wraps to a huge index.
std::string Row(const std::string& capture, std::size_t row) {
  std::vector<std::string> lines = Lines(capture);
  return row - 1 < lines.size() ? lines[row - 1] : "";
}

// Returns the bytes of the packet, read before the temporary directory goes away. EXPECT is used
// because ASSERT cannot return from a function with a result.
std::string Mybbs_packet() {
  PacketBuilder packet;
  packet.bbs("My Test BBS", "MYBBS").user("SOME USER");
  packet.conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "SOME USER", .Subject = "News", .Text = "Hello"});
  packet.message({.From = "SYSOP", .To = "ALL", .Subject = "More news", .Text = "Hello again"});
  TempDir work;
  EXPECT_TRUE(Archive_packet(packet, work.file("MYBBS.QWK")));
  return Read_file(work.file("MYBBS.QWK"));
}

}  // namespace

TEST(TmuxMailCall, CallShowsItsProgressThenTheSummary) {
  TempDir home;
  Prepare_home(home.path());
  // With a packet already stored, the program starts in the packet list and not on the "-- No mail
  // --" screen.
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));
  Bbs_server_options bbs;
  bbs.dir = home.file("bbs");
  bbs.hold_packing = true;  // until the test has seen the window
  // Kept in a variable because its size must turn up twice on the screen, in the import question
  // and in the summary.
  const std::string packet = Mybbs_packet();
  Put_mail_on_bbs(bbs, packet);
  // The server has to be running before the connections file is written, since the file needs its
  // address from url().
  Bbs_server server(bbs);
  std::string error;
  ASSERT_TRUE(Write_connections(home.file("connections.ini"), {{"MYBBS", server.url(), bbs.user, bbs.password}}, error))
      << error;

  TmuxPane pane(home.path(), "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30");
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  EXPECT_EQ(Row(pane.capture(), 25), "[esc] - quit * [c] - call * [d] - check downloads * [del] - delete * [s] - setup");

  pane.send_keys({"c"});
  // The result is stored and checked only after the release file is written: an ASSERT here would
  // leave the test with the BBS still holding its packing.
  int packing = pane.wait_for({"Waiting for MYBBS to pack your mail..."});
  // Captured before the release, while the call cannot move on and replace the window.
  const std::string progress = pane.capture();
  Write_file(bbs.dir + "/release", "");
  ASSERT_EQ(packing, 0) << progress;
  EXPECT_NE(Row(progress, 8).find(" Calling MYBBS "), std::string::npos) << progress;
  EXPECT_NE(Row(progress, 13).find(" second"), std::string::npos) << progress;
  EXPECT_NE(Row(progress, 15).find("Esc cancels the call."), std::string::npos) << progress;

  ASSERT_EQ(pane.wait_for({"Handle as a new packet (y/n)?"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find("File: MYBBS.qwk Size: " + std::to_string(packet.size()) + " bytes."), std::string::npos)
      << pane.capture();
  pane.send_keys({"y"});
  ASSERT_EQ(pane.wait_for({" Mail run "}), 0) << pane.capture();
  const std::string summary = pane.capture();
  // The two messages are the ones Mybbs_packet puts in.
  EXPECT_NE(Row(summary, 9).find("MYBBS: Received MYBBS.qwk (" + std::to_string(packet.size()) + " bytes, 2 messages)"),
            std::string::npos)
      << summary;
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"MYBBS    000"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
  // The password from the connections file must not show in the progress window or in the summary.
  for (const std::string& screen : {progress, summary}) EXPECT_EQ(screen.find(bbs.password), std::string::npos);
}

// Esc from the terminal's keyboard while the BBS packs: the call stops and
// the summary says so; nothing is left under a packet's name.
TEST(TmuxMailCall, EscWhileTheBbsPacksCancels) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));
  Bbs_server_options bbs;
  bbs.dir = home.file("bbs");
  // This test writes no release file, so the BBS is still packing when Esc arrives, however slow
  // the machine is.
  bbs.hold_packing = true;
  Put_mail_on_bbs(bbs, Mybbs_packet());
  Bbs_server server(bbs);
  std::string error;
  ASSERT_TRUE(Write_connections(home.file("connections.ini"), {{"MYBBS", server.url(), bbs.user, bbs.password}}, error))
      << error;

  TmuxPane pane(home.path(), "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30");
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"c"});
  ASSERT_EQ(pane.wait_for({"Waiting for MYBBS to pack your mail..."}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"MYBBS: Cancelled"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find(" Mail run "), std::string::npos) << pane.capture();
  // The search looks anywhere in the name, so a leftover such as "MYBBS.qwk.tmp" would fail as
  // well. Only the lower-case form is looked for, the one the import question shows for a received
  // packet.
  for (const auto& entry : std::filesystem::directory_iterator(home.file("download")))
    EXPECT_EQ(entry.path().filename().string().find(".qwk"), std::string::npos) << entry.path();
  pane.send_keys({"Enter"});
  // The window has to be gone before the next Escape, because a key typed right behind the one
  // that closes a notice can be lost with it.
  ASSERT_EQ(pane.wait_until_gone(" Mail run "), true) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
