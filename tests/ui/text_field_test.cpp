// The input fields, typed into through the headless backend and read back
// from the returned text and the cells of the screen.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/video.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"
#include "ui/text_field.h"

namespace {

// Feeds scripted keys to the text, number and secret fields and checks the returned text and the
// screen, then checks directory changes on a temporary tree. Keys and snapshots are queued before
// a field is called; the field then reads the script, and each snapshot keeps the screen as it
// stood between the keys around it. The fixture puts the shared globals (Config, TextAttr, Program
// and the backend pointer) into a known state, since the fields read their colour and options from
// there.
struct FieldFixture : ::testing::Test {
  HeadlessBackend backend;
  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Set_screenmode(0);
    TextAttr = 0x1E;
    Program.InputBrowseEnabled = 0;
    Program.HelpContext = 0;
  }
  // The backend is a member of the fixture, so the global pointer has to be cleared before that
  // object is destroyed.
  void TearDown() override { Set_backend(nullptr); }

  // ASSERT_TRUE needs a void function and leaves only this helper: after a rejected script the
  // test is marked failed but its body carries on.
  void Type(const std::string& keys) { ASSERT_TRUE(backend.type(keys)) << keys; }
};

struct TextCase {
  const char* Name;
  int MaxLength;
  std::string Initial;
  std::string Keys;
  std::string Result;
};
// GoogleTest finds PrintTo through the namespace of its argument, so it must stay in the same
// namespace as TextCase to be used in failure messages.
void PrintTo(const TextCase& c, std::ostream* os) { *os << c.Name; }

class TextFieldKeys : public FieldFixture, public ::testing::WithParamInterface<TextCase> {};

TEST_P(TextFieldKeys, ReturnsTheEditedText) {
  const TextCase& c = GetParam();
  Type(c.Keys);
  EXPECT_EQ(Text_field(10, 5, c.MaxLength, c.Initial), c.Result);
  // Proves that the field read the script to its end; a field that returned at an earlier key
  // would leave some behind.
  EXPECT_TRUE(backend.script_done());
  EXPECT_FALSE(Video.CursorVisible);
}

// Each case gives name, maximum length, initial text, keys and result. In EscAfterEditing "ab"
// grows to "abxy", backspace makes it "abx", and Esc still returns "ab". Ctrl-H and Ctrl-M must
// not act as backspace and Enter, or "abx" would not come out. The names become part of the test
// names, so they must be unique and hold only letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, TextFieldKeys,
    ::testing::Values(
        TextCase{"EnterKeepsInitial", 20, "hello", "<Enter>", "hello"},
        TextCase{"TypingBeyondMaxIgnored", 3, "", "abcde<Enter>", "abc"},
        TextCase{"InsertsAtCursor", 20, "ac", "<Left>b<Enter>", "abc"},
        TextCase{"HomeThenType", 20, "bc", "<Home>a<End>d<Enter>", "abcd"},
        TextCase{"BackspaceLeftOfCursor", 20, "abc", "<Left><BS><Enter>", "ac"},
        TextCase{"BackspaceAtStartNothing", 20, "ab", "<Home><BS><Enter>", "ab"},
        TextCase{"DelRightOfCursor", 20, "abc", "<Home><Del><Enter>", "bc"},
        TextCase{"DelAtEndNothing", 20, "ab", "<Del><Enter>", "ab"},
        TextCase{"RightStopsAtEnd", 20, "ab", "<Right><Right>c<Enter>", "abc"},
        TextCase{"EscAfterEditing", 20, "ab", "xy<BS><Esc>", "ab"},
        TextCase{"TabAfterEditing", 20, "ab", "<Home><Del>z<Tab>", "ab"},
        TextCase{"CtrlKeysIgnored", 20, "ab", "<C-a><C-h><C-m>x<Enter>", "abx"},
        TextCase{"AccentedLetterTyped", 20, "", "\xC3\xA4<Enter>", "\x84"},
        TextCase{"AltLetterInsertsItsCode", 20, "", "<A-q><S-Tab><Enter>", "\x90\x8F"},
        TextCase{"CodesAbove165Ignored", 20, "ab", "<Ins><Up><Down><F2>c<Enter>", "abc"},
        TextCase{"AltBWithoutBrowsingIgnored", 20, "ab", "<A-b>c<Enter>", "abc"},
        TextCase{"F1KeepsTheText", 20, "ab", "<F1>c<Enter>", "abc"}),
    [](const auto& info) { return std::string(info.param.Name); });

// With the flag set Alt-B is no longer skipped as in the table above, and a single Esc afterwards
// must still end the whole call with the initial text.
TEST_F(FieldFixture, AltBWithBrowsingEnabledAndEscKeepsTheInitialText) {
  Program.InputBrowseEnabled = 1;
  DirGuard back;
  Type("<A-b><Esc>");
  EXPECT_EQ(Text_field(10, 5, 20, "ab"), "ab");
  EXPECT_TRUE(backend.script_done());
}

TEST_F(FieldFixture, TextFieldDrawsInTheCallersColourAndErasesAfterDeletion) {
  TextAttr = 0x07;
  // Screen_row leaves out trailing blanks, so the row is filled with x to make blanks written by
  // the field visible. The x cells get 0x07 and the field 0x1E, which shows exactly which cells it
  // painted.
  Write_at(1, 5, std::string(80, 'x'));
  TextAttr = 0x1E;
  Type("<Left>");
  backend.snap("moved");
  Type("<BS>");
  backend.snap("deleted");
  Type("<Enter>");
  EXPECT_EQ(Text_field(10, 5, 20, "abc"), "ac");

  const VideoMemory& moved = backend.snapshot("moved")->Screen;
  // Only four cells change, although 20 characters are allowed: "abc" in columns 10 to 12 and one
  // blank in 13.
  EXPECT_EQ(Screen_row(moved, 5), std::string(9, 'x') + "abc " + std::string(67, 'x'));
  EXPECT_EQ(moved.CursorColumn, 12);
  EXPECT_EQ(moved.CursorRow, 5);
  EXPECT_TRUE(moved.CursorVisible);
  for (int column = 10; column <= 13; ++column) EXPECT_EQ(moved.at(column, 5).Attr, 0x1E) << column;
  EXPECT_EQ(moved.at(14, 5).Attr, 0x07);

  // The blank after the text takes the place of the last character.
  const VideoMemory& deleted = backend.snapshot("deleted")->Screen;
  EXPECT_EQ(Screen_row(deleted, 5), std::string(9, 'x') + "ac  " + std::string(67, 'x'));
  // Left moved the cursor from 13 to 12, and deleting the b takes it one further, to 11.
  EXPECT_EQ(deleted.CursorColumn, 11);
}

TEST_F(FieldFixture, CursorStaysWhenTypingBeyondMax) {
  Type("abcd");
  backend.snap("full");
  Type("<Enter>");
  EXPECT_EQ(Text_field(10, 5, 3, ""), "abc");
  const VideoMemory& full = backend.snapshot("full")->Screen;
  // Three characters fill columns 10 to 12, so the cursor rests in 13, and the refused d does not
  // move it.
  EXPECT_EQ(full.CursorColumn, 13);
  EXPECT_EQ(Screen_row(full, 5), "         abc");
}

// The three characters end in column 80 of the last row, so a blank or cursor step after them
// would fall outside the screen. A scroll would show at once, as both rows would move up.
TEST_F(FieldFixture, FieldAtTheRightEdgeNeitherWrapsNorScrolls) {
  Write_at(1, 25, "status");
  Write_at(1, 24, "above");
  Type("abc<Enter>");
  EXPECT_EQ(Text_field(78, 25, 3, ""), "abc");
  EXPECT_EQ(Screen_row(Video, 25), "status" + std::string(71, ' ') + "abc");
  EXPECT_EQ(Screen_row(Video, 24), "above");
}

struct NumberCase {
  const char* Name;
  int MaxLength;
  std::string Keys;
  std::string Result;
};
void PrintTo(const NumberCase& c, std::ostream* os) { *os << c.Name; }

class NumberFieldKeys : public FieldFixture, public ::testing::WithParamInterface<NumberCase> {};

// The answer is text, not a number. Esc gives "65535" with or without typed digits, which keeps it
// apart from Enter on an empty field, which gives "".
TEST_P(NumberFieldKeys, ReturnsTheDigits) {
  const NumberCase& c = GetParam();
  Type(c.Keys);
  EXPECT_EQ(Number_field(10, 5, c.MaxLength), c.Result);
  EXPECT_TRUE(backend.script_done());
  EXPECT_FALSE(Video.CursorVisible);
}

// EditingKeys runs 123, then 13 after Left and backspace, 913 after Home and 9; Del at the end
// does nothing, and 4 makes 9134.
INSTANTIATE_TEST_SUITE_P(
    Cases, NumberFieldKeys,
    ::testing::Values(NumberCase{"Digits", 5, "123<Enter>", "123"},
                      NumberCase{"EnterOnEmpty", 5, "<Enter>", ""},
                      NumberCase{"EscGivesNoAnswer", 5, "12<Esc>", "65535"},
                      NumberCase{"EscOnEmpty", 5, "<Esc>", "65535"},
                      NumberCase{"OnlyDigits", 5, "1a-2 \xC3\xA4<Enter>", "12"},
                      NumberCase{"BeyondMaxIgnored", 3, "12345<Enter>", "123"},
                      NumberCase{"TabMeansNothing", 5, "1<Tab>2<Enter>", "12"},
                      NumberCase{"AltAndCtrlIgnored", 5, "<A-q><A-1><C-a>7<Enter>", "7"},
                      NumberCase{"EditingKeys", 5, "123<Left><BS><Home>9<End><Del>4<Enter>", "9134"}),
    [](const auto& info) { return std::string(info.param.Name); });

// Unlike the text field, this one clears all its cells: with length 4 columns 10 to 13 lose their
// x, while column 14 keeps it.
TEST_F(FieldFixture, NumberFieldBlanksItsWholeWidth) {
  Write_at(1, 5, std::string(80, 'x'));
  Type("12<BS>");
  backend.snap("typed");
  Type("<Enter>");
  EXPECT_EQ(Number_field(10, 5, 4), "1");
  const VideoMemory& typed = backend.snapshot("typed")->Screen;
  EXPECT_EQ(Screen_row(typed, 5), std::string(9, 'x') + "1   " + std::string(67, 'x'));
  EXPECT_EQ(typed.CursorColumn, 11);
  EXPECT_EQ(typed.at(13, 5).Attr, 0x1E);
}

// Change_dir, on real directories; the current directory is put back after each case.
struct ChangeDirFixture : ::testing::Test {
  TempDir root;
  // Declared after root, so it is destroyed first and the process has left the temporary tree
  // before that is removed.
  DirGuard guard;
  std::string base;
  void SetUp() override {
    // Resolves symbolic links in the temporary path, so that it can be compared with the text
    // Current_directory gives.
    base = std::filesystem::canonical(root.path()).string();
    std::filesystem::create_directories(base + "/a/b");
  }
};

TEST_F(ChangeDirFixture, FollowsTheBrowsersAnswers) {
  struct Case {
    std::string From, Path, To;
  } cases[] = {
      {"/a/b", "../", "/a"},
      {"/a/b", "..", "/a"},
      {"/a", "b/", "/a/b"},
      {"/a", "b", "/a/b"},
      {"/a/b", "/a/", "/a"},     // absolute, trailing "/" dropped
      {"/a", "/", "/"},           // the root keeps its "/"
      {"/a", "missing/", "/a"},  // errors are ignored
  };
  for (const Case& c : cases) {
    // Every case starts from its own directory, so none depends on where the one before ended.
    ASSERT_TRUE(Change_directory(base + c.From));
    // Absolute paths are moved below the temporary tree, so "/a/" becomes base + "/a/". A lone "/"
    // stays the real root, and relative paths pass unchanged.
    std::string path = c.Path[0] == '/' && c.Path != "/" ? base + c.Path : c.Path;
    Change_dir(path);
    EXPECT_EQ(Current_directory(), c.To == "/" ? "/" : base + c.To) << c.From << " + " << c.Path;
  }
}

}  // namespace

// The secret field: the editing keys of a text field, stars for the
// characters, Esc for no answer.
TEST_F(FieldFixture, SecretFieldReturnsTheTextAndShowsStars) {
  struct Case {
    const char* keys;
    bool given;
    const char* text;
  };
  // In the second case "abd" becomes "ad" after Left and backspace, c makes it "acd", and End and
  // e give "acde". The last case stops at the maximum of six.
  const Case cases[] = {
      {"pa55<Enter>", true, "pa55"},
      {"abd<Left><BS>c<End>e<Enter>", true, "acde"},
      {"<Enter>", true, ""},
      {"abc<Esc>", false, ""},
      {"abcdefgh<Enter>", true, "abcdef"},
  };
  for (const Case& c : cases) {
    Type(c.keys);
    // The old content must neither serve as initial text nor survive: a bare Enter and Esc both
    // leave "". Only the return value tells these two apart.
    std::string text = "old";
    EXPECT_EQ(Secret_field(10, 5, 6, text), c.given) << c.keys;
    EXPECT_EQ(text, c.text) << c.keys;
    EXPECT_FALSE(Video.CursorVisible);
  }
  // The row is compared whole below, so stars from the cases above must not remain in it.
  Reset_video();
  Type("xyz");
  backend.snap("typed");
  Type("<Enter>");
  std::string text;
  EXPECT_TRUE(Secret_field(10, 5, 6, text));
  EXPECT_EQ(Screen_row(backend.snapshot("typed")->Screen, 5), "         ***");
}
