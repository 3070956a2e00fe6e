// The user's areas as a QWKE packet's TOREADER.EXT tells them: which flags
// count, and how the area lists show them without moving their columns.
#include <gtest/gtest.h>

#include <string>

#include "host/video.h"
#include "qwk/toreader_file.h"
#include "reader/reader_state.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

std::string Cells(const VideoMemory& s, int row, int from, int to) {
  std::string text;
  for (int column = from; column <= to; ++column) text += Cp437_byte(s.at(column, row).Char);
  return text;
}

// A list line from column 8 as the reader's lists draw it: "#" and the
// number in 4 digits, the name, from column 48 the pending mark, the
// subscription, R and F, from column 57 the count and two blanks.
std::string Line(const std::string& number, const std::string& name, const std::string& flags,
                 const std::string& count) {
  std::string line = "#" + std::string(4 - number.size(), ' ') + number + " " + name;
  line.resize(40, ' ');
  line += flags;
  line.resize(49, ' ');
  line += count + "  ";
  line.resize(56, ' ');
  return line;
}

// Subscription letter, R and F of one AREA line's flags.
std::string Flags_of(const std::string& line) {
  auto areas = Parse_toreader(line);
  if (areas.empty()) return "none";
  const AreaFlags& f = areas.begin()->second;
  return std::string(1, f.Subscribed) + (f.ReadOnly ? "R" : "-") + (f.Forced ? "F" : "-");
}

TEST(ToreaderFile, FlagLettersAreCaseSensitiveAndUnknownOnesIgnored) {
  struct Case {
    const char* Line;
    const char* Flags;
  } cases[] = {
      {"AREA 3001 aOwFRLH\r\n", "aRF"},
      {"AREA 3002 OwE", " --"},
      {"AREA 3003 pOwQH", "p--"},
      {"AREA 3004 gX", "g--"},
      {"AREA 3005 pa", "a--"},        // "a" says more than "p"
      {"AREA 3006 AfrPkB&", " --"},  // upper A, lower f and r are other flags
      {"area 3007 a", "a--"},         // the keyword in any case
      {"AREA\t3008\tR", " R-"},
      {"AREA 3009", " --"},
      {"AREA x12 a", "none"},
      {"AREA 99999 a", "none"},
      {"ALIAS SomeUser", "none"},
      {"BULL 3 a", "none"},
  };
  for (const Case& c : cases) EXPECT_EQ(Flags_of(c.Line), c.Flags) << c.Line;
}

TEST(ToreaderFile, AnAreaListedTwiceKeepsItsFirstLine) {
  auto areas = Parse_toreader("ALIAS Me\r\nAREA 1 a\r\nAREA 1 F\nAREA 2 p");
  ASSERT_EQ(areas.size(), 2u);
  EXPECT_EQ(areas[1].Subscribed, 'a');
  EXPECT_FALSE(areas[1].Forced);
  EXPECT_EQ(areas[2].Subscribed, 'p');
}

TEST(ToreaderFile, DoorIdNamesTheControlNameAndItsCommands) {
  PacketAreas areas;
  Parse_door_controls("DOOR = Synchronet\r\nCONTROLNAME = SBBS\r\ncontroltype = add\r\nCONTROLTYPE=DROP\r\n"
                      "CONTROLTYPE = RESET\r\nMIXEDCASE = YES\r\n",
                      areas);
  EXPECT_EQ(areas.ControlName, "SBBS");
  EXPECT_EQ(areas.ControlTypes, (std::set<std::string>{"ADD", "DROP", "RESET"}));
  PacketAreas too_long;
  Parse_door_controls("CONTROLNAME = A NAME LONGER THAN ANY TO FIELD\r\n", too_long);
  EXPECT_EQ(too_long.ControlName, "");
}

PacketBuilder Qwke_packet() {
  PacketBuilder p;
  p.bbs("Dove BBS", "DOVE");
  p.conference(0, "E-mail").conference(1001, "General").conference(1002, "Sysop news");
  p.conference(2001, "Programming").conference(2002, "Trading post");
  p.message({.Conference = 1001, .Subject = "Hello"});
  p.message({.Conference = 2001, .Subject = "Code"});
  p.raw_file("TOREADER.EXT",
             "ALIAS John Smith\r\nAREA 1001 aOwQH\r\nAREA 1002 aOwFRLH\r\nAREA 2001 pOwE\r\nAREA 2002 OwE\r\n");
  return p;
}

// The reader opens both lists at column 5, row 6: line k on row 6 + k,
// the flags from column 48, the count from column 57.
TEST(AreaFlags, TheListsShowSubscriptionReadOnlyAndForced) {
  ReaderRun run(Qwke_packet());
  run.keys().type("a");
  run.keys().snap("jump");
  run.keys().type("<Esc><Tab>areas<Enter>");
  run.keys().snap("all");
  run.keys().type("<Esc>");
  run.start();
  const VideoMemory& jump = run.snapshot("jump");
  EXPECT_EQ(Cells(jump, 7, 8, 63), Line("1001", "General", " a", "1"));
  EXPECT_EQ(Cells(jump, 8, 8, 63), Line("2001", "Programming", " p", "1"));
  const VideoMemory& all = run.snapshot("all");
  EXPECT_NE(Cells(all, 6, 5, 65).find("Areas"), std::string::npos);
  EXPECT_EQ(Cells(all, 7, 8, 63), Line("0", "E-mail", "", "0"));
  EXPECT_EQ(Cells(all, 8, 8, 63), Line("1001", "General", " a", "1"));
  EXPECT_EQ(Cells(all, 9, 8, 63), Line("1002", "Sysop news", " aRF", "0"));
  EXPECT_EQ(Cells(all, 10, 8, 63), Line("2001", "Programming", " p", "1"));
  EXPECT_EQ(Cells(all, 11, 8, 63), Line("2002", "Trading post", "", "0"));
  EXPECT_EQ(Cells(all, 22, 5, 65),
            "\xC0\xC4\xC4\xC4\xC4 [ins] add  [p] to you only  [del] drop  [r] reset \xC4\xC4\xC4\xC4\xD9");
}

TEST(AreaFlags, AClassicPacketShowsNoFlagsAndNoKeys) {
  PacketBuilder classic;
  classic.conference(0, "E-mail").conference(1001, "General");
  classic.message({.Conference = 1001, .Subject = "Hello"});
  ReaderRun run(classic);
  run.keys().type("<Tab>areas<Enter>");
  run.keys().snap("all");
  run.keys().type("<Esc>");
  run.start();
  const VideoMemory& all = run.snapshot("all");
  EXPECT_EQ(Cells(all, 8, 8, 63), Line("1001", "General", "", "1"));
  EXPECT_EQ(Cells(all, 22, 6, 64), std::string(59, '\xC4'));
}

}  // namespace
