// The message list on the headless backend: the lines it shows, where the
// highlight goes, and the message that becomes current.
#include <gtest/gtest.h>

#include "reader/reader_state.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

// conference number -> message count, messages numbered from 1 in each.
PacketBuilder Conferences(std::initializer_list<std::pair<int, int>> sizes) {
  PacketBuilder p;
  for (const auto& [number, count] : sizes) p.conference(number, "Conf " + std::to_string(number));
  for (const auto& [number, count] : sizes)
    for (int k = 1; k <= count; ++k)
      p.message({.Conference = static_cast<uint16_t>(number), .From = "FROM " + std::to_string(k),
                 .Subject = "Subject " + std::to_string(k)});
  return p;
}

// The list's line on screen row `row`, without the frame.
std::string List_line(const VideoMemory& screen, int row) { return Screen_row(screen, row).substr(4); }

bool Highlighted(const VideoMemory& screen, int row) { return (screen.at(3, row).Attr & 0x0F) == Config.WindowHighlight; }

// The screen rows of the list (7..21) that show the highlight.
std::vector<int> Highlight_rows(const VideoMemory& screen) {
  std::vector<int> rows;
  for (int row = 7; row <= 21; ++row)
    if (Highlighted(screen, row)) rows.push_back(row);
  return rows;
}

}  // namespace

// Five messages fill five lines; the page never scrolls.
TEST(MessageList, FewerMessagesThanLines) {
  ReaderRun run(Conferences({{0, 5}}));
  Reader.CurrentMessage = 2;
  run.keys().type("l");
  run.keys().snap("open");
  run.keys().type("<End>");
  run.keys().snap("end");
  run.keys().type("<Enter>");
  run.start();
  const VideoMemory& open = run.snapshot("open");
  EXPECT_NE(Screen_row(open, 6).find(" Message list "), std::string::npos);
  for (int k = 0; k < 5; ++k)
    EXPECT_EQ(List_line(open, 7 + k).substr(0, 20), "#" + std::to_string(k + 1) + " (0 Conf 0)       ") << k;
  for (int row = 12; row <= 21; ++row) EXPECT_EQ(Screen_row(open, row), "│" + std::string(78, ' ') + "│") << row;
  EXPECT_EQ(Highlight_rows(open), std::vector<int>{9});
  EXPECT_EQ(List_line(run.snapshot("end"), 7).substr(0, 3), "#1 ");
  EXPECT_EQ(Highlight_rows(run.snapshot("end")), std::vector<int>{11});
  EXPECT_EQ(Reader.CurrentMessage, 4);
  EXPECT_EQ(MessageFlags[2] & FlagRead, FlagRead);  // left for the chosen one
}

// Alt-L lists one conference: the highlight stays on its three messages,
// while the page shows its neighbours around them.
TEST(MessageList, ConferenceModeKeepsTheHighlightInTheConference) {
  ReaderRun run(Conferences({{1, 200}, {2, 3}, {3, 200}}));
  Reader.CurrentMessage = 201;
  const std::pair<const char*, int32_t> steps[] = {
      {"<Up><Up><Up>", 200}, {"<End>", 202}, {"<Down><PgDn>", 202}, {"<Home>", 200},
      {"<PgUp>", 200},       {"+", 202},     {"-", 200},            {"<End><PgUp>", 200},
  };
  run.keys().type("<A-l>");
  run.keys().snap("open");
  run.keys().type("<Esc>");
  for (const auto& [keys, expected] : steps) {
    run.keys().type(std::string("<A-l>") + keys + "<Enter>");
    run.keys().call([&, expected = expected, keys = keys] { EXPECT_EQ(Reader.CurrentMessage, expected) << keys; });
  }
  run.start();
  const VideoMemory& open = run.snapshot("open");
  EXPECT_NE(Screen_row(open, 6).find(" Message list (Conf 2) "), std::string::npos);
  EXPECT_EQ(List_line(open, 7).substr(0, 12), "#202 (2 Conf");
  EXPECT_EQ(List_line(open, 9).substr(0, 12), "#204 (3 Conf");  // the next conference below
}

// + and - jump between conferences; past the last one + goes to the last
// message on the bottom line, before the first one - goes to message 0.
TEST(MessageList, PlusAndMinusStepThroughConferences) {
  ReaderRun run(Conferences({{1, 20}, {2, 20}, {3, 20}}));
  struct Step {
    const char* Keys;
    int32_t Expected;
    int Row;  // the highlight's screen row
  };
  const Step steps[] = {
      {"-", 0, 7}, {"+", 20, 7}, {"-", 19, 7}, {"++", 40, 7}, {"+", 59, 21}, {"<Home>-", 0, 7},
  };
  for (const Step& step : steps) {
    run.keys().type(std::string("l") + step.Keys);
    run.keys().call([&run, step] {
      EXPECT_EQ(Highlight_rows(run.screen()), std::vector<int>{step.Row}) << step.Keys;
    });
    run.keys().type("<Enter>");
    run.keys().call([step] { EXPECT_EQ(Reader.CurrentMessage, step.Expected) << step.Keys; });
  }
  run.start();
}

// The status column: "!" for marked (over read), the sun for read, "R" for
// replied; with it the fields are a character or two shorter.
TEST(MessageList, StatusColumnAndStyles) {
  PacketBuilder p;
  p.conference(5, "Five").conference(123, "Hundreds");
  p.message({.Conference = 5, .From = "A LONG NAME OF A WRITER", .To = "ANOTHER LONG NAME HERE",
             .Subject = "A subject of twenty-five!", .Number = "12"});
  p.message({.Conference = 5, .Subject = "Second", .Number = "13"});
  p.message({.Conference = 123, .Subject = "Third", .Number = "1234567"});
  struct Case {
    uint8_t Status, Style;
    int Row;
    const char* Line;
  };
  const Case cases[] = {
      {0, 1, 7, "#12 (5 Five)          A LONG NAME OF A WRITER => ANO S: A subject of twenty- "},
      {1, 1, 7, "#12 (5 Five)          A LONG NAME OF A WRITER => AN S: A subject of twenty ! "},
      {1, 1, 8, "#13 (5 Five)          SYSOP => ALL                  S: Second              \x0F" "R"},
      {0, 2, 7, "(5 #12)     A LONG NAME OF A WRITER => ANOTHER  S: A subject of twenty-five! "},
      // The first field is cut to its place, so the names keep theirs.
      {0, 2, 9, "(123#12345) SYSOP => ALL                        S: Third"},
      {1, 2, 9, "(123#12345) SYSOP => ALL                      S: Third"},
  };
  for (const Case& c : cases) {
    ReaderRun run(p);
    MessageFlags[0] = FlagRead | FlagMarked;
    MessageFlags[1] = FlagRead | FlagReplied;
    Config.ListShowBookmark = c.Status;
    run.keys().type(c.Style == 2 ? "l2" : "l");
    run.keys().snap("list");
    run.start();
    std::string line;
    for (int column = 3; column <= 79; ++column) line += Cp437_byte(run.snapshot("list").at(column, c.Row).Char);
    std::string expected = c.Line;
    expected.resize(77, ' ');
    EXPECT_EQ(line, expected) << int{c.Status} << " " << int{c.Style} << " " << c.Row;
    EXPECT_EQ(Config.MessageListLayout, c.Style);
  }
}

// A conference the table does not name, one named with nothing, and one
// numbered above 5000 all show as "Unknown".
TEST(MessageList, ConferencesWithoutANameShowAsUnknown) {
  PacketBuilder p;
  p.conference(0, "Main").conference(3, "").conference(9, "Nine");
  p.message({.Conference = 0}).message({.Conference = 3}).message({.Conference = 7});
  std::string messages = p.messages_dat();
  messages[128 + 123] = static_cast<char>(6000 & 0xFF);  // the first message claims conference 6000
  messages[128 + 124] = static_cast<char>(6000 >> 8);
  p.raw_file("messages.dat", messages);
  ReaderRun run(p);
  run.keys().type("l");
  run.keys().snap("list");
  run.start();
  EXPECT_EQ(List_line(run.snapshot("list"), 7).substr(0, 20), "#1 (6000 Unknown)   ");
  EXPECT_EQ(List_line(run.snapshot("list"), 8).substr(0, 20), "#2 (3 Unknown)      ");
  EXPECT_EQ(List_line(run.snapshot("list"), 9).substr(0, 20), "#3 (7 Unknown)      ");
}
