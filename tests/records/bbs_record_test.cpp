// The per-BBS .inf file: the 219-byte record and the 47-byte filter entries
// after it, checked as the bytes that reach the file.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>

#include "host/dos_files.h"
#include "qwk/packet_model.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

// Record fields are packed: "+field" hands GoogleTest a copy, not a misaligned reference.

std::string Text_bytes(const std::string& text, std::size_t capacity, char fill = '\0') {
  // A length byte, the text, then fill up to the capacity: "MYBBS" with capacity 8 gives 9 bytes,
  // \x05, the five letters and three zeros. The text must not exceed the capacity, or the unsigned
  // subtraction wraps and the string constructor throws.
  return std::string(1, static_cast<char>(text.size())) + text + std::string(capacity - text.size(), fill);
}

// Type byte, length byte and 45 bytes of text make the 47 bytes of an entry.
std::string Filter_bytes(uint8_t type, const std::string& text) {
  return std::string(1, static_cast<char>(type)) + Text_bytes(text, 45);
}

// A record as a file holds it, field by field at its offset.
std::string Record_bytes(const std::string& name, const std::string& id, const std::string& sig,
                         char stored_count = 5) {
  // 33 + 9 + 81 bytes, which puts the next field at offset 123.
  std::string bytes = Text_bytes(name, 32) + Text_bytes(id, 8) + Text_bytes(sig, 80);
  // Numbers are stored low byte first: 10 27 is 0x2710, or 10000. The explicit length keeps the
  // zero bytes, at which a plain literal would end.
  bytes += std::string("\x10\x27\0\0", 4);  // 123: messages written 10000
  bytes += "\x01\x01";                      // 127, 128: fix scand., strip net headers
  bytes += std::string(1, stored_count) + '\0';  // 129: filter count, never relied upon
  bytes += "\x48";                          // 131: quote length 72
  bytes += std::string("\x02\0", 2);        // 132: e-mail area 2
  bytes += "RSVD";                          // 134: reserved
  bytes += Text_bytes("In @O, @F wrote:", 80);
  return bytes;
}

// The record functions work on the globals Config, BbsRecord, BbsFilters and Packet, so each test
// starts by setting them afresh. Nothing is loaded here; a test that needs a file writes it first.
class BbsRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    start_ = Current_directory();
    std::memset(&Config, 0, sizeof Config);
    Config.ProgramDir = home_.path();
    Config.DefaultSigFile = "sig.txt";
    // 0xEE marks bytes that nobody has written: tests look for it to prove that a call left a
    // field alone.
    std::memset(&BbsRecord, 0xEE, sizeof BbsRecord);
    BbsFilters.clear();
    Packet.BbsId = "MYBBS";
  }
  void TearDown() override {
    // The calls under test must leave the current directory as they found it. It is put back even
    // when this check fails, so that the next test is not affected.
    EXPECT_EQ(Current_directory(), start_);
    Change_directory(start_);
  }
  // Add_bbs_filter and Remove_bbs_filter take no path; they reach this same file through
  // ProgramDir and Packet.BbsId.
  std::string inf() const { return home_.file("MYBBS.inf"); }

  TempDir home_;
  std::string start_;
};

}  // namespace

// Every other byte becomes one underscore, so the length stays the same: "../x" turns into "___x",
// and an empty id stays empty.
TEST(SafeBbsId, KeepsLettersDigitsUnderscoreAndDash) {
  struct Case {
    std::string id, safe;
  } cases[] = {
      {"MYBBS", "MYBBS"}, {"my-bbs_1", "my-bbs_1"}, {"../x", "___x"}, {"a b/c", "a_b_c"},
      {"A.B", "A_B"},     {"\x84\x94", "__"},       {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(Safe_bbs_id(c.id), c.safe) << c.id;
}

TEST_F(BbsRecordTest, DefaultsAsWrittenToTheFile) {
  Default_bbs_record();
  ASSERT_EQ(Save_bbs_record(inf()), 0);
  std::string bytes = Read_file(inf());
  ASSERT_EQ(bytes.size(), 219u);
  EXPECT_EQ(bytes.substr(0, 8), "\x07Unknown");
  EXPECT_EQ(bytes.substr(33, 9), "\x08XXXXXXXX");
  EXPECT_EQ(bytes.substr(42, 8), "\x07sig.txt");
  // Eight zeros cover the message count, both flags and the filter count (123 to 130); then 0x4f
  // is a quote length of 79, and 00 80 is the e-mail area, 0x8000.
  EXPECT_EQ(bytes.substr(123, 11), std::string("\0\0\0\0\0\0\0\0\x4f\0\x80", 11));
  EXPECT_EQ(bytes[134], '\0');                  // every kind of colour code colours
  EXPECT_EQ(bytes.substr(135, 3), "\xEE\xEE\xEE");  // untouched
  // The length byte of the reply header line, which is empty by default.
  EXPECT_EQ(bytes[138], '\0');
}

// Only a missing file gives an error. A file one byte short returns 0 as well, yet leaves the
// record as it was, so the result alone does not tell whether anything was loaded.
TEST_F(BbsRecordTest, LoadTakesTheFirst219BytesOrLeavesTheRecord) {
  std::string record = Record_bytes("My BBS", "MYBBS", "my.sig");
  struct Case {
    const char* what;
    bool exists;
    std::string bytes;
    bool loads;
  } cases[] = {
      {"missing", false, "", false},
      {"short", true, record.substr(0, 218), false},
      {"exact", true, record, true},
      {"with filters", true, record + Filter_bytes(1, "Hello"), true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    fs::remove(inf());
    if (c.exists) Write_file(inf(), c.bytes);
    // Refilled for each case, or the bytes of an earlier load could pass for this one's.
    std::memset(&BbsRecord, 0xEE, sizeof BbsRecord);
    int error = Load_bbs_record(inf());
    EXPECT_EQ(error != 0, !c.exists);
    if (!c.loads) {
      EXPECT_EQ(BbsRecord.BbsMaxQuoteLength, 0xEE);
      continue;
    }
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(&BbsRecord), 219), record);
    EXPECT_EQ(BbsRecord.BbsRecordName, "My BBS");
    EXPECT_EQ(BbsRecord.BbsRecordId, "MYBBS");
    EXPECT_EQ(BbsRecord.BbsSigFile, "my.sig");
    EXPECT_EQ(+BbsRecord.BbsMessagesWritten, 10000);
    EXPECT_EQ(BbsRecord.BbsMaxQuoteLength, 72);
    EXPECT_EQ(+BbsRecord.BbsEmailArea, 2);
    EXPECT_EQ(BbsRecord.BbsReplyHeaderLine, "In @O, @F wrote:");
  }
}

// The count is the number of whole 47-byte entries after the record: with two entries and "torn",
// 317 - 219 = 98 bytes, which gives 2. The 5 stored in the record plays no part.
TEST_F(BbsRecordTest, FilterCountComesFromTheFileSize) {
  std::string record = Record_bytes("My BBS", "MYBBS", "");
  std::string two = Filter_bytes(1, "Subject one") + Filter_bytes(2, "JOE =>");
  struct Case {
    std::string bytes;
    uint16_t count;
  } cases[] = {
      {record.substr(0, 100), 0},
      {record, 0},
      {record + two.substr(0, 46), 0},
      {record + two, 2},
      {record + two + "torn", 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.bytes.size());
    Write_file(inf(), c.bytes);
    // A wrong count on purpose, so that a load which failed to set it would show.
    BbsRecord.BbsFilterCount = 5;
    Load_bbs_filters(inf());
    EXPECT_EQ(+BbsRecord.BbsFilterCount, c.count);
  }
  // These entries come from the last case in the table, so that case must keep both filters.
  EXPECT_EQ(Get_bbs_filter(0).Type, 1);
  EXPECT_EQ(Get_bbs_filter(0).Text, "Subject one");
  EXPECT_EQ(Get_bbs_filter(1).Type, 2);
  EXPECT_EQ(Get_bbs_filter(1).Text, "JOE =>");
  // An index past the end or below zero yields a blank entry of type 0.
  for (int beyond : {2, 100, -1}) {
    EXPECT_EQ(Get_bbs_filter(beyond).Type, 0);
    EXPECT_TRUE(Get_bbs_filter(beyond).Text.empty());
  }
}

TEST_F(BbsRecordTest, RemovingTheFirstOfTwoRewritesTheFileWithOne) {
  std::string record = Record_bytes("My BBS", "MYBBS", "");
  Write_file(inf(), record + Filter_bytes(1, "Subject one") + Filter_bytes(2, "JOE =>"));
  // The order matters: the record brings in its stored count of 5, then loading the filters
  // replaces it with 2, the count that the rewritten file carries.
  Load_bbs_record(inf());
  Load_bbs_filters(inf());

  Remove_bbs_filter(2);  // no such entry: the file stays
  EXPECT_EQ(Read_file(inf()).size(), 219u + 2 * 47);

  // The record goes out with the count it had when written.
  Remove_bbs_filter(0);
  EXPECT_EQ(Read_file(inf()), Record_bytes("My BBS", "MYBBS", "", 2) + Filter_bytes(2, "JOE =>"));
  EXPECT_EQ(+BbsRecord.BbsFilterCount, 1);
  EXPECT_EQ(Get_bbs_filter(0).Text, "JOE =>");
}

TEST_F(BbsRecordTest, SaveWritesOnlyLiveEntriesInOrder) {
  Default_bbs_record();
  // Of these four only the first and last are live: the second has type 0 and the third gets no
  // text.
  BbsFilters = {{1, {}}, {0, {}}, {2, {}}, {2, {}}};
  BbsFilters[0].Text = "first";
  BbsFilters[1].Text = "deleted";
  BbsFilters[2].Text = "";
  BbsFilters[3].Text = std::string(50, 'L');  // cut to the capacity of 45
  BbsRecord.BbsFilterCount = 4;
  ASSERT_EQ(Save_bbs_record(inf()), 0);
  std::string bytes = Read_file(inf());
  ASSERT_EQ(bytes.size(), 219u + 2 * 47);
  EXPECT_EQ(bytes.substr(219), Filter_bytes(1, "first") + Filter_bytes(2, std::string(45, 'L')));
}

// Saving does not create missing directories; it returns a nonzero error.
TEST_F(BbsRecordTest, SaveReportsAFileThatCannotBeCreated) {
  Default_bbs_record();
  EXPECT_NE(Save_bbs_record(home_.file("no/such/dir/MYBBS.inf")), 0);
}

// Only the filters are loaded, so BbsRecord still holds its 0xEE fill. The file's record bytes
// must come through unchanged: adding appends an entry and, unlike removing, does not write the
// record from memory.
TEST_F(BbsRecordTest, AddAppendsToTheOpenBbsFile) {
  std::string record = Record_bytes("My BBS", "MYBBS", "");
  Write_file(inf(), record + Filter_bytes(1, "Subject one"));
  Load_bbs_filters(inf());

  Add_bbs_filter(2, "JOE =>");
  EXPECT_EQ(Read_file(inf()), record + Filter_bytes(1, "Subject one") + Filter_bytes(2, "JOE =>"));
  EXPECT_EQ(+BbsRecord.BbsFilterCount, 2);
  EXPECT_EQ(Get_bbs_filter(1).Type, 2);
  EXPECT_EQ(Get_bbs_filter(1).Text, "JOE =>");

  // Nothing to add: type 0 or an empty text.
  Add_bbs_filter(0, "ignored");
  Add_bbs_filter(1, "");
  EXPECT_EQ(Read_file(inf()).size(), 219u + 2 * 47);
  EXPECT_EQ(+BbsRecord.BbsFilterCount, 2);
}

TEST_F(BbsRecordTest, AddNeedsTheFileAndStaysInsideProgramDir) {
  Packet.BbsId = "../x";
  Add_bbs_filter(1, "Subject");
  EXPECT_FALSE(fs::exists(home_.file("___x.inf")));  // never created by adding
  // Still the two fill bytes from SetUp: without a file, adding does not touch the count either.
  EXPECT_EQ(+BbsRecord.BbsFilterCount, 0xEEEE);

  BbsRecord.BbsFilterCount = 0;
  Write_file(home_.file("___x.inf"), Record_bytes("X", "x", ""));
  Add_bbs_filter(1, "Subject");
  EXPECT_EQ(Read_file(home_.file("___x.inf")).size(), 219u + 47);
  // Where the raw id "../x" would have led, one level above ProgramDir.
  EXPECT_FALSE(fs::exists(fs::path(home_.path()).parent_path() / "x.inf"));
}

// BbsFilters stays empty because Load_bbs_filters is not called. Index 3 is below the stored count
// of 5 but beyond the entries held, so reading gives a blank, removing does nothing and saving
// writes the bare record.
TEST_F(BbsRecordTest, AStoredCountWithoutEntriesReachesNothing) {
  Write_file(inf(), Record_bytes("My BBS", "MYBBS", ""));  // says 5 filters, holds none
  Load_bbs_record(inf());
  ASSERT_EQ(+BbsRecord.BbsFilterCount, 5);
  EXPECT_EQ(Get_bbs_filter(3).Type, 0);
  Remove_bbs_filter(3);
  ASSERT_EQ(Save_bbs_record(inf()), 0);
  EXPECT_EQ(Read_file(inf()).size(), 219u);
}
