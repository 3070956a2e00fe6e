// Bookmark files: exactly one flag byte per message, read back only when the
// size fits the packet.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

class MessageFlagsTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = Current_directory();
    std::memset(&Config, 0, sizeof Config);
    Config.BookmarkDir = home_.path();
    // Filled with 0xFF, which no expected result holds, so a load that leaves the old contents in
    // place shows up as a mismatch.
    MessageFlags.assign(3, 0xFF);
  }
  // Load and save get a bare file name and the folder from Config, so this check fails if either
  // leaves the working directory changed.
  void TearDown() override { EXPECT_EQ(Current_directory(), start_); }
  std::string bookmark() const { return home_.file("MYBBS.000"); }

  TempDir home_;
  std::string start_;
};

std::vector<uint8_t> Bytes(const std::string& s) { return std::vector<uint8_t>(s.begin(), s.end()); }

}  // namespace

TEST_F(MessageFlagsTest, LoadReadsOnlyAFileOfExactlyCountBytes) {
  // The explicit length keeps the zero in the third place; without it the string would end after
  // two bytes.
  const std::string five("\x01\x03\x00\x04\x07", 5);
  struct Case {
    const char* what;
    bool exists;
    std::string bytes;
    std::vector<uint8_t> flags;
  } cases[] = {
      {"exact", true, five, Bytes(five)},
      {"one byte longer", true, five + "\x01", std::vector<uint8_t>(5, 0)},
      {"one byte shorter", true, five.substr(0, 4), std::vector<uint8_t>(5, 0)},
      {"missing", false, "", std::vector<uint8_t>(5, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    // Clears the file of the previous case, so "missing" really has none; removing an absent file
    // is no error.
    fs::remove(bookmark());
    if (c.exists) Write_file(bookmark(), c.bytes);
    Load_message_flags("MYBBS.000", 5);
    EXPECT_EQ(MessageFlags, c.flags);
  }
}

TEST_F(MessageFlagsTest, SaveWritesOneByteOfBitsPerPosition) {
  MessageFlags = {FlagRead, FlagReplied, FlagMarked, 0, FlagRead | FlagReplied | FlagMarked};
  Write_file(bookmark(), std::string(100, 'x'));  // an older, longer file is replaced
  Save_message_flags("MYBBS.000", 5);
  EXPECT_EQ(Read_file(bookmark()), std::string("\x01\x02\x04\x00\x07", 5));

  // Emptied first, so that the flags compared below can only have come from the file.
  MessageFlags.clear();
  Load_message_flags("MYBBS.000", 5);
  EXPECT_EQ(MessageFlags, Bytes(std::string("\x01\x02\x04\x00\x07", 5)));
}

TEST_F(MessageFlagsTest, SaveAlwaysWritesCountBytes) {
  // Two flags for a count of four: the file is filled up with zeros, since a later load rejects
  // any other size.
  MessageFlags = {FlagRead, FlagRead};
  Save_message_flags("MYBBS.000", 4);
  EXPECT_EQ(Read_file(bookmark()), std::string("\x01\x01\x00\x00", 4));
  // A count of 0 still creates the file, now empty instead of four bytes long.
  Save_message_flags("MYBBS.000", 0);
  EXPECT_TRUE(fs::exists(bookmark()));
  EXPECT_EQ(Read_file(bookmark()), "");
}

TEST_F(MessageFlagsTest, UnwritableBookmarkStopsTheProgram) {
  fs::create_directories(bookmark());  // a directory cannot be created as a file
  // The save runs in a child process, so its exit does not end the test run; the file name must
  // appear in what it wrote to stderr.
  EXPECT_EXIT(Save_message_flags("MYBBS.000", 3), ::testing::ExitedWithCode(1), "MYBBS.000");
}
