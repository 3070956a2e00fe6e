// The tagline file: which lines count, the random draw, and the pick list
// driven by scripted keys on the headless backend, read back cell by cell.
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "host/headless_backend.h"
#include "host/random.h"
#include "host/video.h"
#include "replies/taglines.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

constexpr uint8_t Bg = 1, Fg = 7, Highlight = 14;
constexpr int FirstRow = 7;    // DialogTop + 2
constexpr int BottomRow = 22;  // DialogTop + 17

const std::string LongLine = "Long " + std::string(80, 'x') + " @VER@";

// The CP437 bytes of columns from..to of a row.
std::string Cells(const VideoMemory& s, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += Cp437_byte(s.at(column, row).Char);
  return text;
}

// The 74 columns of list line k (from 0).
std::string List_line(const VideoMemory& s, int k) { return Cells(s, FirstRow + k, 4, 77); }

std::string Padded(const std::string& text) {
  std::string s = text.substr(0, 74);
  s.resize(74, ' ');
  return s;
}

// The list line (from 0) in the highlight colour; -1 when none is.
int Highlighted_line(const VideoMemory& s) {
  int found = -1;
  for (int k = 0; k < 15; ++k) {
    uint8_t attr = s.at(4, FirstRow + k).Attr;
    if (attr == (Bg << 4 | Highlight)) {
      EXPECT_EQ(found, -1) << "two highlighted lines";
      found = k;
    } else {
      EXPECT_EQ(attr, Bg << 4 | Fg) << "line " << k;
    }
  }
  return found;
}

// The frame's counter and the border after it, as CP437 bytes.
std::string Counter(const std::string& position) { return " (" + position + ") \xC4\xC4\xC4"; }
std::string Counter_cells(const VideoMemory& s, const std::string& position) {
  return Cells(s, BottomRow, 65, 65 + static_cast<int>(Counter(position).size()) - 1);
}

void Seed() {
  Seed_random(1802, 9373);
  Seed_runtime_random(0x12345678);
}

std::string Numbered_lines(int count) {
  std::string text;
  for (int i = 0; i < count; ++i) text += "Tagline " + std::to_string(i) + "\r\n";
  return text;
}

struct TaglineFixture : ::testing::Test {
  TempDir home;
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.ProgramDir = home.path();
    Config.WindowBg = Bg;
    Config.WindowFg = Fg;
    Config.WindowHighlight = Highlight;
    Set_screenmode(0);
    Clear_screen();
    Seed();
  }
  void TearDown() override {
    Set_backend(nullptr);
    Config = ConfigRecord{};
  }

  // Picks from the file with the keys typed after the script so far.
  std::string Pick(const std::string& file, const std::string& keys) {
    EXPECT_TRUE(backend.type(keys)) << keys;
    std::string result = Select_tagline(file);
    EXPECT_TRUE(backend.script_done());
    return result;
  }
  const VideoMemory& Snap(const std::string& name) const { return backend.snapshot(name)->Screen; }
};

}  // namespace

TEST(TaglineFile, LinesAsTextReadingFindsThem) {
  struct LinesCase {
    std::string Bytes;
    std::vector<std::string> Lines;
  };
  const LinesCase cases[] = {
      {"a\r\nb\nc", {"a", "b", "c"}},
      {"a\n\n;c\n", {"a", "", ";c"}},
      {"x\n\x1Ay\n", {"x"}},
      {std::string(300, 'q') + "\nz\n", {std::string(255, 'q'), "z"}},
      {"", {}},
  };
  TempDir dir;
  for (const LinesCase& c : cases) {
    Write_file(dir.file("t.txt"), c.Bytes);
    EXPECT_EQ(Read_tagline_lines(dir.file("t.txt")), c.Lines) << c.Bytes;
  }
  EXPECT_TRUE(Read_tagline_lines(dir.file("missing.txt")).empty());
}

TEST(TaglineFile, ListEntriesKeepLineIndexAndCut) {
  const std::string long_line(90, 'L');
  std::vector<TaglineEntry> entries = Tagline_entries({";comment", "short", "", long_line, ";x"});
  ASSERT_EQ(entries.size(), 2u);
  EXPECT_EQ(int{entries[0].LineIndex}, 1);  // packed: read by value
  EXPECT_EQ(entries[0].Line.str(), "short");
  EXPECT_EQ(int{entries[1].LineIndex}, 3);  // packed: read by value
  EXPECT_EQ(entries[1].Line.str(), long_line.substr(0, 74));
}

TEST(TaglineFile, NameWithoutSlashLivesInProgramDir) {
  Config.ProgramDir = "/home/zt";
  EXPECT_EQ(Tagline_path("tags.txt"), "/home/zt/tags.txt");
  EXPECT_EQ(Tagline_path("/etc/tags"), "/etc/tags");
  EXPECT_EQ(Tagline_path("sub/tags"), "sub/tags");
  Config = ConfigRecord{};
}

TEST_F(TaglineFixture, RandomTaglineDrawsUntilAUsableLine) {
  const std::vector<std::string> lines = {"A", ";c", "B", "", "C @VER@"};
  Write_file(home.file("TAGS.TXT"), "A\n;c\nB\n\nC @VER@\n");
  for (int32_t seed = 1; seed <= 20; ++seed) {
    // The draw as the generator makes it: below the line count, until usable.
    Seed_random(seed, 9373);
    Seed_runtime_random(static_cast<uint32_t>(seed));
    std::string expected;
    while (expected.empty() || expected[0] == ';') expected = lines[Random_int(5)];
    if (expected == "C @VER@") expected = "C 1.16";

    Seed_random(seed, 9373);
    Seed_runtime_random(static_cast<uint32_t>(seed));
    EXPECT_EQ(Random_tagline("tags.txt"), expected) << seed;
  }
  std::set<std::string> seen;
  for (int i = 0; i < 200; ++i) seen.insert(Random_tagline("tags.txt"));
  EXPECT_EQ(seen, (std::set<std::string>{"A", "B", "C 1.16"}));
}

TEST_F(TaglineFixture, NoTaglineWithoutUsableLines) {
  Write_file(home.file("comments.txt"), ";one\n\n;two\n");
  Write_file(home.file("empty.txt"), "");
  // Every try lands on a comment or an empty line; the last one is kept.
  std::string drawn = Random_tagline("comments.txt");
  EXPECT_TRUE(drawn == ";one" || drawn == ";two" || drawn.empty()) << drawn;
  for (const char* file : {"comments.txt", "empty.txt", "missing.txt", ""}) {
    // No key is read: the script is empty and a read would end the test.
    EXPECT_EQ(Select_tagline(file), "") << file;
    if (std::string(file) != "comments.txt") {
      EXPECT_EQ(Random_tagline(file), "") << file;
    }
  }
}

TEST_F(TaglineFixture, PickListShowsPositionOutOfUsableLines) {
  Write_file(home.file("tags.txt"),
             "; my taglines\r\nFirst tagline\r\n;second comment\r\n" + LongLine + "\r\nThird @VER@\r\n");
  backend.type("<Home>");
  backend.snap("home");
  backend.type("<Down>");
  backend.snap("down");
  backend.type("<End>");
  backend.snap("end");
  backend.type("<Up>");
  // The whole line comes back, not the list's 74 characters.
  EXPECT_EQ(Pick("tags.txt", "<Enter>"), "Long " + std::string(80, 'x') + " 1.16");

  const VideoMemory& s = Snap("home");
  EXPECT_NE(Screen_row(s, 6).find("Select a tagline ([r] selects randomly)"), std::string::npos);
  EXPECT_EQ(List_line(s, 0), Padded("First tagline"));
  EXPECT_EQ(List_line(s, 1), Padded(LongLine));
  EXPECT_EQ(List_line(s, 2), Padded("Third @VER@"));
  for (int k = 3; k < 15; ++k) EXPECT_EQ(List_line(s, k), std::string(74, ' ')) << k;

  struct Step {
    const char* Snapshot;
    const char* Position;
    int Line;
  };
  for (const Step& step : {Step{"home", "1/3", 0}, Step{"down", "2/3", 1}, Step{"end", "3/3", 2}}) {
    EXPECT_EQ(Counter_cells(Snap(step.Snapshot), step.Position), Counter(step.Position)) << step.Snapshot;
    EXPECT_EQ(Snap(step.Snapshot).at(65, BottomRow).Attr, Bg << 4 | Fg);
    EXPECT_EQ(Highlighted_line(Snap(step.Snapshot)), step.Line) << step.Snapshot;
  }
}

TEST_F(TaglineFixture, PickListStartsAndRestartsOnARandomEntry) {
  Write_file(home.file("tags.txt"), Numbered_lines(40));
  // Replay the two draws: placing the highlight, then the r key.
  const int first = Random_int(40);
  const int again = Random_int(40);
  ASSERT_NE(first, again);
  ASSERT_TRUE(first >= 15 || again >= 15) << "the seed should make the list scroll";
  Seed();

  backend.snap("start");
  backend.type("r");
  backend.snap("after r");
  EXPECT_EQ(Pick("tags.txt", "<Esc>"), "");

  for (auto [name, cursor] : {std::pair{"start", first}, std::pair{"after r", again}}) {
    const VideoMemory& s = Snap(name);
    std::string position = std::to_string(cursor + 1) + "/40";
    EXPECT_EQ(Counter_cells(s, position), Counter(position)) << name;
    // Moved down from the first entry: the list scrolls once the last line is reached.
    int line = cursor < 15 ? cursor : 14;
    EXPECT_EQ(Highlighted_line(s), line) << name;
    EXPECT_EQ(List_line(s, line), Padded("Tagline " + std::to_string(cursor))) << name;
  }
}

TEST_F(TaglineFixture, TooLongAFileIsDrawnFromAtRandom) {
  struct SizeCase {
    int Lines;
    bool Listed;
  };
  for (SizeCase c : {SizeCase{844, true}, SizeCase{845, false}}) {
    Write_file(home.file("tags.txt"), Numbered_lines(c.Lines));
    std::string name = std::to_string(c.Lines);
    backend.snap(name);
    std::string result = Pick("tags.txt", c.Listed ? "<Home><Esc>" : "<Enter>");
    const VideoMemory& s = Snap(name);
    bool boxed = Screen_text(s).find("Not enough memory to load taglines.") != std::string::npos;
    EXPECT_EQ(boxed, !c.Listed) << name;
    if (c.Listed) {
      EXPECT_EQ(result, "");
      EXPECT_NE(Screen_row(s, BottomRow).find("/844) "), std::string::npos);
    } else {
      EXPECT_EQ(result.rfind("Tagline ", 0), 0u) << result;
    }
  }
}
