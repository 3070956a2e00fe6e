// The first-run questions, answered through the headless backend's console:
// the lines the user reads, the answers the saved zantrel.cnf holds at their
// offsets, and what the console field shows on its line while it edits.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "host/backend.h"
#include "host/headless_backend.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/env_setting.h"
#include "support/temp_dir.h"
#include "ui/console_field.h"

namespace {

namespace fs = std::filesystem;

// Each offset is that of a field's length byte. The two directories lie 81 bytes apart, which
// leaves 80 characters after the length byte, and the archiver entries begin 81 bytes further on.
constexpr std::size_t kDownloadDir = 488, kUploadDir = 569, kArchivers = 650, kFileSize = 2717;

const char* const IntroRest =
    "Before entering the reader, you have to define download and\n"
    "upload directories. Simply enter the directories you normally\n"
    "use with your terminal program. Download dir. is where new\n"
    "packets are copied from, and finished reply packets will appear\n"
    "in upload dir., waiting for uploading.\n"
    "\n";

// The lines before the first question, in a home at `home`.
std::string Intro(const std::string& home) {
  return "Config file not found. Setting everything to default.\n"
         "\n"
         "Welcome to Zantrel 1.16!\n"
         "Zantrel keeps its settings and mail in " + home + ".\n" + IntroRest;
}

// The leading newline gives a blank line, because the upload answer has already ended its own
// line.
const char* const ArchiverIntro =
    "\n"
    "Also, information about your archiver programs is needed.\n"
    "You probably don't need to change the defaults, so just\n"
    "press enter.\n"
    "\n";

// One Enter for each of the eight archiver questions, so that every default stays.
const std::string Keep8 = "<Enter><Enter><Enter><Enter><Enter><Enter><Enter><Enter>";

// Reads a length-prefixed string: the bytes 3, 'z', 'i', 'p' give "zip". Without the unsigned
// cast, a length above 127 could turn negative where char is signed, and as a count it would take
// the rest of the file. The offset must lie inside the file.
std::string Text_at(const std::string& file, std::size_t offset) {
  return file.substr(offset + 1, static_cast<uint8_t>(file[offset]));
}

// The search resumes one character after each match, so overlapping matches count too: "aa" is
// found twice in "aaa".
std::size_t Count(const std::string& haystack, const std::string& needle) {
  std::size_t n = 0;
  for (std::size_t at = haystack.find(needle); at != std::string::npos; at = haystack.find(needle, at + 1)) ++n;
  return n;
}

// The archiver lines a new configuration starts with.
std::vector<std::string> Default_archivers() {
  // This writes to the global Config, so call it before the run whose record is to be examined,
  // not after.
  Set_default_values();
  std::vector<std::string> lines;
  for (int i = 0; i < 8; ++i) lines.push_back(Config.ArchiverCommands[i].str());
  return lines;
}

// Gives each test a temporary home and registers its own backend. The backend pointer, the current
// directory, HOME, Config and Program belong to the whole process, so the fixture sets them up
// anew or puts them back around each test.
class FirstRunTest : public ::testing::Test {
 protected:
  // The canonical path has no symbolic links, so it can be compared as plain text with the paths
  // the program prints and stores.
  FirstRunTest()
      : start_(fs::current_path()), home_(fs::canonical(dir_.path()).string()), user_home_("HOME", home_.c_str()) {
    std::memset(&Config, 0, sizeof Config);
    Program.HelpContext = 0;
    Set_backend(&backend_);
    fs::current_path(home_);
  }
  // This body runs before the members are destroyed, so the backend is unregistered while it still
  // exists and the process has left the temporary directory before dir_ goes.
  ~FirstRunTest() override {
    Set_backend(nullptr);
    fs::current_path(start_);
  }

  // Starts with no zantrel.cnf and answers with `keys`; returns the saved file.
  std::string Run(const std::string& keys) {
    // The whole script is queued first, because Load_config asks all its questions within one
    // call.
    EXPECT_TRUE(backend_.type(keys)) << keys;
    try {
      Load_config();
    } catch (const HeadlessInputEnded&) {
      // Asking for too many keys ends in an exception. Catching it here puts the console text into
      // the failure, which shows the question that got no answer.
      ADD_FAILURE() << "asked for more keys than typed:\n" << backend_.console_text();
    }
    EXPECT_TRUE(backend_.script_done()) << "keys left over:\n" << backend_.console_text();
    std::string file = Read_file(home_ + "/zantrel.cnf");
    // ASSERT macros can't be used here, since they return without a value and this function
    // returns a string.
    EXPECT_EQ(file.size(), kFileSize);
    return file;
  }

  // Members are initialised in this order: home_ is computed from dir_, and user_home_ from home_,
  // so they must stay in this sequence.
  fs::path start_;
  TempDir dir_;
  std::string home_;
  EnvSetting user_home_;  // ~ and the default download directory are in the test's home
  HeadlessBackend backend_;
};

TEST_F(FirstRunTest, AsksInOrderAndSavesTheDirectoriesAsTyped) {
  std::string down = home_ + "/Mail/In", up = home_ + "/mail/OUT";
  // Both directories exist beforehand, so no question about creating them comes between the
  // expected lines.
  fs::create_directories(down);
  fs::create_directories(up);
  // Taken before the run, since fetching the defaults writes to Config, which is compared with the
  // file at the end.
  std::vector<std::string> defaults = Default_archivers();

  std::string file = Run(down + "<Enter>" + up + "<Enter>" + Keep8);

  // The compressor is asked before the decompressor, but the record holds them the other way
  // round, hence the indices 1, 0, 3, 2 and so on. The bracketed upload default is the download
  // directory just typed.
  std::string expected = Intro(home_) + "Enter your download directory: [" + home_ + "/Downloads] " + down + "\n" +
                         "Enter your upload directory: [" + down + "] " + up + "\n" + ArchiverIntro +
                         "ZIP compressor: " + defaults[1] + "\n" + "ZIP decompressor: " + defaults[0] + "\n" +
                         "ARJ compressor: " + defaults[3] + "\n" + "ARJ decompressor: " + defaults[2] + "\n" +
                         "LHA compressor: " + defaults[5] + "\n" + "LHA decompressor: " + defaults[4] + "\n" +
                         "RAR compressor: " + defaults[7] + "\n" + "RAR decompressor: " + defaults[6] + "\n";
  EXPECT_EQ(backend_.console_text(), expected);

  EXPECT_EQ(Text_at(file, kDownloadDir), down) << "kept as typed, not upper-cased";
  EXPECT_EQ(Text_at(file, kUploadDir), up);
  // The ten entries are 41 bytes apart, so entry 9 starts at 650 + 369 = 1019. Entries 8 and 9
  // have no question and must stay empty.
  for (int k = 0; k < 10; ++k)
    EXPECT_EQ(Text_at(file, kArchivers + 41 * k), k < 8 ? defaults[k] : "") << "archiver " << k;
  EXPECT_EQ(0, std::memcmp(file.data(), &Config, kFileSize)) << "the file is the record";
}

TEST_F(FirstRunTest, EachArchiverAnswerLandsInItsOwnEntry) {
  // Rows stand in the order of asking; Index is the entry in the record where the answer belongs.
  struct {
    const char* Prompt;
    int Index;
    const char* Answer;
  } order[] = {
      {"ZIP compressor: ", 1, "zip-pack"},  {"ZIP decompressor: ", 0, "zip-unpack"},
      {"ARJ compressor: ", 3, "arj-pack"},  {"ARJ decompressor: ", 2, "arj-unpack"},
      {"LHA compressor: ", 5, "lha-pack"},  {"LHA decompressor: ", 4, "lha-unpack"},
      {"RAR compressor: ", 7, "rar-pack"},  {"RAR decompressor: ", 6, "rar-unpack"},
  };
  // Backspace past the start of each default clears it, then the answer is typed.
  std::string keys = home_ + "<Enter><Enter>";
  for (const auto& q : order) {
    // An entry of 41 bytes holds at most 40 characters, so 45 backspaces empty any default, and
    // the surplus ones do nothing at the start of the field.
    for (int i = 0; i < 45; ++i) keys += "<BS>";
    keys += std::string(q.Answer) + "<Enter>";
  }
  std::string file = Run(keys);

  const std::string& console = backend_.console_text();
  std::size_t previous = 0;
  for (const auto& q : order) {
    // The archiver name in the prompt keeps the search exact: "ZIP compressor: " does not occur
    // within "ZIP decompressor: ".
    std::size_t at = console.find(q.Prompt);
    ASSERT_NE(at, std::string::npos) << q.Prompt;
    EXPECT_GT(at, previous) << q.Prompt << " asked out of order";
    previous = at;
    EXPECT_EQ(Text_at(file, kArchivers + 41 * q.Index), q.Answer) << q.Prompt;
  }
}

// One way of answering with a directory that can't be used as it stands. Shown need only occur
// somewhere in the console text.
struct MissingCase {
  const char* Name;
  std::string DownloadKeys;  // the answers to the download questions
  std::string Stored;
  std::size_t Asked;  // how often the download question was put
  std::string Shown;  // what the console shows of the questions and answers
  bool Made;          // the stored directory is there afterwards
};

TEST_F(FirstRunTest, MissingDirectoryIsOfferedToBeMade) {
  fs::create_directories(home_ + "/mail");
  // A plain file where a parent directory is needed makes the creation fail with "Not a
  // directory".
  Write_file(home_ + "/plain", "a file");
  const std::string there = home_ + "/mail<Enter>";
  const std::string asked = "Enter your download directory: [" + home_ + "/Downloads] ";
  // Enter counts as yes and Esc as no, and neither echoes a letter after "(Y/n) ". The first case
  // also needs the parent "new" to be made. Cases that are asked again end with an existing
  // directory, so the script can go on to the upload question.
  MissingCase cases[] = {
      {"Enter makes it", home_ + "/new/in<Enter><Enter>", home_ + "/new/in", 1,
       asked + home_ + "/new/in\nCreate " + home_ + "/new/in? (Y/n) \nEnter your upload directory: ", true},
      {"y makes it", home_ + "/In<Enter>y", home_ + "/In", 1, "Create " + home_ + "/In? (Y/n) y\n", true},
      {"n asks again", home_ + "/no<Enter>n" + there, home_ + "/mail", 2,
       "Create " + home_ + "/no? (Y/n) n\n" + asked, false},
      {"Esc asks again", home_ + "/no<Enter><Esc>" + there, home_ + "/mail", 2, "Create " + home_ + "/no? (Y/n) \n",
       false},
      {"a failing make is told and asked again", home_ + "/plain/in<Enter>y" + there, home_ + "/mail", 2,
       "Create " + home_ + "/plain/in? (Y/n) y\nCannot create " + home_ + "/plain/in: Not a directory\n" + asked,
       false},
      {"a relative name is asked again", "mail<Enter>" + there, home_ + "/mail", 2,
       asked + "mail\nDirectory not found: mail (give the whole path, from / or ~)\n" + asked, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A fresh backend for each case keeps the question counts and console text free of earlier
    // cases.
    HeadlessBackend backend;
    Set_backend(&backend);
    fs::current_path(home_);
    // The previous case saved a configuration; the questions come only when none is found.
    fs::remove(home_ + "/zantrel.cnf");
    ASSERT_TRUE(backend.type(c.DownloadKeys + home_ + "/mail<Enter>" + Keep8));
    Load_config();
    EXPECT_TRUE(backend.script_done());

    std::string file = Read_file(home_ + "/zantrel.cnf");
    EXPECT_EQ(Text_at(file, kDownloadDir), c.Stored);
    EXPECT_EQ(Text_at(file, kUploadDir), home_ + "/mail");
    EXPECT_EQ(Count(backend.console_text(), "Enter your download directory: "), c.Asked);
    EXPECT_EQ(Count(backend.console_text(), "Enter your upload directory: "), 1u);
    EXPECT_NE(backend.console_text().find(c.Shown), std::string::npos) << backend.console_text();
    if (c.Made) {
      EXPECT_TRUE(fs::is_directory(c.Stored));
    }
  }
  // Both refusals, by n and by Esc, named this directory, so it must not have been made.
  EXPECT_FALSE(fs::exists(home_ + "/no"));
  // The last local backend is already destroyed, so the fixture's own is registered again.
  Set_backend(&backend_);
}

// "~" at the start and $VARIABLES are expanded as a shell would; nothing
// runs to do it.
TEST_F(FirstRunTest, DirectoriesExpandTildeAndVariables) {
  fs::create_directories(home_ + "/mail/in");
  // A directory with this literal name exists, so the answer is accepted as it stands if the text
  // is left unexpanded.
  fs::create_directories(home_ + "/$(touch x)");
  EnvSetting mail("ZT_MAIL", (home_ + "/mail").c_str());
  EnvSetting unset("ZT_UNSET", nullptr);
  struct {
    std::string Typed;
    std::string Stored;
  } cases[] = {
      {"~", home_},
      {"~/mail/in", home_ + "/mail/in"},
      {"$ZT_MAIL", home_ + "/mail"},
      {"${ZT_MAIL}/in", home_ + "/mail/in"},
      {"$HOME/mail$ZT_UNSET/in", home_ + "/mail/in"},
      {"~/$(touch x)", home_ + "/$(touch x)"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Typed);
    HeadlessBackend backend;
    Set_backend(&backend);
    fs::current_path(home_);
    fs::remove(home_ + "/zantrel.cnf");
    // The second Enter accepts the upload default, so one typed answer checks both fields.
    ASSERT_TRUE(backend.type(c.Typed + "<Enter><Enter>" + Keep8));
    Load_config();
    EXPECT_TRUE(backend.script_done()) << backend.console_text();
    std::string file = Read_file(home_ + "/zantrel.cnf");
    EXPECT_EQ(Text_at(file, kDownloadDir), c.Stored);
    EXPECT_EQ(Text_at(file, kUploadDir), c.Stored) << "the upload directory defaults to the download one";
  }
  // The current directory is the test's home, so a shell running the command would have left the
  // file x there.
  EXPECT_FALSE(fs::exists(home_ + "/x")) << "no shell ran";
  Set_backend(&backend_);
}

// Enter alone takes the default in brackets: ~/Downloads, made on a yes,
// then the download directory for the upload one.
TEST_F(FirstRunTest, EmptyAnswersKeepTheDefaultsShown) {
  // The three Enters take the download default, agree to create it, and take the upload default.
  std::string file = Run("<Enter><Enter><Enter>" + Keep8);
  const std::string downloads = home_ + "/Downloads";
  EXPECT_NE(backend_.console_text().find("Enter your download directory: [" + downloads + "] \nCreate " + downloads +
                                         "? (Y/n) \nEnter your upload directory: [" + downloads + "] \n"),
            std::string::npos)
      << backend_.console_text();
  EXPECT_TRUE(fs::is_directory(downloads));
  EXPECT_EQ(Text_at(file, kDownloadDir), downloads);
  EXPECT_EQ(Text_at(file, kUploadDir), downloads);
}

TEST_F(FirstRunTest, HelpTopicIsOneWhileAskingAndZeroAfter) {
  std::vector<int> seen;
  auto look = [&] { seen.push_back(Program.HelpContext); };
  // The callback is queued among the keys, so it samples the topic while questions are being
  // asked: once before the download answer and once between the upload answer and the first
  // archiver. The fixture set the topic to 0, so a 1 must come from the run itself.
  backend_.call(look);
  backend_.type(home_ + "<Enter><Enter>");
  backend_.call(look);
  Run(Keep8);
  EXPECT_EQ(seen, (std::vector<int>{1, 1}));
  EXPECT_EQ(Program.HelpContext, 0);
}

// What a terminal line shows after the bytes the field wrote: "\b" moves
// the cursor back one column, any other byte is written at the cursor.
struct ConsoleLine {
  std::string Cells;
  std::size_t Cursor = 0;

  // Erasing shows up as a space written over a character: "ab\b \b" leaves the cells "a" and a
  // blank with the cursor at 1, and the trailing blank is then dropped. A newline would be kept as
  // a cell, so a field that ended the line itself would not match.
  explicit ConsoleLine(const std::string& bytes) {
    for (char c : bytes) {
      if (c == '\b') {
        if (Cursor > 0) --Cursor;
        continue;
      }
      // The cursor never passes the end of Cells, so a byte either extends the line or overwrites
      // one cell.
      if (Cursor == Cells.size())
        Cells += c;
      else
        Cells[Cursor] = c;
      ++Cursor;
    }
    while (!Cells.empty() && Cells.back() == ' ') Cells.pop_back();
  }
};

struct FieldCase {
  const char* Name;
  int MaxLength;
  std::string Initial;
  std::string Keys;
  std::string Result;
  std::size_t Cursor;  // characters left of the cursor when the field returns
};
// GoogleTest finds this by argument-dependent lookup, so it must stay in the namespace of
// FieldCase; failures then print the case name.
void PrintTo(const FieldCase& c, std::ostream* os) { *os << c.Name; }

class ConsoleFieldKeys : public ::testing::TestWithParam<FieldCase> {
 protected:
  void SetUp() override { Set_backend(&backend_); }
  void TearDown() override { Set_backend(nullptr); }
  HeadlessBackend backend_;
};

// Checks the returned text and the bytes written to the console against each other, so a field
// that edits correctly but redraws wrongly still fails.
TEST_P(ConsoleFieldKeys, ReturnsTheTextTheLineShows) {
  const FieldCase& c = GetParam();
  ASSERT_TRUE(backend_.type(c.Keys));
  EXPECT_EQ(Console_text_field(c.MaxLength, c.Initial), c.Result);
  EXPECT_TRUE(backend_.script_done());

  ConsoleLine line(backend_.console_text());
  EXPECT_EQ(line.Cells, c.Result) << "the line shows what is returned";
  EXPECT_EQ(line.Cursor, c.Cursor);
}

// In RightMovesBack, X makes "aXbc" with the cursor at 2; three Rights reach only 4, the end,
// where Y lands. In EscGivesInitialBack the edited text has 11 characters and the initial one 8,
// so the three left over must be blanked on the line. An accented letter is returned as one byte,
// 0x84. Names become part of the test names, so they must be unique and hold only letters and
// digits.
INSTANTIATE_TEST_SUITE_P(
    Cases, ConsoleFieldKeys,
    ::testing::Values(
        FieldCase{"TypedText", 40, "", "/home/me<Enter>", "/home/me", 8},
        FieldCase{"InitialShownAndKeptOnEnter", 40, "arj a -y", "<Enter>", "arj a -y", 8},
        FieldCase{"BackspaceAtEnd", 40, "", "abc<BS><BS>x<Enter>", "ax", 2},
        FieldCase{"BackspaceInsideClosesTheGap", 40, "abcd", "<Left><Left><BS><Enter>", "acd", 1},
        FieldCase{"BackspaceAtStartDoesNothing", 40, "ab", "<Home><BS><Enter>", "ab", 0},
        FieldCase{"LeftThenInsert", 40, "", "abc<Left><Left>X<Enter>", "aXbc", 2},
        FieldCase{"RightMovesBack", 40, "abc", "<Home><Right>X<Right><Right><Right>Y<Enter>", "aXbcY", 5},
        FieldCase{"HomeAndEnd", 40, "abc", "<Home>X<End>Y<Enter>", "XabcY", 5},
        FieldCase{"DelAtHome", 40, "abc", "<Home><Del><Enter>", "bc", 0},
        FieldCase{"DelInside", 40, "abcd", "<Left><Left><Del><Enter>", "abd", 2},
        FieldCase{"DelAtEndDoesNothing", 40, "ab", "<Del><Enter>", "ab", 2},
        FieldCase{"EscGivesInitialBack", 40, "arj a -y", "<BS><BS>xyz12<Esc>", "arj a -y", 8},
        FieldCase{"EscAfterShortening", 40, "arj a -y", "<Home><Del><Del><Del><Esc>", "arj a -y", 8},
        FieldCase{"TabGivesInitialBack", 40, "zip", "<Home>un<Tab>", "zip", 3},
        FieldCase{"TypingBeyondMaxIgnored", 3, "", "abcde<Enter>", "abc", 3},
        FieldCase{"FullFieldInsertsNothing", 3, "abc", "<Left>X<Enter>", "abc", 2},
        FieldCase{"CtrlKeysIgnored", 40, "", "a<C-b><C-y>b<Enter>", "ab", 2},
        FieldCase{"ExtendedKeysIgnoredAccentsTyped", 40, "", "<F2><Up><PgDn>ä<Ins><Enter>", "\x84", 1},
        FieldCase{"HelpKeyEditsNothing", 40, "a", "<F1>b<Enter>", "ab", 2}),
    [](const auto& info) { return std::string(info.param.Name); });

}  // namespace
