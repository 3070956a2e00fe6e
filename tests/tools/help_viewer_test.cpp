// The help viewer and the help file: topics found by their number line,
// scrolling in the help window, the screen given back whole, and the
// shipped zt.hlp holding every topic the program opens.
#include <gtest/gtest.h>

#include <set>

#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/video.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "tools/help_viewer.h"

namespace {

const std::string ShippedHelp = std::string(ZANTREL_TEST_DIR) + "/../data/zt.hlp";

std::string Numbered(int count, const std::string& prefix) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

PacketBuilder One_message() {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ALICE", .To = "BOB", .Subject = "Lunch", .Text = "Message text"});
  return p;
}

// The help file of the tests: topic 7 of 10 lines, 8 of 40, 9 at the end
// of the file without "---"; topic 5 has its number line last.
std::string Test_help_file() {
  return "Zantrel help\n7\n" + Numbered(10, "Seven ") + "---\n8\n" + Numbered(40, "Eight ") + "---\n"
         "70\nnot topic 7\n---\n9\r\n" + Numbered(3, "Nine ") + "5";
}

}  // namespace

TEST(HelpFile, EveryTopicTheProgramOpensIsThere) {
  const int topics[] = {0, 1, 10, 11, 12, 20, 30, 40, 41, 42, 43, 50, 51, 52, 60, 61, 62};
  for (int topic : topics) {
    HelpText help = Load_help(topic, ShippedHelp);
    EXPECT_GT(help.LineCount, 5) << "topic " << topic;
  }
}

TEST(HelpFile, LinesFitTheWindowAndNameNoDosPaths) {
  std::optional<std::string> file = Read_whole_file(ShippedHelp);
  ASSERT_TRUE(file);
  std::size_t at = 0;
  int number = 0;
  while (at < file->size()) {
    std::size_t end = file->find('\n', at);
    if (end == std::string::npos) end = file->size();
    std::string line = file->substr(at, end - at);
    at = end + 1;
    ++number;
    EXPECT_LE(line.size(), 72u) << "line " << number;
    EXPECT_EQ(line.find('\r'), std::string::npos) << "line " << number;
    EXPECT_EQ(line.find('\\'), std::string::npos) << "line " << number << ": " << line;
    EXPECT_EQ(line.find("C:"), std::string::npos) << "line " << number << ": " << line;
  }
}

TEST(HelpFile, TopicsEndAtDashesOrAtTheEndOfTheFile) {
  TempDir dir;
  Write_file(dir.file("zt.hlp"), Test_help_file());
  struct Case {
    int topic;
    int lines;
    const char* first;
  };
  const Case cases[] = {{7, 10, "Seven 1"}, {8, 40, "Eight 1"}, {9, 4, "Nine 1"}, {5, 0, ""}, {6, 0, ""}};
  for (const Case& c : cases) {
    HelpText help = Load_help(c.topic, dir.file("zt.hlp"));
    EXPECT_EQ(help.LineCount, c.lines) << "topic " << c.topic;
    if (c.lines > 0) {
      EXPECT_EQ(help.Block.substr(0, help.Block.find('\xE3')), c.first) << "topic " << c.topic;
    }
  }
  EXPECT_EQ(Load_help(7, dir.file("missing.hlp")).LineCount, 0);
}

// The help file the screens below open: the reader's topic of 10 lines,
// the command line's of 40, the search field's at the end without "---".
std::string Screen_help_file() {
  return "20\n" + Numbered(10, "Reader ") + "---\n30\n" + Numbered(40, "Command ") + "---\n62\n" +
         Numbered(2, "Search ");
}

std::vector<std::string> Rows(const VideoMemory& s, int from, int to) {
  std::vector<std::string> rows;
  for (int row = from; row <= to; ++row) rows.push_back(Screen_row(s, row));
  return rows;
}

// A help row as the window shows it: the frame, the text in 72 columns
// from column 5, the frame.
std::string Window_row(const std::string& text) {
  return "\u2502" + text + std::string(72 - text.size(), ' ') + "\u2502";
}

// Columns 4 to 77 of a row: the help window with its frame.
std::string Help_row(const VideoMemory& s, int row) {
  std::string bytes;
  for (int column = 4; column <= 77; ++column) bytes += Cp437_byte(s.at(column, row).Char);
  return Cp437_to_utf8(bytes);
}

TEST(HelpViewer, ShortTopicShowsItsLinesAndDoesNotMove) {
  ReaderRun run(One_message());
  Write_file(run.home() + "/zt.hlp", Screen_help_file());
  run.keys().snap("reader");
  run.keys().type("<F1>");
  run.keys().snap("help");
  run.keys().type("<Down><End><PgDn> <Enter>");
  run.keys().snap("after keys");
  run.keys().type("<Esc>");
  run.keys().snap("back");
  run.start();
  const VideoMemory& help = run.snapshot("help");
  for (int i = 1; i <= 10; ++i) EXPECT_EQ(Help_row(help, 3 + i), Window_row("Reader " + std::to_string(i)));
  for (int row = 14; row <= 22; ++row) EXPECT_EQ(Help_row(help, row), Window_row("")) << row;
  EXPECT_EQ(help.at(5, 4).Attr, Config.WindowFg + 16 * Config.WindowBg);
  EXPECT_EQ(Screen_text(run.snapshot("after keys")), Screen_text(help));
  EXPECT_EQ(Screen_text(run.snapshot("back")), Screen_text(run.snapshot("reader")));
  EXPECT_EQ(Screen_attributes(run.snapshot("back")), Screen_attributes(run.snapshot("reader")));
}

TEST(HelpViewer, LongTopicScrollsToItsLastLinesAndBack) {
  ReaderRun run(One_message());
  Write_file(run.home() + "/zt.hlp", Screen_help_file());
  run.keys().type("<Tab><F1>");
  run.keys().snap("top");
  run.keys().type("<End>");
  run.keys().snap("end");
  run.keys().type("<PgUp>");
  run.keys().snap("page up");
  run.keys().type("<Home><Down><Down>");
  run.keys().snap("two down");
  run.keys().type("<PgDn>");
  run.keys().snap("page down");
  run.start();
  auto first_line = [&](const char* name) { return Help_row(run.snapshot(name), 4); };
  EXPECT_EQ(first_line("top"), Window_row("Command 1"));
  EXPECT_EQ(Help_row(run.snapshot("top"), 22), Window_row("Command 19"));
  const VideoMemory& end = run.snapshot("end");
  for (int i = 0; i < 18; ++i) EXPECT_EQ(Help_row(end, 4 + i), Window_row("Command " + std::to_string(23 + i)));
  EXPECT_EQ(Help_row(end, 22), Window_row(""));
  EXPECT_EQ(first_line("page up"), Window_row("Command 5"));
  EXPECT_EQ(first_line("two down"), Window_row("Command 3"));
  EXPECT_EQ(first_line("page down"), Window_row("Command 21"));
}

// Help from inside the command line's field: afterwards the field goes on
// with its text and colour, and the reader's screen is whole.
TEST(HelpViewer, FromATextFieldEverythingStaysAsItWas) {
  ReaderRun run(One_message());
  Write_file(run.home() + "/zt.hlp", Screen_help_file());
  run.keys().type("<Tab>echo ab");
  run.keys().snap("field");
  run.keys().type("<F1>");
  run.keys().snap("help");
  run.keys().type("<Esc>");
  run.keys().snap("after help");
  run.keys().type("cd<Enter>");
  run.keys().snap("done");
  run.start();
  EXPECT_EQ(Help_row(run.snapshot("help"), 4), Window_row("Command 1"));
  const VideoMemory& field = run.snapshot("field");
  const VideoMemory& after = run.snapshot("after help");
  EXPECT_EQ(Screen_text(after), Screen_text(field));
  EXPECT_EQ(Screen_attributes(after), Screen_attributes(field));
  EXPECT_EQ(after.CursorColumn, field.CursorColumn);
  EXPECT_TRUE(after.CursorVisible);
  const VideoMemory& done = run.snapshot("done");
  EXPECT_EQ(Screen_row(done, 25), "abcd");
  EXPECT_EQ(Screen_row(done, 5), "Message text");
  EXPECT_EQ(done.at(10, 10).Attr, Config.MessageFg + 16 * Config.MessageBg);
}

// F1 in every screen that names a topic opens that topic of the shipped file.
TEST(HelpViewer, EveryScreensF1OpensItsTopic) {
  struct Case {
    const char* keys;
    const char* first_words;  // the start of the topic's first line
  };
  const Case cases[] = {
      {"<F1>", "READER"},
      {"<Tab><F1>", "COMMAND LINE AND MACROS"},
      {"z<F1>", "TEXT SEARCH"},
      {"i<F1>", "FILTERS"},
      {"i<Ins><F1>", "FILTERS"},
      {"<Tab>help<Enter>", "COMMAND LINE AND MACROS"},
      {"<F3>", "Z A N T R E L   H E L P"},
      {"<F4>", "Z A N T R E L   H E L P"},
      {"<Esc><F1>", "MENU: READER"},
      {"<A-2><F1>", "MENU: MESSAGE"},
      {"<A-3><F1>", "MENU: FUNCTIONS"},
      {"<A-4><F1>", "MENU: SETUP"},
      {"<A-4>m<F1>", "Z A N T R E L   H E L P"},
      {"<A-4>P<F1>", "Z A N T R E L   H E L P"},
      {"<A-4>P<Enter><F1>", "Z A N T R E L   H E L P"},
      {"<A-4>a<F1>", "PACKET SETTINGS"},
      {"<A-4>i<F1>", "MISCELLANEOUS SETTINGS"},
      {"<A-4>r<F1>", "STRINGS"},
      {"<A-4>F<F1>", "COMMAND LINE AND MACROS"},
      {"<A-4>C<F1>", "COMMAND LINE AND MACROS"},
      {"<A-4>o<F1>", "COLOR SETUP"},
      {"<A-4>o<Enter><F1>", "COLOR SETUP"},
  };
  for (const Case& c : cases) {
    ReaderRun run(One_message());
    Config.FunctionKeyMacros[2] = "help";
    Config.FunctionKeyMacros[3] = "?";
    run.keys().type(c.keys);
    run.keys().snap("help");
    run.start();
    std::string row = Screen_row(run.snapshot("help"), 4);
    EXPECT_NE(row.find(c.first_words), std::string::npos) << c.keys << ": " << row;
  }
}

// Before the full screen exists: F1 in the first start's questions shows
// topic 1 on the full screen and gives the console back.
TEST(HelpViewer, FirstStartQuestionsOpenTheirTopic) {
  TempDir home;
  HeadlessRun run(home.path());
  run.keys().type("<F1>");
  run.keys().snap("help");
  run.keys().type("<Esc>");
  run.keys().snap("console again");
  run.start();
  const Snapshot* help = run.keys().snapshot("help");
  ASSERT_NE(help, nullptr);
  EXPECT_TRUE(help->FullScreen);
  EXPECT_NE(Screen_row(help->Screen, 4).find("FIRST START OF ZANTREL"), std::string::npos);
  const Snapshot* after = run.keys().snapshot("console again");
  ASSERT_NE(after, nullptr);
  EXPECT_FALSE(after->FullScreen);
}

TEST(HelpViewer, PacketManagerOpensItsTopic) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder p = One_message();
  ASSERT_TRUE(Archive_packet(p, home.file("PACKET/TESTBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().type("<F1>");
  run.keys().snap("help");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("help"), 4).find("PACKET MANAGER"), std::string::npos);
}
