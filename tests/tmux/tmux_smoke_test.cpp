// Runs the real program in a real terminal: a private tmux server, an 80x25
// pane, and the screen read back with capture-pane.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/process.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

TEST(TmuxSmoke, FirstStartShowsTheScreenAndQuitsCleanly) {
  TempDir home;
  std::string script = "unset ZANTREL_HOME; echo BEFORE; TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) +
                       "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);

  // A first start asks for the download and upload directories on the console.
  const std::string screen_text = "anything else to quit";
  int seen = pane.wait_for({screen_text, "Enter your download directory:"});
  ASSERT_GE(seen, 0) << pane.capture();
  if (seen == 1) {
    pane.send_keys({"-l", home.path()});
    pane.send_keys({"Enter"});
    ASSERT_EQ(pane.wait_for({"Enter your upload directory:"}), 0) << pane.capture();
    pane.send_keys({"-l", home.path()});
    pane.send_keys({"Enter"});
    ASSERT_EQ(pane.wait_for({"ZIP compressor:"}), 0) << pane.capture();
    for (int archiver = 0; archiver < 8; ++archiver) pane.send_keys({"Enter"});
    ASSERT_EQ(pane.wait_for({screen_text}), 0) << pane.capture();
  }
  EXPECT_EQ(Lines(pane.capture()), NoMailScreen);

  pane.send_keys({"x"});
  ASSERT_EQ(pane.wait_for({"rc="}), 0) << pane.capture();
  std::vector<std::string> console = Lines(pane.capture(true));
  while (!console.empty() && console.back().empty()) console.pop_back();
  ASSERT_GE(console.size(), 3u) << pane.capture(true);
  EXPECT_EQ(console.front(), "BEFORE");
  EXPECT_EQ(console[console.size() - 2], "Thanks for using Zantrel 1.16");
  EXPECT_EQ(console.back(), "rc=0");
  for (const auto& line : console) EXPECT_EQ(line.find(screen_text), std::string::npos) << "screen left behind";

  // Started where no zantrel.cnf is, the program made its home in the data
  // directory and left the directory it was started in as it was.
  namespace fs = std::filesystem;
  std::error_code error;
  const fs::path data = fs::path(pane.data_home()) / "zantrel";
  EXPECT_EQ(fs::file_size(data / "zantrel.cnf", error), 2717u);
  for (const char* directory : {"PACKET", "PACKET/BOOKMARK", "REPLY", "REPLY/backup", "TEMP", "REPWORK"})
    EXPECT_TRUE(fs::is_directory(data / directory)) << directory;
  EXPECT_TRUE(fs::is_empty(home.path()));
}

}  // namespace

// Stopped by a signal, the program still gives the terminal back.
TEST(TmuxSmoke, TermSignalRestoresTheTerminal) {
  TempDir home;
  std::string script = "echo BEFORE; TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) +
                       "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_EQ(pane.wait_for({"Enter your download directory:"}), 0) << pane.capture();
  for (int answer = 0; answer < 2; ++answer) {
    pane.send_keys({"-l", home.path()});
    pane.send_keys({"Enter"});
  }
  for (int archiver = 0; archiver < 8; ++archiver) pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  std::string pid = pane.child_pid();
  ASSERT_FALSE(pid.empty());
  Output_of({"kill", "-TERM", pid});
  ASSERT_EQ(pane.wait_for({"rc=143"}), 0) << pane.capture();
  std::string shown = pane.capture(true);
  EXPECT_NE(shown.find("BEFORE"), std::string::npos) << shown;
  EXPECT_EQ(shown.find("-- No mail --"), std::string::npos) << shown;
  EXPECT_NE(shown.find("zantrel: stopped by signal 15"), std::string::npos) << shown;
}
