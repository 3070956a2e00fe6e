// The conference lists on the headless backend: which conferences each
// list shows, on which lines, with which highlight, what it returns; and
// the reader's key a end to end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless_backend.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "reader/area_selection.h"
#include "reader/reader_state.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

constexpr int Left = 10;
constexpr int Top = 6;
constexpr uint8_t Bg = 1, Fg = 7, Highlight = 14;

// The CP437 bytes of columns from..to of a row.
std::string Cells(const VideoMemory& s, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += Cp437_byte(s.at(column, row).Char);
  return text;
}

// What a page line shows from "#" to the end of the count's two blanks.
std::string Line(const VideoMemory& s, int k) { return Cells(s, Top + k, Left + 3, Left + 58); }

// The name one blank after the numbers, which take 3 digits or as many as
// the list's longest needs.
std::string Expected_line(const std::string& number, const std::string& name, const std::string& count,
                          std::size_t digits = 3) {
  std::string line = number;
  line.resize(digits + 2, ' ');
  line += name;
  line.resize(5 + 40 + 4, ' ');
  line += count + "  ";
  line.resize(56, ' ');
  return line;
}

// The page line (from 1) drawn in the highlight colour; 0 when none is.
int Highlighted_line(const VideoMemory& s) {
  int found = 0;
  for (int k = 1; k <= 15; ++k) {
    uint8_t attr = s.at(Left + 3, Top + k).Attr;
    if (attr == (Bg << 4 | Highlight)) {
      EXPECT_EQ(found, 0) << "two highlighted lines";
      found = k;
    } else {
      EXPECT_TRUE(attr == (Bg << 4 | Fg) || s.at(Left + 3, Top + k).Char == ' ') << "line " << k;
    }
  }
  return found;
}

// The conference number at "#" on page line k, or -99999 for an empty line;
// up to five digits.
int Number_on_line(const VideoMemory& s, int k) {
  std::string field = Cells(s, Top + k, Left + 3, Left + 9);
  if (field[0] != '#') return -99999;
  return std::stoi(field.substr(1));
}

int Lines_drawn(const VideoMemory& s) {
  int lines = 0;
  while (lines < 15 && Number_on_line(s, lines + 1) != -99999) ++lines;
  return lines;
}

struct ListFixture : ::testing::Test {
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.WindowBg = Bg;
    Config.WindowFg = Fg;
    Config.WindowHighlight = Highlight;
    Set_screenmode(0);
    Text_background(0);
    Text_color(7);
    Clear_screen();
    Free_packet_model();
    // Every script starts with the screen as the first list draws it.
    backend.snap("open");
  }
  void TearDown() override {
    Free_packet_model();
    Set_backend(nullptr);
  }

  // 40 conferences numbered 0..39; messages in 2, 17 and 33.
  void Forty_listed() {
    for (int n = 0; n < 40; ++n) Add(n, "Area " + std::to_string(n));
    Packet.ConferenceMessageCounts[2] = 5;
    Packet.ConferenceMessageCounts[17] = 1;
    Packet.ConferenceMessageCounts[33] = 120;
    Packet.HighestConference = 39;
  }
  void Add(int number, const std::string& name) {
    Conference c{};
    c.Number = static_cast<int16_t>(number);
    c.Name = name;
    Packet.ConferenceTable.push_back(c);
    Packet.LastConferenceIndex = static_cast<uint16_t>(Packet.ConferenceTable.size() - 1);
  }

  // Runs a list with the keys typed after the script so far.
  int Run(bool jump, int current, const std::string& keys) {
    EXPECT_TRUE(backend.type(keys)) << keys;
    int result = jump ? Area_jump_list(Left, Top, current) : Select_conference(Left, Top, current);
    EXPECT_TRUE(backend.script_done());
    return result;
  }
  const VideoMemory& Opened() const { return backend.snapshot("open")->Screen; }
};

struct PageCase {
  const char* Name;
  bool Jump;
  int Current;
  int Lines;       // lines drawn
  int FirstShown;  // conference number on the first line
  int LastShown;   // on the last drawn line
  int Highlight;   // highlighted line, from 1
  int Enter;       // what Enter returns
};
void PrintTo(const PageCase& c, std::ostream* os) { *os << c.Name; }

class FirstPage : public ListFixture, public ::testing::WithParamInterface<PageCase> {};

TEST_P(FirstPage, ShowsThePageHoldingTheCurrentConference) {
  const PageCase& c = GetParam();
  Forty_listed();
  EXPECT_EQ(Run(c.Jump, c.Current, "<Enter>"), c.Enter);
  const VideoMemory& s = Opened();
  EXPECT_EQ(Lines_drawn(s), c.Lines);
  EXPECT_EQ(Number_on_line(s, 1), c.FirstShown);
  EXPECT_EQ(Number_on_line(s, c.Lines), c.LastShown);
  EXPECT_EQ(Highlighted_line(s), c.Highlight);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FirstPage,
    ::testing::Values(
        PageCase{"JumpListHasOnlyTheThreeWithMessages", true, 17, 3, 2, 33, 2, 17},
        PageCase{"JumpListCurrentWithoutMessagesHighlightsTheNext", true, 5, 3, 2, 33, 2, 17},
        PageCase{"JumpListCurrentBeforeAllHighlightsTheFirst", true, 0, 3, 2, 33, 1, 2},
        PageCase{"JumpListCurrentAfterAllHighlightsTheLast", true, 39, 3, 2, 33, 3, 33},
        PageCase{"FullListFirstConference", false, 0, 15, 0, 14, 1, 0},
        PageCase{"FullListTwentiethStartsAtEntry15", false, 19, 15, 15, 29, 5, 19},
        PageCase{"FullListLastShowsEntries25To39", false, 39, 15, 25, 39, 15, 39},
        PageCase{"FullListOnTheLastFullPage", false, 30, 15, 25, 39, 6, 30},
        PageCase{"FullListUnknownCurrentHighlightsEntry0", false, 4000, 15, 0, 14, 1, 0}),
    [](const auto& info) { return std::string(info.param.Name); });

TEST_F(ListFixture, LinesShowNumberNameAndCountInTheirColumns) {
  Forty_listed();
  EXPECT_EQ(Run(true, 2, "<Esc>"), -1);
  const VideoMemory& s = Opened();
  EXPECT_EQ(Line(s, 1), Expected_line("#  2", "Area 2", "5"));
  EXPECT_EQ(Line(s, 2), Expected_line("# 17", "Area 17", "1"));
  EXPECT_EQ(Line(s, 3), Expected_line("# 33", "Area 33", "120"));
  // Past the three lines only the window's blanks remain.
  EXPECT_EQ(Line(s, 4), std::string(56, ' '));
  EXPECT_EQ(s.at(Left + 3, Top + 4).Attr, Bg << 4 | Bg);
  EXPECT_EQ(s.at(Left + 8, Top + 1).Attr, Bg << 4 | Highlight);
  EXPECT_EQ(s.at(Left + 8, Top + 2).Attr, Bg << 4 | Fg);
}

// A conference name is the packet's: its control bytes are glyphs, and
// the next line stays where it belongs.
TEST_F(ListFixture, ControlBytesInANameAreGlyphs) {
  Add(0, "Ring\a\a\b\r\nDown");
  Add(1, "Next");
  Packet.ConferenceMessageCounts[0] = 1;
  Packet.ConferenceMessageCounts[1] = 1;
  Packet.HighestConference = 1;
  EXPECT_EQ(Run(true, 0, "<Esc>"), -1);
  EXPECT_EQ(backend.beeps(), 0);
  EXPECT_EQ(Line(Opened(), 1), Expected_line("#  0", "Ring\a\a\b\r\nDown", "1"));
  EXPECT_EQ(Line(Opened(), 2), Expected_line("#  1", "Next", "1"));
}

TEST_F(ListFixture, WindowFrameAndTitle) {
  Forty_listed();
  Run(true, 2, "<Esc>");
  backend.snap("full");
  Run(false, 2, "<Esc>");
  const VideoMemory& jump = Opened();
  const VideoMemory& full = backend.snapshot("full")->Screen;

  for (const VideoMemory* s : {&jump, &full}) {
    EXPECT_EQ(s->at(Left, Top).Char, Cp437Glyphs[0xDA]);
    EXPECT_EQ(s->at(Left + 60, Top).Char, Cp437Glyphs[0xBF]);
    EXPECT_EQ(s->at(Left, Top + 16).Char, Cp437Glyphs[0xC0]);
    EXPECT_EQ(s->at(Left + 60, Top + 16).Char, Cp437Glyphs[0xD9]);
    EXPECT_EQ(s->at(Left, Top + 15).Char, Cp437Glyphs[0xB3]);
    EXPECT_EQ(s->at(Left + 60, Top + 1).Attr, Bg << 4 | Fg);
  }
  EXPECT_EQ(Cells(jump, Top, Left + 1, Left + 59), std::string(59, '\xC4'));
  EXPECT_EQ(Cells(full, Top, Left + 20, Left + 40), " Select a conference ");
}

struct KeysCase {
  const char* Name;
  int Current;
  const char* Keys;  // the movement before the snapshot "moved"
  int FirstShown;
  int Highlight;
  int Enter;
};
void PrintTo(const KeysCase& c, std::ostream* os) { *os << c.Name; }

class FullListKeys : public ListFixture, public ::testing::WithParamInterface<KeysCase> {};

TEST_P(FullListKeys, MoveThePageAndTheHighlight) {
  const KeysCase& c = GetParam();
  Forty_listed();
  backend.type(c.Keys);
  backend.snap("moved");
  EXPECT_EQ(Run(false, c.Current, "<Enter>"), c.Enter);
  const VideoMemory& s = backend.snapshot("moved")->Screen;
  EXPECT_EQ(Number_on_line(s, 1), c.FirstShown);
  EXPECT_EQ(Highlighted_line(s), c.Highlight);
  EXPECT_EQ(Lines_drawn(s), 15);
}

INSTANTIATE_TEST_SUITE_P(
    Cases, FullListKeys,
    ::testing::Values(KeysCase{"PgDnFromTheTop", 0, "<PgDn>", 15, 1, 15},
                      KeysCase{"PgDnTwiceStopsOnTheLastPage", 0, "<PgDn><PgDn>", 25, 6, 30},
                      KeysCase{"EndFromTheTop", 0, "<End>", 25, 15, 39},
                      KeysCase{"HomeFromTheLast", 39, "<Home>", 0, 1, 0},
                      KeysCase{"DownPastTheBottomLineScrolls", 14, "<Down>", 1, 15, 15},
                      KeysCase{"UpOnTheFirstStays", 0, "<Up>", 0, 1, 0},
                      KeysCase{"PgUpFromTheTwentieth", 19, "<PgUp>", 0, 5, 4},
                      KeysCase{"LettersMoveNothing", 19, "xq", 15, 5, 19}),
    [](const auto& info) { return std::string(info.param.Name); });

// A key that moves nothing leaves the page as it was; a moving key redraws
// the old and the new highlighted line.
TEST_F(ListFixture, JumpListDownAndUpAtTheEnds) {
  Forty_listed();
  backend.type("<Up>");
  backend.snap("up");
  backend.type("<Down><Down><Down>");
  backend.snap("down");
  EXPECT_EQ(Run(true, 2, "<Enter>"), 33);
  EXPECT_EQ(Highlighted_line(backend.snapshot("up")->Screen), 1);
  EXPECT_EQ(Highlighted_line(backend.snapshot("down")->Screen), 3);
}

// Numbers a stranger's control.dat may hold: negative, above 5000, listed
// twice, or conferences with messages that the table does not list.
TEST_F(ListFixture, StrangeConferenceNumbers) {
  Add(-5, "Negative");
  Add(6000, "Too high");
  Add(32767, "Highest");
  Add(7, "Seven");
  Add(7, "Seven again");
  Packet.ConferenceMessageCounts[7] = 3;
  Packet.ConferenceMessageCounts[5000] = 9;  // not in the table
  Packet.HighestConference = 5000;

  EXPECT_EQ(Run(false, 32767, "<Enter>"), 32767);
  const VideoMemory& full = Opened();
  EXPECT_EQ(Lines_drawn(full), 5);
  // Five digits for 32767: every number takes them, the names after them.
  EXPECT_EQ(Line(full, 1), Expected_line("#   -5", "Negative", "0", 5));
  EXPECT_EQ(Line(full, 2), Expected_line("# 6000", "Too high", "0", 5));
  EXPECT_EQ(Line(full, 3), Expected_line("#32767", "Highest", "0", 5));
  EXPECT_EQ(Highlighted_line(full), 3);

  backend.snap("jump");
  EXPECT_EQ(Run(true, 6000, "<Down><Enter>"), 7);
  const VideoMemory& jump = backend.snapshot("jump")->Screen;
  EXPECT_EQ(Lines_drawn(jump), 2);
  EXPECT_EQ(Line(jump, 1), Expected_line("#  7", "Seven", "3"));
  EXPECT_EQ(Line(jump, 2), Expected_line("#  7", "Seven again", "3"));
  EXPECT_EQ(Highlighted_line(jump), 1);
}

TEST_F(ListFixture, FourDigitNumberLeavesNoDigitBehind) {
  for (int n = 0; n < 16; ++n) Add(n == 0 ? 1234 : n, "Area");
  backend.type("<End>");
  backend.snap("end");
  Run(false, 1234, "<Esc>");
  EXPECT_EQ(Line(Opened(), 1), Expected_line("#1234", "Area", "0", 4));
  EXPECT_EQ(Line(backend.snapshot("end")->Screen, 1), Expected_line("#   1", "Area", "0", 4));
}

TEST_F(ListFixture, EmptyJumpListCancelsOnEnter) {
  Add(1, "Listed without messages");
  Packet.ConferenceMessageCounts[2] = 4;  // messages in an unlisted conference
  Packet.HighestConference = 2;
  EXPECT_EQ(Run(true, 1, "<Down><End><PgDn><Enter>"), -1);
  EXPECT_EQ(Lines_drawn(Opened()), 0);
}

// More conferences than 16 signed bits can count: every one is offered.
TEST_F(ListFixture, HugeTableOffersEveryConference) {
  for (int n = 0; n < 40000; ++n) Add(n % 5000, "Area");
  backend.type("<End>");
  backend.snap("end");
  EXPECT_EQ(Run(false, 0, "<Enter>"), 39999 % 5000);
  const VideoMemory& end = backend.snapshot("end")->Screen;
  EXPECT_EQ(Number_on_line(end, 14), 39998 % 5000);
  EXPECT_EQ(Highlighted_line(end), 15);
}

// The reader's key a end to end: the list opens at column 5, row 6 with
// the current message's conference highlighted.
PacketBuilder Three_areas() {
  PacketBuilder p;
  p.conference(0, "Main").conference(1, "Empty").conference(2, "Modems");
  p.message({.Conference = 0, .Subject = "In main"});
  p.message({.Conference = 2, .Subject = "First modem"});
  p.message({.Conference = 2, .Subject = "Second modem"});
  return p;
}

TEST(AreaKey, OpensUnderTheHeaderAtTheCurrentConference) {
  ReaderRun run(Three_areas());
  run.keys().type("<Right><Right>a");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  run.start();
  const VideoMemory& s = run.snapshot("list");
  EXPECT_EQ(s.at(5, 6).Char, Cp437Glyphs[0xDA]);
  EXPECT_EQ(s.at(65, 22).Char, Cp437Glyphs[0xD9]);
  EXPECT_EQ(Cells(s, 7, 8, 20), "#  0 Main    ");
  EXPECT_EQ(Cells(s, 8, 8, 22), "#  2 Modems    ");
  EXPECT_EQ(Cells(s, 8, 57, 59), "2  ");
  EXPECT_EQ(s.at(8, 8).Attr, Config.WindowBg << 4 | Config.WindowHighlight);
  EXPECT_EQ(s.at(8, 7).Attr, Config.WindowBg << 4 | Config.WindowFg);
  EXPECT_EQ(Cells(s, 9, 8, 12), "     ");
}

TEST(AreaKey, EnterJumpsToTheFirstMessageOfTheArea) {
  struct Case {
    const char* Keys;
    int32_t Current;
  };
  const Case cases[] = {
      {"a<Down><Enter>", 1},                // from Main to Modems' first message
      {"<Right><Right>a<Up><Enter>", 0},    // back to Main
      {"<Right><Right>a<Enter>", 1},        // its own area: back to its first message
      {"<Right>a<Enter>", 1},               // already on that first message: stays
  };
  for (const Case& c : cases) {
    ReaderRun run(Three_areas());
    run.keys().type(c.Keys);
    run.keys().call([&] { EXPECT_EQ(Reader.CurrentMessage, c.Current) << c.Keys; });
    run.keys().snap("after");
    run.start();
    const std::string header = Screen_row(run.snapshot("after"), 1);
    EXPECT_NE(header.find("msg " + std::to_string(c.Current + 1) + "/3"), std::string::npos) << c.Keys << ": " << header;
  }
}

TEST(AreaKey, EscKeepsTheMessageAndRedrawsTheScreen) {
  ReaderRun run(Three_areas());
  run.keys().type("<Right>");
  run.keys().snap("before");
  run.keys().type("a<Esc>");
  run.keys().call([] { EXPECT_EQ(Reader.CurrentMessage, 1); });
  run.keys().snap("after");
  run.start();
  EXPECT_EQ(Screen_text(run.snapshot("after")), Screen_text(run.snapshot("before")));
  EXPECT_EQ(Screen_attributes(run.snapshot("after")), Screen_attributes(run.snapshot("before")));
}

}  // namespace
