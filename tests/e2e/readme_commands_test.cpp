// The two commands the README gives a new user: `make run` on its demo home,
// and `make test`; both install what is missing first.
#include <gtest/gtest.h>

#include <cstdio>
#include <sstream>
#include <string>
#include <vector>

#include "host/process.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"

namespace {

TEST(ReadmeCommands, RunAndTestInstallWhatIsMissingFirst) {
  for (const char* target : {"run", "test"}) {
    std::string commands = Command_output("make -s -n -C " + Shell_quote(ZANTREL_SOURCE_DIR) + " " + target + " 2>&1");
    EXPECT_EQ(commands.substr(0, commands.find('\n')), "./scripts/install-deps.sh") << target << ":\n" << commands;
  }
}

// The build lines of each command: `make run` builds the program and the
// demo home's maker only, `make test` builds everything.
std::vector<std::string> Ninja_lines(const char* target) {
  std::string commands = Command_output("make -s -n -C " + Shell_quote(ZANTREL_SOURCE_DIR) + " " + target + " 2>&1");
  std::vector<std::string> lines;
  std::istringstream in(commands);
  for (std::string line; std::getline(in, line);)
    if (line.rfind("ninja ", 0) == 0) lines.push_back(line);
  return lines;
}

TEST(ReadmeCommands, RunBuildsTheProgramAloneAndTestBuildsEverything) {
  EXPECT_EQ(Ninja_lines("run"), (std::vector<std::string>{"ninja -C build zantrel demo_home"}));
  EXPECT_EQ(Ninja_lines("test"), (std::vector<std::string>{"ninja -C build", "ninja -C build-asan"}));
}

// The demo packet lets a new user try what the README describes: paging,
// scrolling a long text, a thread, and mail addressed to the user.
TEST(ReadmeCommands, DemoHomeHasAPacketWorthTrying) {
  TempDir home;
  ASSERT_EQ(std::system((Shell_quote(ZANTREL_DEMO_HOME) + " " + Shell_quote(home.path())).c_str()), 0);
  HeadlessRun run(home.path());
  run.keys().type("dy<Enter>");
  run.keys().snap("welcome");
  run.keys().type("<PgDn>");
  run.keys().snap("scrolled");
  run.keys().type("<Tab>j 9<Enter>f");
  run.keys().snap("follower");
  run.keys().type("f");
  run.keys().snap("next follower");
  run.keys().type("<Tab>org<Enter>");
  run.keys().snap("origin");
  run.keys().type("<Tab>j 20<Enter>");
  run.keys().snap("modems");
  run.keys().type("<Tab>j 30<Enter>");
  run.keys().snap("retro");
  run.keys().type("<A-x><Esc>");
  EXPECT_EQ(run.start(), 0);

  const VideoMemory& welcome = run.snapshot("welcome");
  EXPECT_EQ(Screen_row(welcome, 1).substr(0, 45), " @ Zantrel Demo BBS             msg 1/30 (1/8");
  EXPECT_EQ(Screen_row(welcome, 3), " DEMO SYSOP => DEMO USER");
  EXPECT_EQ(Screen_row(welcome, 25), "There are 4 messages addressed to you.");
  EXPECT_EQ(Screen_row(welcome, 5), "Hello and welcome!");
  EXPECT_EQ(Screen_row(run.snapshot("scrolled"), 5), "Answering");
  EXPECT_EQ(Screen_row(run.snapshot("follower"), 2).substr(0, 28), " (1) Offline Readers  #10   ");
  EXPECT_EQ(Screen_row(run.snapshot("next follower"), 2).substr(0, 28), " (1) Offline Readers  #11   ");
  EXPECT_EQ(Screen_row(run.snapshot("origin"), 4), " Subject: Offline reading");
  // More conferences, and another text longer than the screen.
  EXPECT_EQ(Screen_row(run.snapshot("modems"), 1).substr(58), "42 rows    48%");
  EXPECT_EQ(Screen_row(run.snapshot("modems"), 2).substr(0, 16), " (2) Modems  #20");
  EXPECT_EQ(Screen_row(run.snapshot("retro"), 2).substr(0, 25), " (3) Retro Computing  #30");
}

}  // namespace
