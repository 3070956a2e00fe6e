// Start-up, the main loop and shutdown, run whole on the headless backend.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstring>
#include <filesystem>

#include "state/config_record.h"
#include "state/program_state.h"
#include "host/cp437.h"
#include "support/child_run.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

// The first-run questions answered: both directories the home itself, every
// archiver line kept.
static void Answer_first_run(HeadlessRun& run, const std::string& home) {
  run.keys().type(home + "<Enter>" + home + "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>");
}

TEST(Program, FirstStartMakesItsHomeAndSaysGoodbye) {
  TempDir home;
  HeadlessRun run(home.path());
  Answer_first_run(run, home.path());
  run.keys().snap("manager");
  run.keys().type("q");
  EXPECT_EQ(run.start(), 0);

  EXPECT_EQ(run.console().rfind("Config file not found. Setting everything to default.\n", 0), 0u);
  std::string farewell = "\nThanks for using Zantrel 1.16\n";
  ASSERT_GE(run.console().size(), farewell.size());
  EXPECT_EQ(run.console().substr(run.console().size() - farewell.size()), farewell);
  EXPECT_EQ(fs::file_size(home.file("zantrel.cnf")), 2717u);
  for (const char* dir : {"PACKET", "PACKET/BOOKMARK", "REPLY", "REPLY/backup", "TEMP", "REPWORK"})
    EXPECT_TRUE(fs::is_directory(home.file(dir))) << dir;
  EXPECT_NE(Screen_text(run.snapshot("manager")).find("Zantrel 1.16"), std::string::npos);
  EXPECT_FALSE(run.keys().full_screen());  // the terminal is given back before the farewell
}

TEST(Program, StartUpResetsTheProgramWideState) {
  TempDir home;
  Program.MessageHistory.fill(7);
  Program.EliteMode = 1;
  Program.ListSelected = 3;
  Program.LastSearchText = "modem";
  HeadlessRun run(home.path());
  Answer_first_run(run, home.path());
  run.keys().call([] {
    for (int32_t entry : Program.MessageHistory) EXPECT_EQ(entry, -1);
    EXPECT_EQ(Program.EliteMode, 0);
    EXPECT_EQ(Program.ListSelected, 0);
    EXPECT_TRUE(Program.LastSearchText.empty());
    EXPECT_EQ(Program.ScreensaverDelayTicks, 3 * 1092);
    EXPECT_EQ(Program.QuitRequested, 0);
  });
  run.keys().type("q");
  EXPECT_EQ(run.start(), 0);
}

// A program directory that start-up cannot change back to (here a relative
// one, left behind by the working-directory checks) is reported, and the
// program carries on to the packet manager.
TEST(Program, MissingProgramDirectoryStillReachesThePacketManager) {
  TempDir home;
  {
    HeadlessRun first(home.path());
    Answer_first_run(first, home.path());
    first.keys().type("q");
    first.start();
  }
  std::string bytes = Read_file(home.file("zantrel.cnf"));
  ConfigRecord record;
  std::memcpy(&record, bytes.data(), sizeof record);
  fs::create_directory(home.file("prog"));
  record.ProgramDir = "prog";
  Write_file(home.file("zantrel.cnf"), std::string(reinterpret_cast<const char*>(&record), sizeof record));

  HeadlessRun run(home.path());
  run.keys().type("x");  // the key the notice waits for
  run.keys().snap("manager");
  run.start();  // ends in the packet manager, before shutdown
  EXPECT_NE(run.console().find("Error: Program directory was not found. Executing anyway...\n"), std::string::npos);
  EXPECT_TRUE(run.snapshot("manager").CursorVisible == false);
  EXPECT_NE(Screen_text(run.snapshot("manager")).find("Zantrel 1.16"), std::string::npos);
}

namespace {

// Names as a settings file or a shell may hold them, and how a line on the
// terminal shows them.
struct OutsideName {
  const char* what;
  std::string bytes;
  std::string shown;
};

const OutsideName OutsideNames[] = {
    {"title change", "\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},
    {"carriage return", "one\rtwo", "one\\x0dtwo"},
    {"line feed and tab", "one\ntwo\tthree", "one\\x0atwo\\x09three"},
    {"delete", "del\x7f", "del\\x7f"},
    {"UTF-8 name", "Gr\xc3\xa4ns \xe2\x82\xac", "Gr\xc3\xa4ns \xe2\x82\xac"},
    {"code page name", "\x84\x94\x86", "\\x84\\x94\\x86"},
    {"C1 control in UTF-8", "csi\xc2\x9b", "csi\\xc2\\x9b"},
};

}  // namespace

// A path from zantrel.cnf that the program cannot make.
TEST(Program, ARunTimeErrorShowsControlBytesOfAPathEscaped) {
  for (const OutsideName& name : OutsideNames) {
    SCOPED_TRACE(name.what);
    TempDir home;
    const std::string temp = home.file("missing/") + name.bytes;
    Prepare_home(home.path(), [&] { Config.TempDir = temp; });
    ChildEnd end = Run_in_child(home.path(), [](HeadlessRun&) {});
    EXPECT_EQ(end.ExitCode, 1);
    EXPECT_EQ(end.Errors, "zantrel: create directory " + home.file("missing/") + name.shown +
                              ": No such file or directory\n");
  }
}

// What the user passes to the program comes back in its lines the same way.
TEST(Program, ArgumentsAndTerminalNamesAreShownEscaped) {
  for (const OutsideName& name : OutsideNames) {
    SCOPED_TRACE(name.what);
    TempDir home;
    EXPECT_EQ(Output_of({"env", "ZANTREL_HOME=" + home.path(), ZANTREL_BINARY, name.bytes}),
              "zantrel: unknown argument " + name.shown +
                  "\nUsage: zantrel [--help | --version | --call [ID]]\n"
                  "An offline reader for QWK mail packets. It keeps zantrel.cnf and its mail in\n"
                  "$ZANTREL_HOME when that is set; else in the current directory when it holds\n"
                  "zantrel.cnf; else in $XDG_DATA_HOME/zantrel (~/.local/share/zantrel).\n"
                  "\n"
                  "  --call [ID]  call every BBS of connections.ini (or only ID) without the\n"
                  "               screen, as from cron: send the reply packets, fetch and store\n"
                  "               the new packets, print a line per BBS; errors go to standard\n"
                  "               error. Asks nothing. Exits 0 when every BBS was reached.\n");
    EXPECT_EQ(Output_of({"env", "ZANTREL_HOME=" + home.path(), "TERM=" + name.bytes, ZANTREL_BINARY}),
              "zantrel: unknown terminal type " + name.shown + "\n");
  }
}

// Files written for keeps go first to hidden ".NAME.new" files; the ones a
// kill left behind are gone at the next start, and nothing else is.
TEST(Program, StartUpRemovesWhatAKillLeftHalfWritten) {
  TempDir home, elsewhere;
  Prepare_home(home.path());
  const char* left[] = {
      ".zantrel.cnf.new", ".packinfo.dat.new", ".MYBBS.inf.new", "PACKET/.MYBBS.000.new",
      "PACKET/BOOKMARK/.MYBBS.000.new", "REPLY/.MYBBS.rpl.new", "REPLY/backup/.MYBBS.rpl.new",
      "REPWORK/.0.txt.new", "TEMP/.messages.dat.new", "upload/.MYBBS.rep.new", "upload/.mybbs.REP.new",
  };
  const char* kept[] = {
      ".bashrc.new",          // the home may be the user's own directory
      "upload/.notes.txt.new",  // the terminal program's, not ours
      "REPWORK/.copying", "REPWORK/.editing", "PACKET/.new", "TEMP/MYBBS.new", "PACKET/.MYBBS.000.old",
  };
  for (const char* name : left) Write_file(home.file(name), "half");
  for (const char* name : kept) Write_file(home.file(name), "mine");
  fs::create_directories(home.file("REPWORK/.packing.new"));
  Write_file(elsewhere.file("target"), "mine");
  fs::create_symlink(elsewhere.file("target"), home.file("PACKET/.LINK.000.new"));

  HeadlessRun run(home.path());
  run.keys().type("q");
  EXPECT_EQ(run.start(), 0);

  for (const char* name : left) EXPECT_FALSE(fs::exists(fs::symlink_status(home.file(name)))) << name;
  for (const char* name : kept) EXPECT_EQ(Read_file(home.file(name)), "mine") << name;
  EXPECT_TRUE(fs::is_directory(home.file("REPWORK/.packing.new")));
  EXPECT_TRUE(fs::is_symlink(home.file("PACKET/.LINK.000.new")));
  EXPECT_EQ(Read_file(elsewhere.file("target")), "mine");
}

// The first run names its home and the directories it was given on the
// console; a name's control bytes are shown, not sent to the terminal.
TEST(Program, TheFirstRunShowsControlBytesOfANameEscaped) {
  const struct {
    const char* what;
    std::string bytes;
    std::string shown;  // as the terminal shows it
  } cases[] = {
      {"title change", "\x1b]2;owned\x07", "\\x1b]2;owned\\x07"},
      {"carriage return and backspace", "one\rtwo\b", "one\\x0dtwo\\x08"},
      {"delete", "del\x7f", "del\\x7f"},
      {"UTF-8 name", "Gr\xc3\xa4ns", "Gr\xc3\xa4ns"},
      {"code page name", "\x84\x94", "\\x84\\x94"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir top;
    const std::string home = top.file(c.bytes);
    fs::create_directories(home);
    EnvSetting typed("ZANTREL_TEST_DIR", c.bytes.c_str());
    HeadlessRun run(home);
    run.keys().type("$ZANTREL_TEST_DIR<Enter>");
    run.start();  // ends at the question asked again
    const std::string console = Cp437_to_utf8(run.console());
    EXPECT_NE(console.find("Zantrel keeps its settings and mail in " + top.path() + "/" + c.shown + "."),
              std::string::npos) << console;
    EXPECT_NE(console.find("Directory not found: " + c.shown + " (give the whole path"), std::string::npos) << console;
  }
}
