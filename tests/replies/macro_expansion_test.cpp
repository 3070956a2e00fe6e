// The @-code table: what each code turns into for a known packet, message
// on screen, reply store, clock and set of custom macros, and how tokens
// are cut out of a text.
#include <gtest/gtest.h>

#include <ctime>
#include <set>
#include <string>

#include "host/random.h"
#include "qwk/packet_model.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "replies/macro_expansion.h"
#include "replies/reply_store.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/env_setting.h"
#include "support/temp_dir.h"

namespace {

// Fixed_clock reads this on every call, so a test moves the clock by assigning a new value and
// need not install Macro_clock again.
std::time_t fixed_now = 0;
std::time_t Fixed_clock() { return fixed_now; }

// Takes the calendar year and a month from 1 to 12, while std::tm counts years from 1900 and
// months from 0: March 1999 goes in as 99 and 2.
std::time_t Local_time(int year, int month, int day, int hour, int minute) {
  std::tm t{};
  t.tm_year = year - 1900;
  t.tm_mon = month - 1;
  t.tm_mday = day;
  t.tm_hour = hour;
  t.tm_min = minute;
  // A negative value lets mktime work out whether summer time applies; a fixed 0 or 1 could shift
  // the hour in some zones.
  t.tm_isdst = -1;
  return std::mktime(&t);
}

// The expansion reads global state, so SetUp rebuilds it before each test and a test may change it
// freely. TearDown puts back the clock, the packet and the configuration; Reader, BbsRecord,
// ReplyCount and Program keep their values until something sets them again.
struct MacroFixture : ::testing::Test {
  TempDir home;

  void SetUp() override {
    Config = ConfigRecord{};
    Config.ProgramDir = home.path();
    Config.TaglineFile = "tags.txt";
    Config.EditorCommand = "vi -c 'set tw=72'";
    // The line starting with a semicolon is not offered as a tagline, which leaves one candidate
    // and makes @TAG@ predictable whatever the random draw. Its @VER@ shows that codes inside a
    // drawn tagline are expanded too.
    Write_file(home.file("tags.txt"), "; only one usable line\r\nOnly @VER@\r\n");
    Write_file(home.file("other.txt"), "From the other file\n");

    Config.CustomMacroNames[0] = "@LOOP@";
    Config.CustomMacroTexts[0] = "@LOOP@!";
    Config.CustomMacroNames[1] = "@VER@";  // shadowed by the built-in code
    Config.CustomMacroTexts[1] = "shadowed";
    Config.CustomMacroNames[3] = "@SIG@";
    Config.CustomMacroTexts[3] = "Cheers,@SP@@USER@";
    Config.CustomMacroNames[5] = "@SIG@";  // the first of the ten wins
    Config.CustomMacroTexts[5] = "second";
    Config.CustomMacroNames[6] = "@BIG@";
    Config.CustomMacroTexts[6] = "@BIG@@BIG@@BIG@@BIG@@BIG@@BIG@@BIG@@BIG@";

    Packet = PacketModel{};
    Packet.BbsName = "Night Owl BBS";
    Packet.SysopName = "JOE O'SYSOP";
    Packet.UserName = "ANNA-LIISA VIRTANEN";
    Packet.MessageCount = 42;
    // Positions and conference numbers differ: entry 1 is conference 3, the one the message on
    // screen belongs to. Conference 7 is left without a name for the test of unknown conferences.
    Packet.ConferenceTable = {{0, {}}, {3, {}}, {7, {}}};
    Packet.ConferenceTable[0].Name = "Main board";
    Packet.ConferenceTable[1].Name = "Linux";

    Reader.MessageView = MessageViewData{};
    Reader.MessageView.Header.Conference = 3;
    Reader.MessageView.From = "JOHN SMITH";
    Reader.MessageView.To = "ANNA-LIISA";
    Reader.MessageView.Subject = "Re: kernel @VER@ news";

    BbsRecord = BbsRecordData{};
    BbsRecord.BbsMessagesWritten = 123456;
    ReplyCount = 7;
    Program.CurrentSigFile = "night.sig";

    fixed_now = Local_time(1999, 3, 7, 9, 5);
    Macro_clock = Fixed_clock;
    // Fixed seeds start both generators from the same state in each test, so a failure can be
    // repeated.
    Seed_random(1802, 9373);
    Seed_runtime_random(0x12345678);
  }
  void TearDown() override {
    Macro_clock = [] { return std::time(nullptr); };
    Packet = PacketModel{};
    Config = ConfigRecord{};
  }
};

// Text is the string to expand, except in FirstAndLastWordsOfAName, where it is the sender's name.
struct Case {
  const char* Text;
  const char* Expected;
};

}  // namespace

TEST_F(MacroFixture, EveryCodeOfTheTable) {
  // The rows share one fixture state, so none may depend on another having run. Custom names match
  // in either case, as @sig@ shows. An extra @ in front keeps "@@VER@" as written, yet two
  // complete codes side by side both expand.
  const Case cases[] = {
      {"a@SP@b", "a b"},
      {"1@ENTER@2", "1\r\n2"},
      {"@TAGENTER@", "\r\n... "},
      {"@TAG@", "Only 1.16"},
      {"@SIGFILE@", "night.sig"},
      {"@TAGFILE@", "tags.txt"},
      {"@EDITOR@", "vi -c 'set tw=72'"},
      {"@VER@", "1.16"},
      {"@ver@", "1.16"},
      {"@Ver@", "1.16"},
      {"@BBS@", "Night Owl BBS"},
      {"@SYSOP@", "Joe O'sysop"},
      {"@USER@", "Anna-Liisa Virtanen"},
      {"@AREA@", "Linux"},
      {"@AREANUM@", "3"},
      {"@MSGS@", "42"},
      {"@REPLY@", "7"},
      {"@MSGWRITTEN@", "123456"},
      {"@SUBJ@", "Re: kernel @VER@ news"},  // a stranger's text is not expanded again
      {"@FROM@", "John Smith"},
      {"@FROM_FN@", "John"},
      {"@FROM_LN@", "Smith"},
      {"@TO@", "Anna-Liisa"},
      {"@TO_FN@", "Anna-Liisa"},
      {"@TO_LN@", "Anna-Liisa"},
      {"@DATE@", "7.3.1999"},
      {"@TIME@", "09:05"},
      {"@YEAR@", "1999"},
      {"@DOW@", "Sunday"},
      {"@TAG_other.txt@", "From the other file"},
      {"@TAG_missing.txt@", ""},
      {"@RND_X@", "0"},
      {"@RND_0@", "0"},
      {"@RND_@", "0"},
      {"@RND_1@", "1"},
      {"@SIG@", "Cheers, Anna-Liisa Virtanen"},
      {"@sig@ and @SP@", "Cheers, Anna-Liisa Virtanen and  "},
      {"@NOSUCH@", "@NOSUCH@"},
      // Tokens that are not codes.
      {"@VER", "@VER"},
      {"see @VER", "see @VER"},
      {"mail me@", "mail me@"},
      {"x@y", "x@y"},
      {"user@host.org", "user@host.org"},
      {"@@VER@", "@@VER@"},
      {"@VER@@VER@", "1.161.16"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Expand_macros(c.Text), c.Expected) << c.Text;
}

// The default editor setting is shell text; @EDITOR@ names the editor it
// runs now, and a typed command as it stands.
TEST_F(MacroFixture, EditorCodeNamesTheEditorThatRuns) {
  // In the shell, ":-" falls back on an empty variable as well as an unset one, so the row with an
  // empty VISUAL ends at nano. A setting without variables, such as joe, ignores both.
  struct {
    const char* Setting;
    const char* Visual;
    const char* Editor;
    const char* Expected;
  } cases[] = {
      {"${VISUAL:-${EDITOR:-vi}}", "emacs -nw", "nano", "emacs -nw"},
      {"${VISUAL:-${EDITOR:-vi}}", "", "nano", "nano"},
      {"${VISUAL:-${EDITOR:-sensible-editor}}", nullptr, nullptr, "sensible-editor"},
      {"joe", "emacs", nullptr, "joe"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Setting);
    EnvSetting visual("VISUAL", c.Visual);
    EnvSetting editor("EDITOR", c.Editor);
    Config.EditorCommand = c.Setting;
    EXPECT_EQ(Expand_macros("Written with @EDITOR@"), std::string("Written with ") + c.Expected);
  }
}

// Expand_code treats its whole argument as one token: without an @ at both ends and a name between
// them, the argument comes back unchanged.
TEST_F(MacroFixture, ExpandCodeTakesOnlyWholeTokens) {
  EXPECT_EQ(Expand_code("@VER@"), "1.16");
  EXPECT_EQ(Expand_code("VER@"), "VER@");
  EXPECT_EQ(Expand_code("@VER"), "@VER");
  EXPECT_EQ(Expand_code("@"), "@");
  EXPECT_EQ(Expand_code("@@"), "@@");
}

TEST_F(MacroFixture, DateAndTimeFollowTheLocalClock) {
  struct ClockCase {
    std::time_t Now;
    const char *Date, *Time, *Year, *Dow;
  };
  // Day and month carry no leading zero, but hours and minutes always have two digits, as in
  // "7.3.1999" and "09:05".
  const ClockCase cases[] = {
      {Local_time(1999, 3, 7, 9, 5), "7.3.1999", "09:05", "1999", "Sunday"},
      {Local_time(2024, 11, 23, 18, 30), "23.11.2024", "18:30", "2024", "Saturday"},
      {Local_time(2000, 1, 1, 0, 0), "1.1.2000", "00:00", "2000", "Saturday"},
  };
  for (const ClockCase& c : cases) {
    fixed_now = c.Now;
    EXPECT_EQ(Expand_macros("@DATE@ @TIME@ @YEAR@ @DOW@"),
              std::string(c.Date) + " " + c.Time + " " + c.Year + " " + c.Dow);
  }
}

TEST_F(MacroFixture, RandomNumberStaysInItsRange) {
  std::set<std::string> seen;
  for (int i = 0; i < 300; ++i) seen.insert(Expand_macros("@RND_6@"));
  // Comparing whole sets checks two things at once: no draw gives 0 or 7, and both ends of the
  // range do occur within the 300 draws.
  EXPECT_EQ(seen, (std::set<std::string>{"1", "2", "3", "4", "5", "6"}));
}

TEST_F(MacroFixture, UnknownConferenceIsCalledUnknown) {
  // Conference 7 is in the table with an empty name, 9 is not in it at all; both must give the
  // same word, while @AREANUM@ still gives the number.
  Reader.MessageView.Header.Conference = 7;  // listed without a name
  EXPECT_EQ(Expand_macros("@AREA@ @AREANUM@"), "Unknown 7");
  Reader.MessageView.Header.Conference = 9;
  EXPECT_EQ(Expand_macros("@AREA@"), "Unknown");
}

TEST_F(MacroFixture, ResultIsCutTo255Characters) {
  // The limit cuts through an expanded value instead of dropping it: 250 characters leave room for
  // five, the "Anna-" of the user's name.
  EXPECT_EQ(Expand_macros(std::string(250, 'x') + "@USER@"), std::string(250, 'x') + "Anna-");
  EXPECT_EQ(Expand_macros(std::string(300, 'y')), std::string(255, 'y'));
}

TEST_F(MacroFixture, SelfNamingMacrosEnd) {
  // Eight levels deep the name stays as written.
  EXPECT_EQ(Expand_macros("@LOOP@"), "@LOOP@!!!!!!!!");
  // Eight copies of itself per level: the 255 characters fill up long before.
  std::string big = Expand_macros("@BIG@");
  // One level gives eight names of 5 characters, 40 in all, and the next would give 320, already
  // over the limit. Unbounded, eight levels would make 8^8 copies, over 16 million, so the length
  // limit has to stop the work early.
  EXPECT_EQ(big.size(), 255u);
  EXPECT_EQ(big.substr(0, 10), "@BIG@@BIG@");
}

TEST_F(MacroFixture, TaglineCodesInsideATaglineDrawAgainToADepth) {
  // The tagline file is rewritten between expansions within this test, so each expansion must see
  // the file's present contents, not lines kept from an earlier draw.
  Write_file(home.file("tags.txt"), "Tag: @TAG_other.txt@ @VER@\n");
  EXPECT_EQ(Expand_macros("@TAG@"), "Tag: From the other file 1.16");
  // A file naming itself ends eight taglines deep.
  Write_file(home.file("tags.txt"), "x @TAG@\n");
  EXPECT_EQ(Expand_macros("@TAG@"), "x x x x x x x x @TAG@");
  // A file of nothing but such comments gives up after its tries, and ends.
  Write_file(home.file("tags.txt"), ";@TAG@\n");
  // When the tries run out, the comment line is used after all, so each of the eight levels leaves
  // one semicolon before the unexpanded code.
  EXPECT_EQ(Expand_macros("@TAG@"), ";;;;;;;;@TAG@");
}

TEST_F(MacroFixture, FirstAndLastWordsOfAName) {
  const Case cases[] = {
      {"MARY ANN DE LA CRUZ", "Mary/Cruz"},
      {"CHER", "Cher/Cher"},
      {"", "/"},
  };
  for (const Case& c : cases) {
    Reader.MessageView.From = c.Text;
    // The slash keeps the two results apart: middle words are dropped, a single word serves as
    // both first and last, and an empty name leaves just the slash.
    EXPECT_EQ(Expand_macros("@FROM_FN@/@FROM_LN@"), c.Expected) << c.Text;
  }
}
