// packinfo.dat as the packet manager leaves it: records read back byte for
// byte at their 64-byte places after loads, saves and deletions.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/dos_files.h"
#include "records/packet_info.h"
#include "state/config_record.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Record fields are packed: "+field" hands GoogleTest a copy, not a misaligned reference.

struct Counts {
  // Kept in the order the numbers have on disk, because the tests fill it by position: {12, 30, 0,
  // 4, 2, 40} means last message 12, read count 30 and 40 messages.
  uint16_t LastMessage, ReadCount;
  uint8_t Reserved51;
  uint16_t FromOrTo, ToYou, Messages;
};

// Stores the low byte first, so 300 (0x012C) becomes 2C 01. Both bytes must already exist in the
// string.
void Put16(std::string& bytes, std::size_t at, uint16_t value) {
  bytes[at] = static_cast<char>(value & 0xFF);
  bytes[at + 1] = static_cast<char>(value >> 8);
}

// A packinfo.dat record as it must lie on disk, built field by field.
std::string Record_bytes(const std::string& name, const std::string& bbs, Counts c, char reserved58 = '\0') {
  // The places add up to the record size: 1 + 13 for the name, two numbers to 18, 1 + 32 for the
  // BBS name to 51, one reserved byte, three numbers to 58 and six reserved bytes to 64.
  std::string bytes(64, '\0');
  bytes[0] = static_cast<char>(name.size());
  // Blanks are added before the cut, so the field is 13 bytes wide for any name. The length byte
  // above is not cut, so names must not exceed 13 characters.
  bytes.replace(1, 13, (name + std::string(13, ' ')).substr(0, 13));
  Put16(bytes, 14, c.LastMessage);
  Put16(bytes, 16, c.ReadCount);
  bytes[18] = static_cast<char>(bbs.size());
  bytes.replace(19, 32, (bbs + std::string(32, ' ')).substr(0, 32));
  bytes[51] = static_cast<char>(c.Reserved51);
  Put16(bytes, 52, c.FromOrTo);
  Put16(bytes, 54, c.ToYou);
  Put16(bytes, 56, c.Messages);
  bytes.replace(58, 6, std::string(6, reserved58));
  return bytes;
}

// A record in memory with junk after both texts, as a reused record has.
PacketInfo Info(const std::string& name, const std::string& bbs, Counts c) {
  PacketInfo info;
  // The 0xEE bytes stand for what an earlier text left behind; a save that wrote them to disk
  // would differ from Record_bytes, which has blanks there.
  std::memset(&info, 0xEE, sizeof info);
  info.InfoName = name;
  info.InfoBbsName = bbs;
  info.InfoLastMessage = c.LastMessage;
  info.InfoReadCount = c.ReadCount;
  info.Reserved51 = c.Reserved51;
  info.InfoFromOrTo = c.FromOrTo;
  info.InfoToYou = c.ToYou;
  info.InfoMessages = c.Messages;
  // Matches the default of Record_bytes, whose last six bytes are zero unless the test asks for
  // another value.
  std::memset(info.Reserved58, 0, sizeof info.Reserved58);
  return info;
}

// Counts records from 0, so record 1 is bytes 64 to 127. A file shorter than the start of the
// record makes substr throw.
std::string Record_at(const std::string& file, std::size_t n) { return Read_file(file).substr(n * 64, 64); }

class PacketInfoTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = Current_directory();
    std::memset(&Config, 0, sizeof Config);
    Config.ProgramDir = home_.file("zt");
    Config.PacketDir = home_.file("packets");
    Config.BookmarkDir = home_.file("zt/bookmark");
    fs::create_directories(home_.file("packets"));
    fs::create_directories(home_.file("zt/bookmark"));
    // This record is global and outlives a test, so each test begins with it cleared.
    std::memset(&OpenPacketInfo, 0, sizeof OpenPacketInfo);
  }
  // Every routine comes back to where it was called from.
  void TearDown() override {
    EXPECT_EQ(Current_directory(), start_);
    // Goes back even when the check above failed, so that one test's wrong directory does not
    // spoil the next.
    Change_directory(start_);
  }
  std::string packinfo() const { return home_.file("zt/packinfo.dat"); }

  TempDir home_;
  std::string start_;
};

// The two sets differ in each of the six numbers, so a record written to the wrong place or left
// with old numbers cannot pass.
const Counts Some{12, 30, 0, 4, 2, 40};
const Counts Other{7, 8, 5, 1, 1, 9};

}  // namespace

TEST_F(PacketInfoTest, AppendsAsRecordPackInfoCountThenOverwritesInPlace) {
  // Neither record has the name looked for: the load counts two records and leaves the caller's
  // record as it was.
  std::string two = Record_bytes("OTHER.000", "Other BBS", Other) + Record_bytes("OTHER.001", "Other BBS", Other);
  Write_file(packinfo(), two);
  PacketInfo found = Info("UNTOUCHED", "", Other);
  Load_packet_info("MYBBS.000", found);
  EXPECT_EQ(+Config.PackInfoCount, 2);
  EXPECT_EQ(found.InfoName, "UNTOUCHED");

  // With no record of that name, the save writes at record 2, byte 128, and raises the count to 3.
  Save_packet_info(Info("MYBBS.000", "My BBS", Some));
  EXPECT_EQ(+Config.PackInfoCount, 3);
  EXPECT_EQ(Read_file(packinfo()), two + Record_bytes("MYBBS.000", "My BBS", Some));

  // The last message and read count change, from 12 and 30 to 39 and 40; the name now matches
  // record 2, so the file does not grow.
  Counts later{39, 40, 0, 4, 2, 40};
  Save_packet_info(Info("MYBBS.000", "My BBS", later));
  EXPECT_EQ(+Config.PackInfoCount, 3);
  EXPECT_EQ(Read_file(packinfo()), two + Record_bytes("MYBBS.000", "My BBS", later));
}

TEST_F(PacketInfoTest, EveryRecordOfTheNameIsOverwritten) {
  Write_file(packinfo(), Record_bytes("MYBBS.000", "Old", Other) + Record_bytes("OTHER.000", "Other", Other) +
                             Record_bytes("MYBBS.000", "Older", Other));
  PacketInfo unused{};
  // Called for its side effect: it sets PackInfoCount from the file, and the save relies on that
  // count.
  Load_packet_info("MYBBS.000", unused);
  Save_packet_info(Info("MYBBS.000", "My BBS", Some));
  std::string mine = Record_bytes("MYBBS.000", "My BBS", Some);
  // Records 0 and 2 share the name and both get the new contents, while record 1 between them
  // keeps its bytes.
  EXPECT_EQ(Read_file(packinfo()), mine + Record_bytes("OTHER.000", "Other", Other) + mine);
  EXPECT_EQ(+Config.PackInfoCount, 3);
}

TEST_F(PacketInfoTest, TextsAreBlankFilledToTheirCapacity) {
  struct Case {
    std::string name, bbs;
  } cases[] = {
      {"MYBBS.000", "ABC"},  // length byte 3, "ABC", 29 blanks
      {"A", ""},
      {"THIRTEEN.CHAR", std::string(32, 'Z')},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bbs);
    // A count of 0 makes each case write record 0, whatever the case before it left there.
    Config.PackInfoCount = 0;
    Save_packet_info(Info(c.name, c.bbs, Some));
    std::string record = Record_at(packinfo(), 0);
    EXPECT_EQ(record, Record_bytes(c.name, c.bbs, Some));
    EXPECT_EQ(static_cast<uint8_t>(record[18]), c.bbs.size());
    // The blanks start right after the text: for "ABC" that is byte 22, and 32 - 3 = 29 of them
    // follow. A name of 32 characters leaves none.
    EXPECT_EQ(record.substr(19 + c.bbs.size(), 32 - c.bbs.size()), std::string(32 - c.bbs.size(), ' '));
  }
}

TEST_F(PacketInfoTest, LoadTakesTheFirstExactMatchAndCountsWholeRecords) {
  std::string first = Record_bytes("MYBBS.000", "First", Some, 'r');
  // The lower-case name in record 0 must not match, record 1 must, and record 2 comes too late.
  // The file has 3 * 64 + 10 = 202 bytes, so the count is 3 and the ten stray bytes are ignored.
  Write_file(packinfo(), Record_bytes("mybbs.000", "Lower", Other) + first + Record_bytes("MYBBS.000", "Second", Other) +
                             std::string(10, 'x'));
  // Set to something other than 0 to prove that the load clears the open packet's record.
  OpenPacketInfo.InfoLastMessage = 55;
  PacketInfo found{};
  Load_packet_info("MYBBS.000", found);
  EXPECT_EQ(+Config.PackInfoCount, 3);
  EXPECT_EQ(+OpenPacketInfo.InfoLastMessage, 0);
  // Compares raw memory with the disk bytes, which holds only while PacketInfo is packed in the
  // same order and starts with these 64 bytes.
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(&found), 64), first);

  // Carried over: both reserved areas go back to disk as they were read.
  Save_packet_info(found);
  EXPECT_EQ(Record_at(packinfo(), 1), first);
}

TEST_F(PacketInfoTest, MissingOrEmptyFileHoldsNoRecords) {
  for (bool empty_file : {false, true}) {
    SCOPED_TRACE(empty_file);
    // The second round would otherwise start with the record saved by the first.
    fs::remove(packinfo());
    if (empty_file) Write_file(packinfo(), "");
    // A stale count, which the load must replace with 0; otherwise the save below would not start
    // at byte 0.
    Config.PackInfoCount = 9;
    OpenPacketInfo.InfoLastMessage = 3;
    PacketInfo found = Info("UNTOUCHED", "", Other);
    Load_packet_info("MYBBS.000", found);
    EXPECT_EQ(+Config.PackInfoCount, 0);
    EXPECT_EQ(+OpenPacketInfo.InfoLastMessage, 0);
    EXPECT_EQ(found.InfoName, "UNTOUCHED");

    Save_packet_info(Info("MYBBS.000", "My BBS", Some));
    EXPECT_EQ(+Config.PackInfoCount, 1);
    EXPECT_EQ(Read_file(packinfo()), Record_bytes("MYBBS.000", "My BBS", Some));
  }
}

TEST_F(PacketInfoTest, AppendingAfterATornRecordKeepsRecordPlaces) {
  std::string one = Record_bytes("OTHER.000", "Other", Other);
  // The file is 68 bytes long, so one whole record counts. The new one starts at byte 64 and
  // covers the four torn bytes, instead of following them at byte 68.
  Write_file(packinfo(), one + "torn");
  PacketInfo unused{};
  Load_packet_info("MYBBS.000", unused);
  Save_packet_info(Info("MYBBS.000", "My BBS", Some));
  EXPECT_EQ(Read_file(packinfo()), one + Record_bytes("MYBBS.000", "My BBS", Some));
}

TEST_F(PacketInfoTest, DeletePacketLeavesAZeroRecordAndRemovesItsFiles) {
  Write_file(home_.file("packets/MYBBS.000"), "packet");
  Write_file(home_.file("packets/MYBBS.001"), "next packet");
  Write_file(home_.file("zt/bookmark/MYBBS.000"), std::string(40, '\1'));
  Write_file(home_.file("zt/bookmark/MYBBS.001"), std::string(3, '\1'));
  std::string other = Record_bytes("MYBBS.001", "My BBS", Other);
  // The reserved fields hold values too, 9 and 'r', so the comparison below shows that deletion
  // clears them along with the counts.
  Write_file(packinfo(), other + Record_bytes("MYBBS.000", "My BBS", Counts{12, 30, 9, 4, 2, 40}, 'r'));
  PacketInfo unused{};
  Load_packet_info("MYBBS.000", unused);

  Delete_packet("MYBBS.000");
  EXPECT_FALSE(fs::exists(home_.file("packets/MYBBS.000")));
  EXPECT_FALSE(fs::exists(home_.file("zt/bookmark/MYBBS.000")));
  EXPECT_TRUE(fs::exists(home_.file("packets/MYBBS.001")));
  EXPECT_TRUE(fs::exists(home_.file("zt/bookmark/MYBBS.001")));
  // The record keeps its name and its place; the BBS name becomes blank and the numbers zero.
  // Nothing moves up, so the count stays 2.
  EXPECT_EQ(Read_file(packinfo()), other + Record_bytes("MYBBS.000", "", Counts{0, 0, 0, 0, 0, 0}));
  EXPECT_EQ(+Config.PackInfoCount, 2);
}

TEST_F(PacketInfoTest, DeletePacketWithoutRecordOrBookmarkAppendsOne) {
  Write_file(home_.file("packets/NEW.QWK"), "packet");
  PacketInfo unused{};
  Load_packet_info("NEW.QWK", unused);
  // A bookmark that does not exist is no obstacle, and the missing record is added, with its name
  // and zeros.
  Delete_packet("NEW.QWK");
  EXPECT_FALSE(fs::exists(home_.file("packets/NEW.QWK")));
  EXPECT_EQ(Read_file(packinfo()), Record_bytes("NEW.QWK", "", Counts{0, 0, 0, 0, 0, 0}));
}

TEST_F(PacketInfoTest, DeletePacketNamedLikeAMaskDeletesOnlyThatFile) {
  Write_file(home_.file("packets/*.QWK"), "odd name");
  Write_file(home_.file("packets/MYBBS.QWK"), "packet");
  // The name is taken literally. If it were expanded as a pattern, MYBBS.QWK would go as well.
  Delete_packet("*.QWK");
  EXPECT_FALSE(fs::exists(home_.file("packets/*.QWK")));
  EXPECT_TRUE(fs::exists(home_.file("packets/MYBBS.QWK")));
}

TEST_F(PacketInfoTest, UnwritablePackInfoStopsTheProgram) {
  fs::create_directories(packinfo());  // a directory cannot be created as a file
  // Makes the save go straight to writing record 0, where opening the directory as a file fails.
  Config.PackInfoCount = 0;
  EXPECT_EXIT(Save_packet_info(Info("MYBBS.000", "My BBS", Some)), ::testing::ExitedWithCode(1), "packinfo.dat");
}
