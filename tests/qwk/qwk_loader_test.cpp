// The packet loader on built packets: control.dat fields, the conference
// table, index order and counts, MBF block numbers, and packets from
// strangers with garbage lines, lying counts and bad index records.
#include <gtest/gtest.h>

#include <array>

#include <memory>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/packet_dir_test.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

// control.dat listing conference 0 "Main Board"; line N is element N - 1.
std::vector<std::string> Control_lines() {
  // Element 10 is the index of the last conference, not a count, so "0" announces one number and
  // name pair, at elements 11 and 12. The three file names follow it at 13 to 15. Tests overwrite
  // elements by position, so a line added in the middle would shift what they change.
  return {"Test BBS",   "Anytown", "555-1234", "Sysop Name", "00000,TESTBBS", "03-21-1999,18:30:00",
          "JOHN SMITH", "",        "0",        "1",          "0",             "0",
          "Main Board", "HELLO",   "NEWS",     "GOODBYE"};
}

// The line end also follows the last line; a test that wants a file without it has to cut it off
// again.
std::string Join(const std::vector<std::string>& lines, const std::string& end = "\r\n") {
  std::string out;
  for (const auto& line : lines) out += line + end;
  return out;
}

// The block count is passed as text so that a test can put "abc", "-7" or "999999" in the header.
TestMessage Message(uint16_t conference, const std::string& subject = "Test", const std::string& blocks = "",
                    const std::string& text = "Hello") {
  TestMessage m;
  m.Conference = conference;
  m.Subject = subject;
  m.Blocks = blocks;
  m.Text = text;
  return m;
}

// The conferences come out in index order with repeats kept, so a comparison checks the order of
// the model as well as its contents.
std::vector<int> Index_conferences() {
  std::vector<int> out;
  for (const auto& e : Packet.MessageIndex) out.push_back(e.Conference);
  return out;
}

std::vector<int32_t> Index_blocks() {
  std::vector<int32_t> out;
  // The braces refuse a narrowing conversion: this stops compiling if Block becomes an integer
  // type with values int32_t cannot hold.
  for (const auto& e : Packet.MessageIndex) out.push_back(int32_t{e.Block});
  return out;
}

// Load_qwk_packet takes no path. It reads the current directory, which for these tests is temp,
// and leaves its result in the global Packet, so each check must come before the next load.
struct LoaderTest : PacketDirTest {
  // Three one-block-text messages in conference 0: headers at blocks 2, 4, 6.
  PacketBuilder Three_messages() {
    // The builder is returned unwritten, so a test can still add conferences or replace whole
    // files before calling write.
    PacketBuilder p;
    p.conference(0, "Main Board");
    for (int i = 0; i < 3; ++i) p.message(Message(0, "Message " + std::to_string(i + 1)));
    return p;
  }

  uint8_t Load_with_control(const std::string& control) {
    // The given text replaces the control.dat the builder would make. Other files a test has
    // already put in temp stay there, which is how the information files get into the packet.
    Three_messages().raw_file("control.dat", control).write(temp.path());
    // As opening a packet does: the BBS record is named after the packet.
    uint8_t error = Load_qwk_packet();
    // After a failed load there is no packet to take a name from, so the BBS record is left alone.
    if (error == 0) Name_bbs_record_from_packet();
    return error;
  }

  // Zero capacity is asked for besides emptiness because clear() alone would keep the storage: a
  // failed load has to give the memory back too.
  void Expect_model_empty() {
    EXPECT_TRUE(Packet.ConferenceTable.empty());
    EXPECT_EQ(Packet.ConferenceTable.capacity(), 0u);
    EXPECT_TRUE(Packet.MessageIndex.empty());
    EXPECT_EQ(Packet.MessageIndex.capacity(), 0u);
    EXPECT_EQ(Packet.MessageCount, 0);
    EXPECT_EQ(Packet.ConferenceMessageCounts[0], 0);
  }
};

// --- Layout of the model ---------------------------------------------------

TEST_F(LoaderTest, ConferencesZeroOneSeventeenGiveIndexInConferenceOrder) {
  PacketBuilder p;
  p.conference(0, "Main Board").conference(1, "Empty").conference(17, "Modems");
  // Written interleaved, read by conference: 0's three first, then 17's two.
  p.message(Message(17, "m17a")).message(Message(0, "m0a"));
  p.message(Message(0, "m0b")).message(Message(17, "m17b"));
  p.message(Message(0, "m0c"));
  p.write(temp.path());

  ASSERT_EQ(Load_qwk_packet(), 0);
  EXPECT_EQ(Packet.MessageCount, 5);
  EXPECT_EQ(Index_conferences(), (std::vector<int>{0, 0, 0, 17, 17}));
  // Each message takes a header block and a text block, and block 1 is the packet header. In the
  // order written, m17a is at 2, m0a at 4, m0b at 6, m17b at 8 and m0c at 10. Grouped by
  // conference that gives 4, 6, 10 and then 2, 8.
  EXPECT_EQ(Index_blocks(), (std::vector<int32_t>{4, 6, 10, 2, 8}));
  EXPECT_EQ(Packet.ConferenceMessageCounts[0], 3);
  EXPECT_EQ(Packet.ConferenceMessageCounts[1], 0);
  EXPECT_EQ(Packet.ConferenceMessageCounts[17], 2);
  // This is a position in ConferenceTable, while HighestConference is a conference number.
  // ConferenceMessageCounts goes by number too, which is why 17 is used as its subscript above and
  // 2 would be wrong.
  EXPECT_EQ(Packet.LastConferenceIndex, 2);
  EXPECT_EQ(Packet.HighestConference, 17);
  ASSERT_EQ(Packet.ConferenceTable.size(), 3u);
  EXPECT_EQ(Packet.ConferenceTable[1].Number, 1);
  EXPECT_EQ(Packet.ConferenceTable[1].Name, "Empty");
  EXPECT_EQ(Packet.ConferenceTable[2].Number, 17);
  EXPECT_EQ(Packet.ConferenceTable[2].Name, "Modems");

  DosFile messages("messages.dat", DosFile::Mode::Read);
  QwkHeader header;
  // Entry 3 is the first one of conference 17, so its block must lead back to the message written
  // first.
  ASSERT_TRUE(Read_message_header(messages, Packet.MessageIndex[3].Block, header));
  EXPECT_EQ(std::string(header.Subject, 4), "m17a");
}

TEST_F(LoaderTest, UnlistedConferenceCountsOnlyUpToTheHighestListed) {
  PacketBuilder p;
  p.conference(0, "Main Board").conference(9, "Nine");
  p.message(Message(5)).message(Message(12)).message(Message(0));
  p.write(temp.path());

  ASSERT_EQ(Load_qwk_packet(), 0);
  // Conference 5 is not in the table but lies below 9, so its index file is still read. The files
  // are tried by number up to the highest listed one, not by going through the table.
  EXPECT_EQ(Index_conferences(), (std::vector<int>{0, 5}));
  EXPECT_EQ(Packet.ConferenceMessageCounts[5], 1);
  EXPECT_EQ(Packet.ConferenceMessageCounts[12], 0);  // 12 > HighestConference 9: never opened
}

TEST_F(LoaderTest, ConferenceSixThousandIsClampedAway) {
  PacketBuilder p;
  p.conference(0, "Main Board").conference(6000, "Too High");
  p.message(Message(0));
  // 6000.ndx holds a usable record that must not appear. 5000.ndx belongs to no listed conference
  // but sits exactly on the limit, so it is read, and its two equal records both count.
  p.raw_file("6000.ndx", Ndx_records({2})).raw_file("5000.ndx", Ndx_records({2, 2}));
  p.write(temp.path());

  ASSERT_EQ(Load_qwk_packet(), 0);
  EXPECT_EQ(Packet.HighestConference, 5000);
  EXPECT_EQ(Packet.ConferenceTable[1].Number, 6000);  // listed as it is, matched by nobody
  EXPECT_EQ(Index_conferences(), (std::vector<int>{0, 5000, 5000}));
  EXPECT_EQ(Packet.ConferenceMessageCounts[5000], 2);
}

// Numbers are padded with zeros to three digits, and longer ones are written whole rather than
// cut.
TEST(IndexFileName, ThreeDigitsUpToNinetyNine) {
  const std::pair<int, const char*> cases[] = {
      {0, "000.ndx"}, {7, "007.ndx"}, {99, "099.ndx"}, {100, "100.ndx"}, {999, "999.ndx"}, {5000, "5000.ndx"}};
  for (const auto& [conference, name] : cases) EXPECT_EQ(Index_file_name(conference), name);
}

// The first three bytes are the fraction, lowest byte first, with the sign in the top bit of the
// third; the fourth is the exponent. The sign bit's place stands for a leading 1 that is not
// stored. For 3, the third byte 0x40 gives 0xC00000, and exponent 0x82 is 22 below 0x98, where no
// shift is needed: 0xC00000 >> 22 = 3.
TEST(MbfToInt, BlockNumbersAsBasicStoresThem) {
  struct Case {
    uint8_t Bytes[4];
    int32_t Value;
  };
  const Case cases[] = {
      {{0x00, 0x00, 0x00, 0x82}, 2},
      {{0x00, 0x00, 0x40, 0x82}, 3},
      {{0x00, 0x00, 0x00, 0x00}, 0},
      {{0x12, 0x34, 0x56, 0x00}, 0},  // exponent 0 is zero whatever the fraction
      {{0x00, 0x00, 0x00, 0x81}, 1},
      {{0x00, 0x00, 0x80, 0x82}, -2},
      {{0x00, 0x00, 0xC0, 0x82}, -3},
      {{0x00, 0x00, 0x20, 0x8B}, 1280},
      {{0x00, 0xFF, 0x7F, 0x90}, 65535},
      {{0x00, 0x00, 0x00, 0x01}, 0},                        // far below one
      {{0xFF, 0xFF, 0x7F, 0x98}, 16777215},                 // the whole fraction, no shift
      {{0x00, 0x00, 0x00, 0xA0}, 2147483647},               // 2^31 does not fit: saturated
      {{0xFF, 0xFF, 0xFF, 0xFF}, -2147483647 - 1},          // huge negative: saturated
      {{0x00, 0x00, 0x80, 0xA0}, -2147483647 - 1},          // exactly -2^31
  };
  // The casts to int make a failure print the bytes as hex numbers; a uint8_t would be printed as
  // a character.
  for (const auto& c : cases)
    EXPECT_EQ(Mbf_to_int(c.Bytes), c.Value) << std::hex << int(c.Bytes[0]) << " " << int(c.Bytes[1]) << " "
                                            << int(c.Bytes[2]) << " " << int(c.Bytes[3]);
}

// --- control.dat fields ----------------------------------------------------

TEST_F(LoaderTest, IdentityLinesFromControlDat) {
  auto lines = Control_lines();
  lines[3] = "Sysop, Sysop";
  ASSERT_EQ(Load_with_control(Join(lines)), 0);
  EXPECT_EQ(Packet.BbsName, "Test BBS");
  EXPECT_EQ(Packet.SysopName, "Sysop");
  EXPECT_EQ(Packet.BbsId, "TESTBBS");
  EXPECT_EQ(Packet.PacketDate, "03-21-1999,18:30:00");
  EXPECT_EQ(Packet.UserName, "JOHN SMITH");
  // The load does not fill these two. They come from Name_bbs_record_from_packet, which
  // Load_with_control calls after a load that succeeded.
  EXPECT_EQ(BbsRecord.BbsRecordName, "Test BBS");
  EXPECT_EQ(BbsRecord.BbsRecordId, "TESTBBS");
}

TEST_F(LoaderTest, PacketDateWithAndWithoutEuropeanDates) {
  struct Case {
    uint8_t European;
    const char* Line;
    const char* Date;
  };
  const Case cases[] = {
      {1, "03-21-1999,18:30:00", "21.03.1999,18:30:00"},
      {0, "03-21-1999,18:30:00", "03-21-1999,18:30:00"},
      {1, "06-29-2026,19:52", "29.06.2026,19:52"},
      {1, "03-21", "03-21"},  // too short to rearrange
      {1, "", ""},
  };
  for (const auto& c : cases) {
    // The date is rearranged during the load, so the setting has to be in place before it. It is
    // set in each case because Config is global and would carry over from the one before.
    Config.EuropeanDates = c.European;
    auto lines = Control_lines();
    lines[5] = c.Line;
    ASSERT_EQ(Load_with_control(Join(lines)), 0) << c.Line;
    EXPECT_EQ(Packet.PacketDate, c.Date) << c.Line;
  }
}

TEST_F(LoaderTest, SysopAndBbsIdAroundTheirCommas) {
  struct Case {
    const char* Line4;
    const char* Line5;
    const char* Sysop;
    const char* BbsId;
  };
  // The sysop name ends at the first comma, or is the whole line if there is none. The id is what
  // follows the comma, so "MYBBS" without one gives an empty id. Unsafe characters are replaced
  // one for one: the six dots and slashes of "../../e" become six underscores.
  const Case cases[] = {
      {"Sysop, Sysop", "0,MYBBS", "Sysop", "MYBBS"},
      {"No Comma", "MYBBS", "No Comma", ""},
      {",Leading", "PCBOARD,UNNAMED", "", "UNNAMED"},
      {"A,B,C", "1,LONGBBSNAME", "A", "LONGBBSN"},  // at most 8
      {"x", "1,../../e", "x", "______e"},           // the id names files: only safe characters
      {"x", "1,A B*c-_", "x", "A_B_c-_"},
      {"x", "1,", "x", ""},
  };
  for (const auto& c : cases) {
    auto lines = Control_lines();
    lines[3] = c.Line4;
    lines[4] = c.Line5;
    ASSERT_EQ(Load_with_control(Join(lines)), 0) << c.Line5;
    EXPECT_EQ(Packet.SysopName, c.Sysop) << c.Line4;
    EXPECT_EQ(Packet.BbsId, c.BbsId) << c.Line5;
    EXPECT_EQ(BbsRecord.BbsRecordId, c.BbsId) << c.Line5;
  }
}

TEST_F(LoaderTest, InformationFilesEmptiedWhenAbsentKeptWhenPresent) {
  // "sub/bye" and "up" are really created, so when a path to one of them is refused, it is the
  // path that is refused and not a missing file.
  Write_file(temp.file("hello"), "Welcome!");
  Write_file(temp.file("newfiles.dat"), "files");
  Write_file(temp.file("sub/bye"), "x");
  Write_file(temp.file("up"), "x");
  auto lines = Control_lines();
  lines[13] = "HELLO";   // on disk as "hello": found whatever the case
  lines[14] = "NEWS";    // not in the packet
  lines[15] = "sub/bye"; // a path leads out of the packet's flat directory
  ASSERT_EQ(Load_with_control(Join(lines)), 0);
  EXPECT_EQ(Packet.WelcomeFile, "HELLO");
  EXPECT_EQ(Packet.NewsFile, "");
  EXPECT_EQ(Packet.GoodbyeFile, "");
  EXPECT_EQ(Packet.NewFilesFile, "newfiles.dat");

  // This path leaves the packet directory and comes straight back to the existing file "up". It is
  // still refused, although the plain name "up" on the next line is accepted.
  lines[13] = "../" + temp.path().substr(temp.path().rfind('/') + 1) + "/up";
  lines[14] = "up";
  // No line of control.dat names newfiles.dat; it is found by being there. The second load must
  // therefore clear NewFilesFile instead of keeping the value of the first.
  ASSERT_EQ(Delete_file("newfiles.dat"), true);
  ASSERT_EQ(Load_with_control(Join(lines)), 0);
  EXPECT_EQ(Packet.WelcomeFile, "");
  EXPECT_EQ(Packet.NewsFile, "up");
  EXPECT_EQ(Packet.NewFilesFile, "");
}

TEST_F(LoaderTest, UpperCaseFileNamesLoad) {
  // Index_file_name gives "000.ndx", so the three messages are found only if the lookup ignores
  // case.
  Three_messages().upper_case_names().write(temp.path());
  ASSERT_TRUE(File_is_regular(temp.file("000.NDX")));
  ASSERT_EQ(Load_qwk_packet(), 0);
  EXPECT_EQ(Packet.MessageCount, 3);
}

TEST_F(LoaderTest, MissingFilesOrNoRecordsAreNotUsable) {
  struct Case {
    const char* Name;
    std::vector<const char*> Remove;
    std::string Ndx;  // replaces 000.ndx unless "keep"
  };
  // The short index has 4 bytes where a record takes 5. Its length is passed explicitly because
  // the text begins with a zero byte, at which a plain literal would end. The bad records point to
  // block 0, to the packet header in block 1, and past the end of the file.
  const Case cases[] = {
      {"no .ndx at all", {"000.ndx"}, "keep"},
      {"no control.dat", {"control.dat"}, "keep"},
      {"no messages.dat", {"messages.dat"}, "keep"},
      {"only a short .ndx", {}, std::string("\x00\x00\x00\x82", 4)},
      {"only bad records", {}, Ndx_records({0, 1, 9999})},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    // A packet loaded before must not show through a failed load.
    ASSERT_EQ(Load_with_control(Join(Control_lines())), 0);
    // The broken packet gets a directory of its own, so that temp still holds a good one for the
    // first load of the next case.
    TempDir fresh;
    PacketBuilder p = Three_messages();
    if (c.Ndx != "keep") p.raw_file("000.ndx", c.Ndx);
    p.write(fresh.path());
    ASSERT_TRUE(Change_directory(fresh.path()));
    for (const char* name : c.Remove) ASSERT_TRUE(Delete_file(name));
    EXPECT_EQ(Load_qwk_packet(), 1);
    Expect_model_empty();
    // Load_with_control writes to temp but loads from the current directory, so the next case
    // needs temp to be current again.
    ASSERT_TRUE(Change_directory(temp.path()));
  }
}

// --- control.dat from strangers ------------------------------------------------

TEST_F(LoaderTest, GarbageAndMissingLinesInControlDat) {
  struct Case {
    const char* Name;
    std::string Control;
    uint8_t Error;
    std::vector<int> Numbers;  // the conference table
    const char* Welcome;
  };
  auto lines = Control_lines();
  // The lines are copied before one is changed, so no case sees the change of another.
  auto with = [&](int index, const std::string& value) {
    auto l = lines;
    l[static_cast<std::size_t>(index)] = value;
    return Join(l);
  };
  auto first = [&](std::size_t n) { return Join(std::vector<std::string>(lines.begin(), lines.begin() + n)); };
  // Text that is no number reads as 0, and a number too large stops at 32767. With the huge count,
  // five lines are left after it, and they are used up in pairs: "0" with "Main Board", "HELLO"
  // with "NEWS", and "GOODBYE" without a name. That makes three conferences numbered 0, and no
  // line remains for the welcome file.
  const Case cases[] = {
      {"empty file", "", 1, {}, ""},
      {"ends after line 5", first(5), 1, {}, ""},
      {"ends after the count", first(11), 1, {}, ""},
      {"ends before a name", first(12), 0, {0}, ""},
      {"ends before the file names", first(13), 0, {0}, ""},
      {"LF line ends", Join(lines, "\n"), 0, {0}, "HELLO"},
      {"no final line end", Join(lines).substr(0, Join(lines).size() - 2), 0, {0}, "HELLO"},
      {"count not a number", with(10, "many"), 0, {0}, "HELLO"},
      {"count with trailing text", with(10, " 0 conferences"), 0, {0}, "HELLO"},
      {"negative count", with(10, "-5"), 1, {}, ""},
      {"count -1", with(10, "-1"), 1, {}, ""},
      {"number not a number", with(11, "x17"), 0, {0}, "HELLO"},
      {"negative number", with(11, "-3"), 0, {-3}, "HELLO"},
      {"number past 16 bits", with(11, "99999999999"), 0, {32767}, "HELLO"},
      {"ctrl-z ends the text", first(13) + "\x1A" + "HELLO\r\n", 0, {0}, ""},
      // The file holds 2 more lines than one conference needs: read as pairs.
      {"huge count", with(10, "2000000000"), 0, {0, 0, 0}, ""},
  };
  Write_file(temp.file("HELLO"), "hi");
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    ASSERT_EQ(Load_with_control(c.Control), c.Error);
    std::vector<int> numbers;
    for (const auto& conference : Packet.ConferenceTable) numbers.push_back(conference.Number);
    EXPECT_EQ(numbers, c.Numbers);
    // With an error the expected table is empty, and size() - 1 would wrap round to a huge value
    // in the check below.
    if (c.Error) continue;
    EXPECT_EQ(Packet.LastConferenceIndex, c.Numbers.size() - 1);
    EXPECT_EQ(Packet.WelcomeFile, c.Welcome);
    // The count stays 3 even where the table lists only -3 or 32767, because 000.ndx is read
    // whether or not conference 0 is listed.
    EXPECT_EQ(Packet.MessageCount, 3);
  }
  // The good file for comparison: the same lines find HELLO.
  ASSERT_EQ(Load_with_control(Join(lines)), 0);
  EXPECT_EQ(Packet.WelcomeFile, "HELLO");
}

TEST_F(LoaderTest, LongLinesAreCutAndTheRestSkipped) {
  auto lines = Control_lines();
  lines[0] = std::string(100000, 'B');
  // The comma lies beyond the 64 characters that are kept, so the name is cut by length and not by
  // the comma.
  lines[3] = std::string(300, 'S') + ",x";
  // If the rest of a cut line were not skipped, the 9 at its end would be taken for the next line,
  // the conference name.
  lines[11] = "0" + std::string(1000, ' ') + "9";
  lines[12] = std::string(31, 'N') + "cut here" + std::string(80, 'n');
  ASSERT_EQ(Load_with_control(Join(lines)), 0);
  EXPECT_EQ(Packet.BbsName, std::string(64, 'B'));
  EXPECT_EQ(BbsRecord.BbsRecordName, std::string(32, 'B'));
  EXPECT_EQ(Packet.SysopName, std::string(64, 'S'));
  EXPECT_EQ(Packet.BbsId, "TESTBBS");  // the next line is still line 5
  EXPECT_EQ(Packet.ConferenceTable[0].Number, 0);
  EXPECT_EQ(Packet.ConferenceTable[0].Name, std::string(31, 'N'));
  EXPECT_EQ(Packet.UserName, "JOHN SMITH");
}

TEST_F(LoaderTest, ConferenceTableHoldsAtMost65536Entries) {
  auto lines = Control_lines();
  // Ten elements are kept, so the count pushed next lands at element 10, where the loader expects
  // it.
  lines.resize(10);
  // A last index of 70000 asks for 70001 conferences, and the loop below supplies them all, so it
  // is the limit that ends the table and not the end of the file.
  lines.push_back("70000");
  for (int i = 0; i < 70001; ++i) {
    lines.push_back(std::to_string(i % 3));
    lines.push_back("C");
  }
  ASSERT_EQ(Load_with_control(Join(lines)), 0);
  EXPECT_EQ(Packet.ConferenceTable.size(), 65536u);
  EXPECT_EQ(Packet.LastConferenceIndex, 65535);
  EXPECT_EQ(Packet.HighestConference, 2);
}

// --- .ndx files and messages.dat from strangers -----------------------------

TEST_F(LoaderTest, IndexRecordsOutsideMessagesDatAreSkipped) {
  // messages.dat: packet header + 3 messages of 2 blocks = 7 blocks, 896 bytes.
  struct Case {
    const char* Name;
    std::string Ndx;
    int CutMessages;  // bytes cut off the end of messages.dat
    std::vector<int32_t> Kept;
  };
  // Only the position is checked, not whether a header is there: block 7 is text, but its bytes
  // 768 to 895 lie inside the 896, so it is kept. With one byte cut off, its last byte is missing
  // and it is skipped. A record is 5 bytes, so 3 or 4 left over at the end are ignored.
  const Case cases[] = {
      {"good records", Ndx_records({2, 4, 6}), 0, {2, 4, 6}},
      {"block 0 and 1", Ndx_records({0, 1, 4}), 0, {4}},
      {"negative", Ndx_records({-4, 6}), 0, {6}},
      {"beyond the end", Ndx_records({8, 70000, 2147483647, 6}), 0, {6}},
      {"last whole block", Ndx_records({7}), 0, {7}},
      {"header partly past the end", Ndx_records({2, 7}), 1, {2}},
      {"truncated record", Ndx_records({2, 4}) + std::string("\x00\x00\x40", 3), 0, {2, 4}},
      {"huge exponent", std::string("\x00\x00\x00\xFF\x00", 5) + Ndx_records({4}), 0, {4}},
      {"no whole record", std::string("\x00\x00\x00\x82", 4) + Ndx_records({}), 0, {}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    PacketBuilder p = Three_messages();
    std::string messages = p.messages_dat();
    ASSERT_EQ(messages.size(), 896u);
    messages.resize(messages.size() - static_cast<std::size_t>(c.CutMessages));
    // Conference 1 keeps the packet usable when conference 0 has nothing left.
    p.conference(1, "Other").raw_file("001.ndx", Ndx_records({2}));
    p.raw_file("000.ndx", c.Ndx).raw_file("messages.dat", messages).write(temp.path());
    ASSERT_EQ(Load_qwk_packet(), 0);
    std::vector<int32_t> kept;
    for (const auto& entry : Packet.MessageIndex)
      if (entry.Conference == 0) kept.push_back(int32_t{entry.Block});
    EXPECT_EQ(kept, c.Kept);
    EXPECT_EQ(Packet.ConferenceMessageCounts[0], c.Kept.size());
    // The one added is the record of conference 1.
    EXPECT_EQ(Packet.MessageCount, c.Kept.size() + 1);
  }
}

TEST_F(LoaderTest, EveryIndexedHeaderReadsInsideTheFile) {
  PacketBuilder p;
  p.conference(0, "Main Board");
  p.message(Message(0, "not a number", "abc"));
  p.message(Message(0, "runs past the end", "999999"));
  p.message(Message(0, "negative", "-7"));
  p.message(Message(0, "last", "", std::string(300, 'x')));
  std::string messages = p.messages_dat();
  messages.resize(messages.size() - 200);  // the last text is cut short
  // Records at every block, text blocks included, and past the end.
  std::vector<int32_t> blocks;
  // The range begins below the first block and goes on past the last, so both limits of the check
  // are crossed.
  for (int32_t b = -1; b <= 15; ++b) blocks.push_back(b);
  p.raw_file("messages.dat", messages).raw_file("000.ndx", Ndx_records(blocks)).write(temp.path());

  ASSERT_EQ(Load_qwk_packet(), 0);
  int64_t size = static_cast<int64_t>(messages.size());
  // The packet header and three short messages take 7 blocks and the last message 4, in all 1408
  // bytes, or 1208 after the cut. That is 9 whole blocks; without block 1, blocks 2 to 9 remain,
  // so 8 messages. The wrong block counts in the headers make no difference.
  EXPECT_EQ(Packet.MessageCount, size / 128 - 1);
  DosFile file("messages.dat", DosFile::Mode::Read);
  for (const auto& entry : Packet.MessageIndex) {
    QwkHeader header;
    EXPECT_TRUE(Read_message_header(file, entry.Block, header)) << entry.Block;
    EXPECT_LE(static_cast<int64_t>(entry.Block) * 128, size);
  }
}

TEST_F(LoaderTest, IndexStopsAtMaxMessages) {
  PacketBuilder p = Three_messages();
  p.conference(1, "More");
  // The records all point to block 2. Repeated records are kept, so the index can be filled
  // without a messages.dat of that size.
  p.raw_file("000.ndx", Ndx_records(std::vector<int32_t>(MaxMessages - 1, 2)));
  p.raw_file("001.ndx", Ndx_records({4, 6, 2}));
  p.write(temp.path());
  ASSERT_EQ(Load_qwk_packet(), 0);
  EXPECT_EQ(Packet.MessageCount, MaxMessages);
  EXPECT_EQ(Packet.ConferenceMessageCounts[0], MaxMessages - 1);
  EXPECT_EQ(Packet.ConferenceMessageCounts[1], 1);
  // One place was left for conference 1, and its first record, block 4, took it.
  EXPECT_EQ(int32_t{Packet.MessageIndex.back().Block}, 4);
}

// What does not fit is counted per conference: usable records only.
TEST_F(LoaderTest, RecordsPastMaxMessagesAreCountedPerConference) {
  // In the first case one place is free: conference 1 keeps block 4 and leaves out two records.
  // Conference 2 leaves out only block 2, since 99999 is outside the file and would not have been
  // kept anyway. In the last case that is all conference 2 has, so a full index alone does not put
  // it on the list.
  struct Case {
    int First;  // records of 000.ndx
    std::vector<int32_t> One, Two;
    std::vector<std::array<uint32_t, 3>> Cut;  // number, kept, left out
  } cases[] = {
      {MaxMessages - 1, {4, 6, 2}, {2, 99999}, {{1, 1, 2}, {2, 0, 1}}},
      {MaxMessages, {4}, {}, {{1, 0, 1}}},
      {MaxMessages - 2, {4, 6}, {99999}, {}},  // exactly full
  };
  for (const Case& c : cases) {
    Free_packet_model();
    PacketBuilder p = Three_messages();
    p.conference(1, "One").conference(2, "Two");
    p.raw_file("000.ndx", Ndx_records(std::vector<int32_t>(static_cast<std::size_t>(c.First), 2)));
    p.raw_file("001.ndx", Ndx_records(c.One)).raw_file("002.ndx", Ndx_records(c.Two));
    p.write(temp.path());
    ASSERT_EQ(Load_qwk_packet(), 0);
    std::vector<std::array<uint32_t, 3>> cut;
    // The fields are copied into arrays because those can be compared with == as they are.
    for (const CutConference& k : Packet.CutConferences) cut.push_back({k.Number, k.Kept, k.LeftOut});
    EXPECT_EQ(cut, c.Cut) << c.First;
    EXPECT_EQ(Packet.MessageCount, MaxMessages);
  }
}

// --- Reload -------------------------------------------------------------------

using ReloadTest = LoaderTest;

TEST_F(ReloadTest, ReloadsFromTempDirAndComesBack) {
  TempDir elsewhere;
  Three_messages().write(temp.path());
  Config.TempDir = temp.path();
  // The packet is not in the current directory, so the reload has to go to Config.TempDir by
  // itself and then return here.
  ASSERT_TRUE(Change_directory(elsewhere.path()));
  std::string before = Current_directory();

  EXPECT_EQ(Reload_qwk_packet(), 0);
  EXPECT_EQ(Packet.MessageCount, 3);
  EXPECT_EQ(Current_directory(), before);
  EXPECT_TRUE(backend.snapshots().empty());
}

TEST_F(ReloadTest, FailureIsToldAndLeavesNothing) {
  TempDir elsewhere;
  Three_messages().write(temp.path());
  Config.TempDir = temp.path();
  // A good load comes first so that the failed reload has a model to clear.
  ASSERT_EQ(Load_qwk_packet(), 0);
  ASSERT_TRUE(Delete_file("000.ndx"));
  ASSERT_TRUE(Change_directory(elsewhere.path()));
  std::string before = Current_directory();
  // The snapshot and the key are queued beforehand because the error box waits inside
  // Reload_qwk_packet. The snapshot has to come first, or the space would close the box before it
  // is taken.
  backend.snap("box");
  backend.type(" ");

  EXPECT_EQ(Reload_qwk_packet(), 1);
  Expect_model_empty();
  EXPECT_EQ(Current_directory(), before);
  const Snapshot* box = backend.snapshot("box");
  // This has to be an ASSERT, as the next line would go through a null pointer.
  ASSERT_NE(box, nullptr);
  EXPECT_NE(Screen_text(box->Screen).find("QWK packet load error"), std::string::npos);
}

TEST_F(ReloadTest, MissingTempDirIsALoadError) {
  // The directory is never created. The reload must report this with the same box as a bad packet
  // and stay in the directory it was called from.
  Config.TempDir = temp.file("gone");
  backend.snap("box");
  backend.type(" ");
  std::string before = Current_directory();
  EXPECT_EQ(Reload_qwk_packet(), 1);
  EXPECT_EQ(Current_directory(), before);
  ASSERT_NE(backend.snapshot("box"), nullptr);
  EXPECT_NE(Screen_text(backend.snapshot("box")->Screen).find("QWK packet load error"), std::string::npos);
}

}  // namespace
