// Command lines typed after Tab, run in the reader on the headless backend.
#include <gtest/gtest.h>

#include <cstdlib>

#include "reader/reader_state.h"
#include "reader/reader_words.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

PacketBuilder Ten_messages() {
  PacketBuilder p;
  p.conference(0, "Main").conference(2, "Threads").conference(3, "Other");
  for (int i = 1; i <= 4; ++i) p.message({.Conference = 0, .Subject = "Main " + std::to_string(i)});
  p.message({.Conference = 2, .Subject = "Origin", .Number = "100"});
  p.message({.Conference = 2, .Subject = "Follower 1", .Number = "101", .Reference = "100"});
  p.message({.Conference = 2, .Subject = "Other", .Number = "102", .Reference = "7"});
  p.message({.Conference = 2, .Subject = "Follower 2", .Number = "103", .Reference = "100"});
  p.message({.Conference = 2, .Subject = "Follower 3", .Number = "104", .Reference = "100"});
  p.message({.Conference = 3, .Subject = "Elsewhere", .Number = "105", .Reference = "100"});
  return p;
}

// Types a command line into the Tab dialog and notes the message shown
// and the status row afterwards.
struct Commands {
  ReaderRun& run;
  std::vector<int32_t> shown;
  std::vector<std::string> status;
  void type(const std::string& line) {
    run.keys().type("<Tab>" + line + "<Enter>");
    run.keys().call([this] {
      shown.push_back(Reader.CurrentMessage);
      status.push_back(Screen_row(Current_backend_screen(), 25));
    });
  }
  static const VideoMemory& Current_backend_screen() { return static_cast<HeadlessBackend&>(Current_backend()).shown(); }
};

}  // namespace

TEST(CommandInterpreter, Jumps) {
  ReaderRun run(Ten_messages());
  Commands c{run, {}, {}};
  const std::pair<const char*, int32_t> lines[] = {
      {"J 5", 4}, {"j 0", 0}, {"j 99999", 9}, {"j 3", 2}, {"j -5", 9},
      {"j 2", 1}, {"j x", 1}, {"j -1", 1},    {"j 5;", 1},
  };
  for (const auto& [line, expected] : lines) c.type(line);
  run.start();
  ASSERT_EQ(c.shown.size(), std::size(lines));
  for (std::size_t i = 0; i < std::size(lines); ++i) EXPECT_EQ(c.shown[i], lines[i].second) << lines[i].first;
}

TEST(CommandInterpreter, FollowersAndTheReferencedMessage) {
  ReaderRun run(Ten_messages());
  Commands c{run, {}, {}};
  c.type("j 5");  // #100
  c.type("f");    // right after opening: the first follower
  c.type("j 5");
  c.type("fn");
  c.type("f");
  c.type("f");
  c.type("f");
  c.type("org");  // from follower 3 back to #100
  c.type("j 7");
  c.type("org");  // refers to #7, not in this packet
  run.start();
  const int32_t expected[] = {4, 5, 4, 5, 7, 8, 8, 4, 6, 6};
  ASSERT_EQ(c.shown.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(c.shown[i], expected[i]) << i;
  EXPECT_EQ(c.status[6], "No followers found. (#100)");
  EXPECT_EQ(c.status[9], "Original message not found in this packet.");
}

// ViSiON/3 right-justifies its numbers; the thread commands read them as
// the header shows them.
TEST(CommandInterpreter, RightJustifiedNumbersMakeThreadsToo) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Origin", .Number = "    100", .Reference = "       0"});
  p.message({.Subject = "Other", .Number = "    101", .Reference = "       7"});
  p.message({.Subject = "Follower", .Number = "    102", .Reference = "     100"});
  ReaderRun run(p);
  Commands c{run, {}, {}};
  run.keys().snap("origin");
  c.type("fn");
  run.keys().snap("follower");
  c.type("org");
  run.start();
  const int32_t expected[] = {2, 0};
  ASSERT_EQ(c.shown.size(), std::size(expected));
  for (std::size_t i = 0; i < std::size(expected); ++i) EXPECT_EQ(c.shown[i], expected[i]) << i;
  EXPECT_EQ(Screen_row(run.snapshot("origin"), 2), " (0) Main  #100   02.01.99  12:00   (-)  (unread)");
  EXPECT_EQ(Screen_row(run.snapshot("follower"), 2), " (0) Main  #102   02.01.99  12:00   (100)  (unread)");
}

TEST(CommandInterpreter, MessageStack) {
  PacketBuilder p;
  p.conference(0, "Main");
  for (int i = 1; i <= 20; ++i) p.message({.Subject = "S" + std::to_string(i)});
  ReaderRun run(p);
  Commands c{run, {}, {}};
  c.type("pop");
  c.type("j 20");
  c.type("push");
  c.type("j 1");
  c.type("pop");
  for (int i = 1; i <= 17; ++i) {
    c.type("j " + std::to_string(i));
    c.type("push");
  }
  c.type("j 1");
  c.type("pop");
  run.start();
  EXPECT_EQ(c.status[0], "Stack empty.");
  EXPECT_EQ(c.status[2], "Message number pushed to stack.");
  EXPECT_EQ(c.shown[4], 19);  // back to the last message
  // Seventeen pushes keep the first fifteen, and the 17th in slot 15.
  EXPECT_EQ(c.shown.back(), 16);
  for (int slot = 0; slot < 15; ++slot) EXPECT_EQ(Interpreter.MessageStack[slot], slot + 1) << slot;
  EXPECT_EQ(Interpreter.MessageStack[15], 0);  // popped
}

TEST(CommandInterpreter, StatusCommandsAndToggles) {
  ReaderRun run(Ten_messages());
  Commands c{run, {}, {}};
  c.type("echo hello world");
  c.type("skipread");
  c.type("msgwritten");
  c.type("msgwritten 70000");
  c.type("sig my.sig");
  c.type("xyzzy 1 2");
  c.type("elite");
  c.type("mark");
  c.type("scrmode 4");
  c.type("s_case;s_word;s_loc");
  c.type("as");
  run.start();
  EXPECT_EQ(c.status[0], "hello world");
  EXPECT_EQ(c.status[1], "Skip read messages: on");
  EXPECT_EQ(c.status[2], "No amount given.");
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 70000 & 0xFFFF);
  EXPECT_EQ(c.status[4], "Sigfile set to my.sig");
  EXPECT_EQ(BbsRecord.BbsSigFile.str(), "my.sig");
  EXPECT_EQ(Program.CurrentSigFile.str(), "my.sig");
  EXPECT_EQ(c.status[5], "Unknown command (xyzzy 1 2)");
  EXPECT_EQ(c.status[6], "Elite mode ON.");
  EXPECT_EQ(MessageFlags[0] & FlagMarked, FlagMarked);
  EXPECT_EQ(c.status[8], "Invalid screen mode.");
  EXPECT_EQ(Config.SearchCaseSensitive, 1);
  EXPECT_EQ(Config.SearchWholeWords, 1);
  EXPECT_EQ(Config.SearchLocate, 0);
  EXPECT_EQ(Reader.AutoscrollOn, 1);
}

TEST(CommandInterpreter, ScreenModes) {
  ReaderRun run(Ten_messages());
  Commands c{run, {}, {}};
  c.type("scrmode 2");
  run.keys().snap("50 rows");
  c.type("scrmode");
  run.keys().snap("25 rows");
  run.start();
  EXPECT_EQ(run.snapshot("50 rows").Rows, 50);
  EXPECT_EQ(Config.TextRows, 20);
  EXPECT_EQ(Config.ReaderScreenMode, 0);
  EXPECT_EQ(run.snapshot("25 rows").Rows, 25);
  EXPECT_EQ(Screen_row(run.snapshot("50 rows"), 4), " Subject: Main 1");
}

TEST(CommandInterpreter, MacroLinesSplitAtSemicolons) {
  ReaderRun run(Ten_messages());
  Commands c{run, {}, {}};
  c.type("push;j 5");
  c.type("pop");
  c.type(";;");
  c.type("j 1");
  run.keys().type("<Tab>l;j 5<Enter>");  // the list opens, and after it the jump runs
  run.keys().snap("list");
  run.keys().type("<Esc>");
  run.keys().call([&c] { c.shown.push_back(Reader.CurrentMessage); });
  run.start();
  EXPECT_EQ(c.shown[0], 4);
  EXPECT_EQ(c.shown[1], 0);  // the push of the macro came first
  EXPECT_EQ(c.status[2], "");
  EXPECT_NE(Screen_row(run.snapshot("list"), 6).find(" Message list "), std::string::npos);
  EXPECT_EQ(c.shown[4], 4);
}

// exec runs its words, joined by single blanks, through the interpreter in
// ProgramDir, with the terminal handed over.
TEST(CommandInterpreter, ExecRunsThroughTheCommandInterpreter) {
  ReaderRun run(Ten_messages());
  std::string interpreter = run.home() + "/interpreter";
  Write_file(interpreter, "#!/bin/sh\nprintf '%s|' \"$@\" > \"$PWD/ran\"\n");
  ASSERT_EQ(::chmod(interpreter.c_str(), 0755), 0);
  EnvSetting comspec("COMSPEC", interpreter.c_str());
  Commands c{run, {}, {}};
  c.type("exec");
  c.type("exec  dir   /w");
  run.start();
  EXPECT_EQ(Read_file(run.home() + "/ran"), "-c|dir /w|");
  EXPECT_EQ(run.keys().suspends(), 1);  // the empty exec ran nothing
}

// A notice takes one key; a key typed right after it goes with it, as the
// second half of an extended key did on the PC.
TEST(CommandInterpreter, NoticeTakesItsKeyAndTheOneTypedAfter) {
  ReaderRun run(Ten_messages());
  run.keys().type("<Tab>j 3<Enter>");
  run.keys().type("<Tab>p<Enter>");
  run.keys().snap("notice");
  run.keys().type("x-", /*ahead=*/true);
  run.keys().call([] { EXPECT_EQ(Reader.CurrentMessage, 2); });
  run.keys().type("-");
  run.keys().call([] { EXPECT_EQ(Reader.CurrentMessage, 1); });
  run.start();
  EXPECT_NE(Screen_text(run.snapshot("notice")).find("No more personal messages found."), std::string::npos);
}

// A subsystem hands in its words as a table; handing it in twice keeps one
// copy, and its words run after those of the tables before it.
namespace {
int TableCalls = 0;
std::string TableLine;
const CommandWord TestWords[] = {
    {"tabletest", [](const std::string& line, const std::string&) {
       ++TableCalls;
       TableLine = line;
     }},
};
}  // namespace

TEST(CommandInterpreter, SubsystemTablesAddTheirWords) {
  ReaderRun run(Ten_messages());
  Add_command_words(TestWords);
  Add_command_words(TestWords);
  Commands c{run, {}, {}};
  c.type("TableTest one two");
  c.type("j 3");
  run.start();
  EXPECT_EQ(TableCalls, 1);
  EXPECT_EQ(TableLine, "TableTest one two");
  EXPECT_EQ(c.status[0].find("Unknown command"), std::string::npos);
  EXPECT_EQ(c.shown[1], 2);
}
