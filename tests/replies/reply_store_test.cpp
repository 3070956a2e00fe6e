// The reply store on a real RepWorkDir: numbering, the index, block counts,
// deleting, and message files turned back into replies, judged by the bytes
// of the files and the status row.
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include <filesystem>
#include <set>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "host/headless_backend.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "records/bbs_record.h"
#include "replies/reply_store.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

// Gives 0 when the file cannot be examined, so a caller must rule out 0 before comparing two
// results. A file put in place by renaming another over it shows a different number.
ino_t Inode_of(const std::string& path) {
  struct stat info {};
  return ::stat(path.c_str(), &info) == 0 ? info.st_ino : 0;
}

// Runs each test on an empty work directory inside a temporary home. The index, the counters and
// the backend pointer are global, so SetUp and TearDown put them back by hand.
struct ReplyStore : ::testing::Test {
  TempDir home;
  std::string before = std::filesystem::current_path();
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    Set_default_values();
    std::filesystem::create_directories(Config.RepWorkDir.str());
    Set_screenmode(0);
    Packet.BbsId = "MYBBS";
    // A known start, so that a test can see a deletion count down from 10.
    BbsRecord.BbsMessagesWritten = 10;
    ReplyIndex.clear();
    ReplyCount = 0;
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(before.c_str()), 0);
    Set_backend(nullptr);
  }

  std::string work(const std::string& name) const { return Config.RepWorkDir.str() + "/" + name; }

  // A reply as composing leaves it: the body and a 130-byte header.
  void store(int n, const std::string& body = "Hello\r\n", const std::string& subject = "Test") {
    Write_file(Reply_text_path(n), body);
    // The number follows the block as two bytes, low byte first, so reply 4 ends in 04 00.
    std::string trailer{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8)};
    Write_file(Reply_header_path(n), Qwk_header_block({.Subject = subject}, n, 2) + trailer);
  }

  std::set<std::string> files() const {
    std::set<std::string> names;
    for (const auto& e : std::filesystem::directory_iterator(Config.RepWorkDir.str()))
      names.insert(e.path().filename().string());
    return names;
  }

  // Keeps the order of the index, so comparing with a vector checks the sorting too.
  std::vector<int> index_numbers() const {
    std::vector<int> numbers;
    for (const ReplyHeader& h : ReplyIndex) numbers.push_back(h.Number);
    return numbers;
  }
};

// A message file: the identifier block, then each message's blocks.
std::string Message_file(const std::vector<std::string>& messages) {
  // 5 letters and 123 blanks fill the 128 bytes of the identifier block.
  std::string out = "MYBBS" + std::string(123, ' ');
  for (const std::string& m : messages) out += m;
  return out;
}

// One message: its header block claiming `blocks`, then the text bytes.
std::string Message(const std::string& blocks, const std::string& text, const std::string& subject = "Test") {
  // The claimed count is not checked against the text, which lets tests build messages that are
  // cut off or claim too much.
  return Qwk_header_block({.Subject = subject, .Blocks = blocks}, 0, 0) + text;
}

// The block count is six characters wide and starts at byte 116 of the header.
std::string Blocks_field(const std::string& path) { return Read_file(path).substr(116, 6); }

}  // namespace

TEST_F(ReplyStore, NumbersAreNotReusedAfterADeletion) {
  for (int n : {0, 1, 2}) store(n);
  Load_replyindex();
  EXPECT_EQ(ReplyCount, 3);

  // Deleting takes the pair off the disk and out of the index, and lowers the count of messages
  // written from 10 to 9.
  Delete_reply(1);
  EXPECT_EQ(ReplyCount, 2);
  EXPECT_EQ(int32_t{BbsRecord.BbsMessagesWritten}, 9);
  EXPECT_EQ(files(), (std::set<std::string>{"0.hdr", "0.txt", "2.hdr", "2.txt"}));

  // The next number is one above the highest in use, so the gap at 1 is not filled.
  EXPECT_EQ(Next_replynumber(), 3);
  store(3);
  Load_replyindex();
  EXPECT_EQ(ReplyCount, 3);
  EXPECT_EQ(index_numbers(), (std::vector<int>{0, 2, 3}));
}

TEST_F(ReplyStore, IndexHoldsTheHeaderWithTheNumberFromTheFileName) {
  store(7, "x\r\n", "Seventh");
  // The trailer in the file says 99; the file name wins.
  std::string bytes = Read_file(Reply_header_path(7));
  // Byte 128 is the first one after the block, the low byte of the stored number.
  bytes[128] = 99;
  Write_file(Reply_header_path(7), bytes);
  // It has the right size for a header, so only its name can keep it out of the index.
  Write_file(work("stray.hdr"), std::string(130, 'z'));  // not a reply number

  Load_replyindex();
  ASSERT_EQ(ReplyIndex.size(), 1u);
  EXPECT_EQ(ReplyCount, 1);
  EXPECT_EQ(int{ReplyIndex[0].Number}, 7);
  // The subject field is 25 characters filled with blanks, 7 + 18 here, and has no terminator to
  // rely on.
  EXPECT_EQ(std::string(ReplyIndex[0].Block.Subject, 25), "Seventh" + std::string(18, ' '));
}

TEST_F(ReplyStore, DeletingTheLastReplyEmptiesTheDirectory) {
  store(4);
  // The marker belongs to the replies, so it has to go with the last of them.
  Write_file(work("MYBBS.id"), "");
  Load_replyindex();

  Delete_reply(4);
  EXPECT_TRUE(files().empty());
  EXPECT_EQ(ReplyCount, 0);
  EXPECT_TRUE(ReplyIndex.empty());
}

TEST_F(ReplyStore, BlockCountFollowsTheBytesOfTheQwkText) {
  // Each line end counts as one byte, whether LF or CR LF. The result is bytes / 128 rounded down,
  // plus 2. So 101 bytes give 2, but 128 give 3: a text that just fills its blocks still gets one
  // more. Twelve full blocks give 14.
  const struct {
    const char* name;
    std::string body;
    const char* blocks;
  } cases[] = {
      {"100 letters, CR LF", std::string(100, 'a') + "\r\n", "2     "},
      {"100 letters, LF", std::string(100, 'a') + "\n", "2     "},
      {"127 letters, CR LF", std::string(127, 'a') + "\r\n", "3     "},
      {"127 letters, LF", std::string(127, 'a') + "\n", "3     "},
      {"three lines, CR LF", std::string(3, 'b') + "\r\n" + std::string(122, 'c') + "\r\n\r\n", "3     "},
      {"three lines, LF", std::string(3, 'b') + "\n" + std::string(122, 'c') + "\n\n", "3     "},
      // A last line without line end still gets its E3h in the packet.
      {"127 letters, no line end", std::string(127, 'a'), "3     "},
      {"empty", "", "2     "},
      {"twelve full blocks", std::string(12 * 128 - 1, 'd') + "\n", "14    "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(0, c.body);
    std::string before = Read_file(Reply_header_path(0));
    Update_blockcount(0);
    std::string after = Read_file(Reply_header_path(0));
    ASSERT_EQ(after.size(), 130u);
    EXPECT_EQ(after.substr(116, 6), c.blocks);
    // Only bytes 116 to 121 may change; what lies before and after, the number at the end
    // included, stays as it was.
    EXPECT_EQ(after.substr(0, 116), before.substr(0, 116));
    EXPECT_EQ(after.substr(122), before.substr(122));
  }
}

TEST_F(ReplyStore, HeaderThatCountsRightStaysTheSameFile) {
  store(0, std::string(300, 'x') + "\r\n");
  // The first call puts the right count in: 301 bytes give 4. Only then can the second call find
  // nothing to do.
  Update_blockcount(0);
  const std::string counted = Read_file(Reply_header_path(0));
  const ino_t inode = Inode_of(Reply_header_path(0));
  ASSERT_NE(inode, 0u);
  Update_blockcount(0);
  EXPECT_EQ(Read_file(Reply_header_path(0)), counted);
  // Not written again: the very file stays in place.
  EXPECT_EQ(Inode_of(Reply_header_path(0)), inode);
}

TEST_F(ReplyStore, BlockCountOfAMissingFileOnlyTellsTheStatusRow) {
  const struct {
    const char* missing;
    const char* status;
  } cases[] = {
      {"0.hdr", "Error: Reply header not found!"},
      {"0.txt", "Error: Reply not found!"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.missing);
    store(0, std::string(300, 'x') + "\r\n");
    // Wrapping the name in std::string compares the letters; two char pointers would compare
    // addresses.
    std::string other = c.missing == std::string("0.hdr") ? "0.txt" : "0.hdr";
    std::string other_bytes = Read_file(work(other));
    std::filesystem::remove(work(c.missing));

    Update_blockcount(0);
    EXPECT_EQ(Screen_row(Video, 25), c.status);
    EXPECT_EQ(files(), std::set<std::string>{other});
    // The file that is left must not be altered when its partner is missing.
    EXPECT_EQ(Read_file(work(other)), other_bytes);
    std::filesystem::remove(work(other));
  }
}

TEST_F(ReplyStore, ImportTurnsBlocksBackIntoDosText) {
  // The literal is split after \xE3 because a hex escape takes all hex digits that follow, and the
  // f of "fghij" is one. In the second row the first text block, 120 letters and 8 blanks, keeps
  // its blanks since it is not the last.
  const struct {
    const char* name;
    std::string message;
    std::string text;
  } cases[] = {
      {"two short lines", Message("2", "abcde\xE3" "fghij\xE3" + std::string(116, ' ')), "abcde\r\nfghij\r\n"},
      // Only the last block loses its trailing blanks.
      {"blanks inside", Message("3", std::string(120, 'a') + std::string(8, ' ') + "end\xE3" + std::string(124, ' ')),
       std::string(120, 'a') + std::string(8, ' ') + "end\r\n"},
      {"blanks before a line end stay", Message("2", "ab  \xE3" + std::string(123, ' ')), "ab  \r\n"},
      {"right-justified block count", Message("     2", "abc\xE3" + std::string(124, ' ')), "abc\r\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Write_file(home.file("in.msg"), Message_file({c.message}));
    EXPECT_EQ(Import_replies(home.file("in.msg")), 0);
    EXPECT_EQ(Read_file(Reply_text_path(0)), c.text);
    // Emptied for each row, so that the imported reply gets number 0 again.
    std::filesystem::remove_all(Config.RepWorkDir.str());
    std::filesystem::create_directories(Config.RepWorkDir.str());
  }
}

TEST_F(ReplyStore, ImportedRepliesComeAfterTheExistingOnes) {
  store(0);
  store(2);
  // Counts include the header: "first" needs one text block, 6 + 122 bytes. The 128 letters and
  // their line end come to 129 bytes and need two.
  Write_file(home.file("in.msg"),
             Message_file({Message("2", "first\xE3" + std::string(122, ' '), "One"),
                           Message("3", std::string(128, 'q') + "\xE3" + std::string(127, ' '), "Two")}));

  EXPECT_EQ(Import_replies(home.file("in.msg")), 0);
  // Numbers 0 and 2 are in use, so the imports become 3 and 4, and 1 stays free.
  EXPECT_EQ(files(), (std::set<std::string>{"0.hdr", "0.txt", "2.hdr", "2.txt", "3.hdr", "3.txt", "4.hdr", "4.txt",
                                            "MYBBS.id"}));
  EXPECT_EQ(Read_file(work("MYBBS.id")), "");
  EXPECT_EQ(index_numbers(), (std::vector<int>{0, 2, 3, 4}));
  EXPECT_EQ(ReplyCount, 4);

  // The header is the imported block with the block count of the text
  // as stored, then the reply's own number.
  std::string hdr = Read_file(Reply_header_path(4));
  ASSERT_EQ(hdr.size(), 130u);
  std::string block = Qwk_header_block({.Subject = "Two", .Blocks = "3"}, 0, 0);
  // The text of 129 bytes counts as 129 / 128 + 2 = 3 blocks, the same as the message claimed, so
  // the block comes through unchanged.
  EXPECT_EQ(hdr.substr(0, 128), block);
  // The length is given because the second byte is a NUL, which would end the literal early.
  EXPECT_EQ(hdr.substr(128), std::string("\x04\x00", 2));
  EXPECT_EQ(Read_file(Reply_text_path(4)), std::string(128, 'q') + "\r\n");
  EXPECT_EQ(Blocks_field(Reply_header_path(3)), "2     ");
}

TEST_F(ReplyStore, ImportStopsAtTheFirstHeaderWithoutABlockCount) {
  const struct {
    const char* name;
    std::string first_blocks;
  } cases[] = {{"blank", "      "}, {"zero", "0"}, {"not a number", "x2"}, {"negative", "-2"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    store(0);  // on disk, but not yet in the index
    // Only the disk knows of reply 0 now. The index must list it afterwards, so the import reads
    // the directory even when it brings nothing.
    ReplyIndex.clear();
    ReplyCount = 0;
    std::string message = Qwk_header_block({}, 0, 0);
    // Pads the value to the field's six characters, so the bytes after it do not move.
    message.replace(116, 6, (c.first_blocks + "      ").substr(0, 6));
    // A good message follows the bad header. It must not come in, as without a count nobody can
    // tell where the next header starts.
    Write_file(home.file("in.msg"), Message_file({message + std::string(128, ' '), Message("2", std::string(128, ' '))}));

    EXPECT_EQ(Import_replies(home.file("in.msg")), 0);
    // Nothing came in, so no marker is written.
    EXPECT_EQ(files(), (std::set<std::string>{"0.hdr", "0.txt"}));
    EXPECT_EQ(index_numbers(), std::vector<int>{0});
  }
}

TEST_F(ReplyStore, ImportStopsAtACutMessageFile) {
  // The second message claims three blocks but the file ends after one.
  Write_file(home.file("in.msg"), Message_file({Message("2", "one\xE3" + std::string(124, ' ')),
                                                Message("3", "two\xE3" + std::string(124, ' ')), "partial"}));
  EXPECT_EQ(Import_replies(home.file("in.msg")), 0);
  EXPECT_EQ(Read_file(Reply_text_path(0)), "one\r\n");
  // Its one whole text block is its last: the fill blanks add no line.
  EXPECT_EQ(Read_file(Reply_text_path(1)), "two\r\n");
  EXPECT_EQ(ReplyCount, 2);
}

TEST_F(ReplyStore, ImportOfAMissingFileGivesItsErrorAndChangesNothing) {
  // The error number is the return value, so 0 stands for a file that could be read, even if it
  // brought no reply.
  EXPECT_EQ(Import_replies(home.file("none.msg")), ENOENT);
  EXPECT_TRUE(files().empty());
}

TEST_F(ReplyStore, NeverANumberOutside0To99) {
  auto range = [](int from, int to) {
    std::vector<int> v;
    for (int n = from; n <= to; ++n) v.push_back(n);
    return v;
  };
  std::vector<int> all_but_42 = range(0, 99);
  // The range starts at 0, so the element at position 42 is the number 42.
  all_but_42.erase(all_but_42.begin() + 42);
  // Normally the highest number in use plus one, where a lone text or header counts as in use.
  // With 99 taken, the lowest number without any file is given instead. MaxReplies, one past the
  // last number, means that none is free.
  const struct {
    const char* name;
    std::vector<int> pairs;
    std::vector<std::string> loose;  // files that make no pair
    int next;
  } cases[] = {
      {"empty", {}, {}, 0},
      {"gap kept", {0, 2}, {}, 3},
      {"a text alone keeps its number", {0}, {"1.txt"}, 2},
      {"a header alone keeps its number", {0}, {"3.hdr"}, 4},
      {"99 in use: lowest free", {3, 99}, {}, 0},
      {"99 in use, 0 and 1 have headers", {1, 99}, {"0.hdr"}, 2},
      {"99 in use, a text alone is not free", {99}, {"0.txt"}, 1},
      {"only 42 free", all_but_42, {}, 42},
      {"all 100", range(0, 99), {}, MaxReplies},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    std::filesystem::remove_all(Config.RepWorkDir.str());
    std::filesystem::create_directories(Config.RepWorkDir.str());
    for (int n : c.pairs) store(n);
    // The loose files are empty, so only their names can keep the numbers in use.
    for (const std::string& name : c.loose) Write_file(work(name), "");
    EXPECT_EQ(Next_replynumber(), c.next);
    EXPECT_EQ(Reply_store_full(), c.next == MaxReplies);
  }
}

// Messages that do not all fit are not taken in part: one fills the last
// number, three bring nothing.
TEST_F(ReplyStore, ImportIntoAnAlmostFullStoreTakesAllOrNothing) {
  // The text block is 2 + 1 + 125 = 128 bytes.
  std::string one = Message("2", "hi\xE3" + std::string(125, ' '));
  const struct {
    std::size_t messages;
    bool taken;
  } cases[] = {{1, true}, {3, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.messages);
    std::filesystem::remove_all(Config.RepWorkDir.str());
    std::filesystem::create_directories(Config.RepWorkDir.str());
    // Fills 1 to 99, so 0 is the only number free and exactly one message fits.
    for (int n = 1; n <= 99; ++n) store(n);
    Load_replyindex();
    Write_file(home.file("in.msg"), Message_file(std::vector<std::string>(c.messages, one)));

    // The call gives 0 in both rows, also when nothing was taken, so the outcome has to be read
    // from the files and the count.
    EXPECT_EQ(Import_replies(home.file("in.msg")), 0);
    EXPECT_EQ(std::filesystem::exists(Reply_text_path(0)), c.taken);
    EXPECT_EQ(ReplyCount, c.taken ? 100 : 99);
    // 100 pairs and the marker make 201 files; 99 pairs without a marker make 198.
    EXPECT_EQ(files().size(), c.taken ? 201u : 198u);  // the pairs, and the marker with a reply imported
    EXPECT_EQ(Reply_store_full(), c.taken);
  }
}
