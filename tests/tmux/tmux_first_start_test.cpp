// A new user's first hour with the real program in a real terminal: the
// first-run questions with their defaults, "~" and the offer to make a
// directory; Setup from the "-- No mail --" screen; and the program run with
// its output piped into another program.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

TEST(TmuxFirstStart, QuestionsShowTheHomeAndDefaultsAndMakeTheDirectory) {
  TempDir base;
  const std::string home = base.file("zt"), user = base.file("user");
  fs::create_directories(user);
  std::string script = "HOME=" + Shell_quote(user) + " ZANTREL_HOME=" + Shell_quote(home) +
                       " TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane("/", script, 100, 30);

  ASSERT_EQ(pane.wait_for({"Enter your download directory: [" + user + "/Downloads]"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find("Zantrel keeps its settings and mail in " + home + "."), std::string::npos)
      << pane.capture();
  pane.send_keys({"-l", "~/mail/in"});
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Create " + user + "/mail/in? (Y/n)"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Enter your upload directory: [" + user + "/mail/in]"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"ZIP compressor:"}), 0) << pane.capture();
  for (int archiver = 0; archiver < 8; ++archiver) pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  EXPECT_TRUE(fs::is_directory(user + "/mail/in"));

  // Setup from the "-- No mail --" screen shows what the answers made.
  pane.send_keys({"s"});
  ASSERT_EQ(pane.wait_for({"Programs & dirs.."}), 0) << pane.capture();
  pane.send_keys({"p"});
  ASSERT_EQ(pane.wait_for({"Download directory : " + user + "/mail/in"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find("Upload directory   : " + user + "/mail/in"), std::string::npos) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_TRUE(pane.wait_until_gone("Download directory : ")) << pane.capture();
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  pane.send_keys({"q"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// Output and errors piped into cat: the packet manager still shows on the
// terminal and takes keys there, and the pipe carries no screen.
TEST(TmuxFirstStart, ProgramPipedIntoAnotherStillDrawsAndTakesKeys) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("download/TMUXBBS.QWK")));
  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + " 2>&1 | cat > " +
                       Shell_quote(home.file("log")) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  EXPECT_EQ(Lines(pane.capture()), NoMailScreen);
  ASSERT_TRUE(pane.import_and_open("Question")) << pane.capture();
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
  EXPECT_NE(pane.capture(true).find("Thanks for using Zantrel 1.16"), std::string::npos) << pane.capture(true);
  EXPECT_EQ(Read_file(home.file("log")), "");
}

// With standard input not the terminal either, keys still come from it.
TEST(TmuxFirstStart, ProgramWithInputFromAFileTakesKeysFromTheTerminal) {
  TempDir home;
  Prepare_home(home.path());
  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) +
                       " </dev/null | cat; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  pane.send_keys({"s"});
  ASSERT_EQ(pane.wait_for({"Programs & dirs.."}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_TRUE(pane.wait_until_gone("Programs & dirs..")) << pane.capture();
  pane.send_keys({"q"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
