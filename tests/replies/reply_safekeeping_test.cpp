// Reply sets packed with the real zip when a packet closes, and reply
// packets brought back with "openrep" typed in the reader; judged by the
// files in the directories and the cells of the screen.
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "config/config_file.h"
#include "host/headless_backend.h"
#include "host/process.h"
#include "host/video.h"
#include "qwk/archivers.h"
#include "qwk/packet_model.h"
#include "records/bbs_record.h"
#include "replies/reply_safekeeping.h"
#include "replies/reply_store.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

namespace fs = std::filesystem;

// Lists one level only, and directories count too, so "backup" shows up beside the sets in
// ReplyDir. Hidden names are included. A missing directory throws, so it cannot pass for an empty
// one.
std::set<std::string> Files_in(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A reply as composing leaves it: the body and a 130-byte header.
void Store(int n, const std::string& body) {
  Write_file(Reply_text_path(n), body);
  // Braces give a two-character string, the low byte of n and a zero. With parentheses it would be
  // n copies of NUL. Together with the 128-byte block this makes the 130 bytes.
  std::string trailer{static_cast<char>(n), '\0'};
  Write_file(Reply_header_path(n), Qwk_header_block({.Subject = "Reply " + std::to_string(n)}, n, 2) + trailer);
}

// Gives the raw status of std::system. It is 0 only when the shell ran and the command ended with
// 0, which is why callers compare with 0 and nothing else.
int Shell(const std::string& command) { return std::system(command.c_str()); }

// Prints one member name per line in the archive's own order, so a comparison with this output
// checks the order of packing as well as the names.
std::string Output_of_unzip_list(const std::string& archive) {
  return Command_output("unzip -Z1 " + Shell_quote(archive));
}

// Each test works in a fresh temporary home that is also the current directory. The screen backend
// is a member, so the global pointer to it has to be taken back before the fixture is destroyed.
struct SaveReplies : ::testing::Test {
  TempDir home;
  // Taken while the fixture is constructed, before SetUp changes the directory. Saving compares
  // against it nowhere; it is there for TearDown to return to.
  std::string before = fs::current_path();
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    // A failure here ends SetUp and the test body is not run, so nothing is saved or deleted in
    // the directory the tests were started from.
    ASSERT_EQ(::chdir(home.path().c_str()), 0);
    Set_default_values();
    // Creating REPLY/backup makes REPLY as well, so the sets and their backups both have a place.
    for (const char* dir : {"REPLY/backup", "REPWORK", "TEMP"}) fs::create_directories(home.file(dir));
    Set_screenmode(0);
    Packet.BbsId = "MYBBS";
    // The type chooses the pack command. Type 1 gives a zip here, while 0 stands for an archive
    // that was not recognised, as the failure table below uses it.
    PacketArchiveType = 1;
  }
  void TearDown() override {
    ASSERT_EQ(::chdir(before.c_str()), 0);
    Set_backend(nullptr);
  }

  // Reads Config at each call and not once in SetUp, so the paths still hold after a test calls
  // Set_default_values again.
  std::string work() const { return Config.RepWorkDir.str(); }
  std::string reply_dir() const { return Config.ReplyDir.str(); }
};

}  // namespace

TEST_F(SaveReplies, TwoRepliesGoIntoTheSetAndItsBackup) {
  Store(0, "First reply\r\n");
  Store(1, "Second\nwith LF\n");
  Load_replyindex();
  // Noted before saving, because Save_replies empties the work directory and the names would be
  // gone when the archive is compared with them.
  std::set<std::string> stored = Files_in(work());

  Save_replies("MYBBS");
  EXPECT_TRUE(Files_in(work()).empty());
  EXPECT_EQ(Files_in(reply_dir()), (std::set<std::string>{"MYBBS.rpl", "backup"}));
  EXPECT_EQ(Files_in(reply_dir() + "/backup"), std::set<std::string>{"MYBBS.rpl"});
  std::string set = Read_file(reply_dir() + "/MYBBS.rpl");
  // The backup has to be the same bytes as the set, not merely an archive with the same members.
  EXPECT_EQ(Read_file(reply_dir() + "/backup/MYBBS.rpl"), set);
  // A zip file with members begins with the letters PK, so this tells a real archive from a plain
  // copy of some reply file.
  EXPECT_EQ(set.substr(0, 2), "PK");
  // Saving must leave the current directory as it found it, whatever it does while packing.
  EXPECT_EQ(fs::current_path(), home.path());

  std::string out = home.file("out");
  ASSERT_EQ(Shell("unzip -qq " + Shell_quote(reply_dir() + "/MYBBS.rpl") + " -d " + Shell_quote(out)), 0);
  // The store held only the two pairs. The marker MYBBS.id is added by Save_replies, so the set
  // has five members: 0.hdr, 0.txt, 1.hdr, 1.txt and the marker.
  stored.insert("MYBBS.id");
  EXPECT_EQ(Files_in(out), stored);
  // Bare LF line ends come back as they were: the set keeps the stored bytes and does no
  // conversion.
  EXPECT_EQ(Read_file(out + "/1.txt"), "Second\nwith LF\n");
  EXPECT_EQ(Read_file(out + "/MYBBS.id"), "");
}

TEST_F(SaveReplies, NoRepliesLeftRemoveTheSetButNotItsBackupOnlyWhenTheyWentOut) {
  // Both rows save an empty store, so ReplyCount is 0 in each and cannot tell them apart.
  // RepliesLetGo decides: 3 means the replies left on purpose and the set goes, 0 means none was
  // accounted for and the set stays.
  const struct {
    const char* name;
    int let_go;  // replies sent in a reply packet or deleted since the packet opened
    bool removed;
  } cases[] = {
      {"sent or deleted", 3, true},
      // the set that would not unpack, or a recovery that found no reply
      {"none came in", 0, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Written anew for each row, since the first row has the set deleted.
    Write_file(reply_dir() + "/MYBBS.rpl", "old set");
    Write_file(reply_dir() + "/backup/MYBBS.rpl", "old set");
    Write_file(reply_dir() + "/OTHER.rpl", "another BBS");
    Load_replyindex();
    ASSERT_EQ(ReplyCount, 0);
    RepliesLetGo = static_cast<uint16_t>(c.let_go);

    Save_replies("MYBBS");
    EXPECT_EQ(fs::exists(reply_dir() + "/MYBBS.rpl"), !c.removed);
    // Only the set named after the given BBS may go; one of another BBS in the same directory is
    // left alone.
    EXPECT_EQ(Read_file(reply_dir() + "/OTHER.rpl"), "another BBS");
    EXPECT_EQ(Read_file(reply_dir() + "/backup/MYBBS.rpl"), "old set");
  }
  // The counter is global and outlives the fixture, so a value left here would change how later
  // tests save.
  RepliesLetGo = 0;
}

TEST_F(SaveReplies, WithoutAnArchiveTheRepliesStayAndTheUserIsTold) {
  // Four ways to end up without a set in ReplyDir. In each the replies must stay in the work
  // directory and the earlier set, where there is one, must keep its bytes.
  const struct {
    const char* name;
    uint8_t type;
    const char* pack_command;
    bool stale_set;  // a set left in the work directory by an earlier run
    bool blocked;    // ReplyDir cannot take the set
  } cases[] = {
      {"unrecognised type", 0, "", false, false},
      {"unrecognised type, old set lying there", 0, "", true, false},
      {"packer that makes nothing", 1, "true", false, false},
      {"set cannot be copied to ReplyDir", 1, nullptr, false, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Repeated for each row because the third one replaces the pack command. Without it the fourth
    // row would fail for want of an archive and not because the copy is blocked.
    Set_default_values();
    fs::remove_all(work());
    fs::create_directories(work());
    // remove_all takes a file as well as a directory. The set left by the row before has to go, or
    // create_directories below could not make a directory of that name.
    fs::remove_all(reply_dir() + "/MYBBS.rpl");
    fs::remove(reply_dir() + "/backup/MYBBS.rpl");
    // A directory with the set's own name is in the way, so packing can succeed while the copy to
    // ReplyDir cannot.
    if (c.blocked)
      fs::create_directories(reply_dir() + "/MYBBS.rpl");
    else
      Write_file(reply_dir() + "/MYBBS.rpl", "saved before");
    Store(0, "Keep me\r\n");
    // This leftover begins with PK like a real set. It must not be taken for the result of the
    // present run, so ReplyDir has to go on holding "saved before".
    if (c.stale_set) Write_file(work() + "/MYBBS.rpl", "PK stale");
    Load_replyindex();
    PacketArchiveType = c.type;
    // The shell command "true" ends with 0 and writes nothing, so a good exit status alone must
    // not count as a saved set. A null entry keeps the default packer.
    if (c.pack_command) Config.ArchiverCommands[Pack_command_index(1)] = c.pack_command;
    // The script has to be queued before the call, because Save_replies waits for a key inside it.
    // The picture is taken with the box open, then "x" closes it.
    backend.snap(c.name);
    backend.type("x");

    Save_replies("MYBBS");
    // The script is used up only if something asked for the key, so this shows that the box waited
    // for the user.
    EXPECT_TRUE(backend.script_done());
    const Snapshot* box = backend.snapshot(c.name);
    ASSERT_NE(box, nullptr);
    EXPECT_EQ(Screen_row(box->Screen, DialogTop + 5),
              "    │ Unexpected error: Failed to save replies. Files are left untouched. │");
    EXPECT_EQ(Read_file(Reply_text_path(0)), "Keep me\r\n");
    EXPECT_TRUE(fs::exists(Reply_header_path(0)));
    // The marker stays with the replies after a failure, so the work directory is still a complete
    // store.
    EXPECT_TRUE(fs::exists(work() + "/MYBBS.id"));
    // In the blocked row the path is the directory made above, and reading it gives an empty
    // string.
    EXPECT_EQ(Read_file(reply_dir() + "/MYBBS.rpl"), c.blocked ? "" : "saved before");
    // The backup was removed before the row began, so its absence shows that a failed save writes
    // none.
    EXPECT_FALSE(fs::exists(reply_dir() + "/backup/MYBBS.rpl"));
    EXPECT_EQ(fs::current_path(), home.path());
  }
}

// A store that came back with fewer replies than the backup holds, for no
// reason the user gave, replaces the backup only when the user says so.
TEST_F(SaveReplies, ABackupWithMoreRepliesStaysUnlessTheUserSaysOtherwise) {
  // Each row first saves two replies and then one. With nothing let go, the missing reply is
  // unexplained and the question comes. With one let go, 1 + 1 makes up the 2 in the backup and it
  // is replaced without asking.
  const struct {
    const char* name;
    int let_go;        // replies the user deleted or sent since the packet opened
    const char* key;   // the answer, when there is a question
    bool replaced;
  } cases[] = {
      {"store came back short, no", 0, "n", false},
      {"store came back short, Esc", 0, "<Esc>", false},
      {"store came back short, yes", 0, "y", true},
      {"the user deleted one", 1, nullptr, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    fs::remove_all(work());
    fs::create_directories(work());
    Store(0, "First\r\n");
    Store(1, "Second\r\n");
    Load_replyindex();
    // Makes the set and a backup of two replies, and empties the store. No question is due here:
    // the row before leaves a backup of two or one replies, not more than are saved now.
    Save_replies("MYBBS");
    const std::string backup = Read_file(reply_dir() + "/backup/MYBBS.rpl");
    ASSERT_FALSE(backup.empty());

    Store(0, "First\r\n");
    Load_replyindex();
    RepliesLetGo = static_cast<uint16_t>(c.let_go);
    // The last row reads the live screen, which could still show the question of an earlier row.
    Clear_screen();
    if (c.key) {
      backend.snap(c.name);
      backend.type(c.key);
    }
    Save_replies("MYBBS");
    EXPECT_TRUE(backend.script_done());
    // With a key to answer, the question is gone by the time saving returns, so the snapshot is
    // searched. Without one there is no snapshot, and the screen itself must be free of the
    // question.
    std::string question = Screen_text(c.key ? backend.snapshot(c.name)->Screen : Video);
    EXPECT_EQ(question.find("The backup of MYBBS holds 2 replies, the new set 1.") != std::string::npos,
              c.key != nullptr);
    EXPECT_EQ(question.find("Replace the backup? (y/N)") != std::string::npos, c.key != nullptr);
    // The set itself always holds what the store held; the store is empty.
    EXPECT_EQ(Output_of_unzip_list(reply_dir() + "/MYBBS.rpl"), "0.hdr\n0.txt\nMYBBS.id\n");
    // Compares the bytes with the backup of two replies, so keeping it means that it was not
    // written again at all.
    EXPECT_EQ(Read_file(reply_dir() + "/backup/MYBBS.rpl") == backup, !c.replaced);
    EXPECT_TRUE(Files_in(work()).empty());
  }
  RepliesLetGo = 0;
}

namespace {

// The smallest packet a reader can be opened on. No identifier is set here, so the TESTBBS names
// in the tests below rest on the builder's default.
PacketBuilder One_message() {
  PacketBuilder p;
  p.conference(0, "Main").message({.Subject = "Hello"});
  return p;
}

// UploadDir/TESTBBS.rep, zipped as the reply packet builder leaves it.
void Write_reply_packet(const std::string& home, const std::string& messages) {
  std::string scratch = home + "/scratch";
  Write_file(scratch + "/TESTBBS.msg", messages);
  fs::create_directories(home + "/UPLOAD");
  // With -j the path is dropped and the packet holds a bare TESTBBS.msg. A failed ASSERT leaves
  // only this helper; the calling test goes on.
  ASSERT_EQ(Shell("zip -jq " + Shell_quote(home + "/UPLOAD/TESTBBS.rep") + " " + Shell_quote(scratch + "/TESTBBS.msg")),
            0);
}

std::string Two_messages() {
  // The identifier block is 7 letters and 121 blanks, 128 bytes. Each message adds a header block
  // and one text block of 8 + 120 bytes, hence the block count of 2, and the whole is 5 blocks or
  // 640 bytes.
  std::string out = "TESTBBS" + std::string(121, ' ');
  out += Qwk_header_block({.Subject = "Old one", .Blocks = "2"}, 0, 0) + "old one\xE3" + std::string(120, ' ');
  out += Qwk_header_block({.Subject = "Old two", .Blocks = "2"}, 1, 0) + "old two\xE3" + std::string(120, ' ');
  return out;
}

// Call it after the ReaderRun is made and before start(), as it needs the run's home and puts the
// replies in place first. They get the numbers 0 to count - 1, so the next one to come in gets
// number count.
void Start_with_replies(ReaderRun& run, int count) {
  Config.UploadDir = run.home() + "/UPLOAD";
  for (int n = 0; n < count; ++n) Store(n, "mine " + std::to_string(n) + "\r\n");
  Load_replyindex();
}

}  // namespace

TEST(OpenReplyPacket, NotFound) {
  ReaderRun run(One_message());
  Start_with_replies(run, 0);
  // Keys and snapshots are only queued here; start() plays them in this order. "box" is thus taken
  // before "x" closes the message and "after" once it is gone.
  run.keys().type("<Tab>openrep<Enter>");
  run.keys().snap("box");
  run.keys().type("x");
  run.keys().snap("after");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("box"), DialogTop + 4), "                  │         Reply packet not found          │");
  EXPECT_EQ(Screen_row(run.snapshot("after"), DialogTop + 4).find("Reply packet not found"), std::string::npos);
  // A failed search must not leave even a marker, or the store would look used.
  EXPECT_TRUE(Files_in(Config.RepWorkDir).empty());
}

TEST(OpenReplyPacket, ExistingRepliesAndNo) {
  ReaderRun run(One_message());
  Start_with_replies(run, 1);
  Write_reply_packet(run.home(), Two_messages());
  run.keys().type("<Tab>openrep<Enter>");
  run.keys().snap("question");
  run.keys().type("n");
  run.keys().snap("after");
  run.start();

  const VideoMemory& question = run.snapshot("question");
  EXPECT_EQ(Screen_row(question, DialogTop + 2),
            "  ┌───────────────────────── Replies already exist ──────────────────────────┐");
  EXPECT_EQ(Screen_row(question, DialogTop + 4),
            "  │    You might mix up old replies with existing ones. Continue (Y/n)?      │");
  EXPECT_EQ(Screen_text(run.snapshot("after")).find("Replies already exist"), std::string::npos);
  // The one reply that was there is alone again: no marker and no file of the packet beside it.
  EXPECT_EQ(Files_in(Config.RepWorkDir), (std::set<std::string>{"0.hdr", "0.txt"}));
  // The message file must not be lying in TempDir either after the answer no.
  EXPECT_EQ(Files_in(Config.TempDir).count("TESTBBS.msg"), 0u);
  EXPECT_EQ(ReplyCount, 1);
}

TEST(OpenReplyPacket, RepliesComeBackAfterTheExistingOnes) {
  // An empty store raises no question, so its row has no extra key. Enter alone takes the capital
  // letter in (Y/n) and counts as yes.
  const struct {
    const char* name;
    int existing;
    std::string keys;  // the answer to the question, when there is one
  } cases[] = {
      {"no replies yet", 0, ""},
      {"two replies, Enter", 2, "<Enter>"},
      {"one reply, y", 1, "y"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(One_message());
    Start_with_replies(run, c.existing);
    Write_reply_packet(run.home(), Two_messages());
    run.keys().type("<Tab>openrep<Enter>" + c.keys);
    run.keys().snap("after");
    run.start();

    EXPECT_EQ(Screen_row(run.snapshot("after"), 25), "Replies appended.");
    EXPECT_EQ(Screen_text(run.snapshot("after")).find("Replies already exist"), std::string::npos);
    EXPECT_EQ(ReplyCount, c.existing + 2);
    // The existing replies hold 0 to existing - 1, so with two of them the packet's replies become
    // 2 and 3.
    int first = c.existing;
    // The E3h line end turns into CR LF, and the 120 blanks that filled the block are gone.
    EXPECT_EQ(Read_file(Reply_text_path(first)), "old one\r\n");
    EXPECT_EQ(Read_file(Reply_text_path(first + 1)), "old two\r\n");
    EXPECT_EQ(std::string(ReplyIndex.back().Block.Subject, 7), "Old two");
    EXPECT_EQ(int{ReplyIndex.back().Number}, first + 1);
    if (c.existing > 0) {
      EXPECT_EQ(Read_file(Reply_text_path(0)), "mine 0\r\n");
    }
    EXPECT_TRUE(fs::exists(Config.RepWorkDir.str() + "/TESTBBS.id"));
    EXPECT_EQ(Files_in(Config.TempDir).count("TESTBBS.msg"), 0u);
    // Bringing replies back only reads the packet, which stays in UploadDir.
    EXPECT_TRUE(fs::exists(Config.UploadDir.str() + "/TESTBBS.rep"));
  }
}

TEST(OpenReplyPacket, DamagedPacketBringsNothingAndSaysSo) {
  // The first file has 7 + 20 = 27 bytes, less than the identifier block. The second has that
  // block whole, but its first header has a blank block count, so no message can be read from it.
  const struct {
    const char* name;
    std::string messages;
  } cases[] = {
      {"shorter than a block", "TESTBBS" + std::string(20, ' ')},
      {"no valid header", "TESTBBS" + std::string(121, ' ') + Qwk_header_block({.Blocks = "      "}, 0, 0) +
                              std::string(128, ' ')},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(One_message());
    Start_with_replies(run, 0);
    Write_reply_packet(run.home(), c.messages);
    run.keys().type("<Tab>openrep<Enter>");
    run.keys().snap("after");
    run.start();
    EXPECT_EQ(Screen_row(run.snapshot("after"), 25), "No replies found in TESTBBS.rep");
    EXPECT_EQ(ReplyCount, 0);
    // No marker: closing the packet must not find replies a crash left behind.
    EXPECT_TRUE(Files_in(Config.RepWorkDir).empty());
  }
}

// Whatever else the packet holds, hidden names too, goes with the look
// inside it: the store keeps only the replies and their marker.
TEST(OpenReplyPacket, NothingOfThePacketStaysBehind) {
  ReaderRun run(One_message());
  Start_with_replies(run, 0);
  Write_reply_packet(run.home(), Two_messages());
  Write_file(run.home() + "/scratch/.hidden", "a file the BBS added");
  // zip adds to an archive that exists already, so the packet now holds TESTBBS.msg and .hidden. A
  // cleanup by the pattern * would pass over the second name.
  ASSERT_EQ(Shell("zip -jq " + Shell_quote(run.home() + "/UPLOAD/TESTBBS.rep") + " " +
                  Shell_quote(run.home() + "/scratch/.hidden")),
            0);
  run.keys().type("<Tab>openrep<Enter>");
  run.keys().snap("after");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("after"), 25), "Replies appended.");
  // The store also names the packet its replies came from.
  EXPECT_EQ(Files_in(Config.RepWorkDir),
            (std::set<std::string>{"0.hdr", "0.txt", "1.hdr", "1.txt", "TESTBBS.id", "TESTBBS.opened"}));
}

namespace {

std::string Messages(int count) {
  // The identifier block, then 256 bytes for each message: a header and one text block of 3 + 1 +
  // 124 bytes. Thirty messages make 128 + 30 * 256 = 7808 bytes.
  std::string out = "TESTBBS" + std::string(121, ' ');
  for (int i = 0; i < count; ++i)
    out += Qwk_header_block({.Subject = "Old " + std::to_string(i), .Blocks = "2"}, i, 0) + "old\xE3" + std::string(124, ' ');
  return out;
}

}  // namespace

// A packet that cannot come in whole brings nothing, says why, and stays.
TEST(OpenReplyPacket, APacketThatCannotComeInWholeBringsNothingAndSaysWhy) {
  // The store takes 100 replies: 101 are too many for an empty one, and with 98 there only 2 of 3
  // fit. INT64_MAX / 4 is more than a disk has free, yet adding a file size to it does not
  // overflow.
  const struct {
    const char* name;
    int existing;
    std::string messages;     // zipped as TESTBBS.msg; empty: the packet is given below
    std::string packet;       // the packet's bytes when it is no archive of that
    int64_t reserve;          // kept free on the disk
    std::string box;
  } cases[] = {
      {"more than the store takes", 0, Messages(101), "", UnpackDiskReserve, "TESTBBS.rep holds 101 replies; 100 fit."},
      {"more than is left", 98, Messages(3), "", UnpackDiskReserve, "TESTBBS.rep holds 3 replies; 2 fit."},
      {"no room on the disk", 0, Messages(2), "", INT64_MAX / 4, "No room on the disk for unpacking TESTBBS.rep"},
      {"not an archive", 0, "", "not a packet", UnpackDiskReserve, "Could not unpack TESTBBS.rep"},
  };
  const int64_t reserve = UnpackDiskReserve;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ReaderRun run(One_message());
    Start_with_replies(run, c.existing);
    if (c.messages.empty())
      Write_file(run.home() + "/UPLOAD/TESTBBS.rep", c.packet);
    else
      Write_reply_packet(run.home(), c.messages);
    const std::string packet = Read_file(run.home() + "/UPLOAD/TESTBBS.rep");
    const std::set<std::string> before = Files_in(Config.RepWorkDir);
    // Runs when the script reaches it, not here, so the reserve changes just before the command is
    // typed. The captured references are still good because start() is called in the same pass.
    run.keys().call([&] { UnpackDiskReserve = c.reserve; });
    // With replies in the store the question about mixing comes first and needs its "y" before the
    // error box can open.
    run.keys().type("<Tab>openrep<Enter>" + std::string(c.existing > 0 ? "y" : ""));
    run.keys().snap("box");
    run.keys().type("<Enter>");
    run.keys().snap("after");
    run.start();
    // The reserve is global; left at the huge value, it would make later unpacking fail for lack
    // of room.
    UnpackDiskReserve = reserve;

    EXPECT_NE(Screen_row(run.snapshot("box"), DialogTop + 4).find(c.box), std::string::npos)
        << Screen_text(run.snapshot("box"));
    EXPECT_EQ(Screen_text(run.snapshot("after")).find("Replies appended."), std::string::npos);
    EXPECT_EQ(ReplyCount, c.existing);
    // Compared with the listing taken before the run, so neither a part of the packet nor a marker
    // may have been added.
    EXPECT_EQ(Files_in(Config.RepWorkDir), before);
    EXPECT_TRUE(Read_file(run.home() + "/UPLOAD/TESTBBS.rep") == packet);
  }
}

// Replies brought back from a packet are in the store: the next packet
// holds them once, in the old one's place, without asking to add them again.
TEST(OpenReplyPacket, TheNextPacketHoldsTheRepliesBroughtBackOnce) {
  ReaderRun run(One_message());
  Start_with_replies(run, 0);
  PacketArchiveType = 1;
  Write_reply_packet(run.home(), Two_messages());
  // Both commands run in one session, so the second finds the replies in the store and the old
  // packet still in UploadDir.
  run.keys().type("<Tab>openrep<Enter><Tab>rep<Enter>");
  run.keys().snap("after");
  run.start();
  EXPECT_EQ(Screen_text(run.snapshot("after")).find("not yet sent"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("after"), 25), "Reply pack created.");
  std::string msg = Command_output("unzip -p " + Shell_quote(run.home() + "/UPLOAD/TESTBBS.rep") + " TESTBBS.msg");
  // One identifier block and two blocks for each of two messages. Replies taken twice would give 9
  // blocks. It also has to hold before the substr calls below, which throw past the end.
  ASSERT_EQ(msg.size(), 5u * 128);
  // The subject starts at byte 71 of a header. The first header is block 1, and the second is
  // block 3, after one text block.
  EXPECT_EQ(msg.substr(128 + 71, 7), "Old one");
  EXPECT_EQ(msg.substr(3 * 128 + 71, 7), "Old two");
  // Once packed, the replies and their marker leave the store.
  EXPECT_TRUE(Files_in(Config.RepWorkDir).empty());
}

// Thirty replies come back from a packet with a few readings of the reply
// directory, not one (or hundreds) for each reply.
TEST(OpenReplyPacket, ThirtyRepliesComeInWithAFewReadingsOfTheDirectory) {
  TempDir home;
  TempDir flags;
  const std::string unpacked = flags.file("unpacked");
  Write_script(home.file("bin/unpack"), "unzip -ojqq \"$1\" -d \"$2\"\ncase \"$1\" in *.rep) : > " +
                                            Shell_quote(unpacked) + ";; esac\n");
  Prepare_home(home.path(), [&] { Config.ArchiverCommands[0] = home.file("bin/unpack"); });
  PacketBuilder packet;
  packet.bbs("Test BBS", "TESTBBS").user("JOHN SMITH").conference(0, "Main").message({.Subject = "Hello"});
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TESTBBS.000")));
  Write_reply_packet(home.path(), Messages(30));
  // The helper writes to UPLOAD, while this home uses upload; the names differ where case matters.
  fs::rename(home.file("UPLOAD/TESTBBS.rep"), home.file("upload/TESTBBS.rep"));

  // Run in a child of its own, with a step number too high to be reached, so it is not killed and
  // only the count of directory readings is of interest.
  ChildEnd end = Run_in_child_killed_at(
      home.path(), [&](HeadlessRun& run) { run.keys().type("<Enter><Tab>openrep<Enter>"); }, unpacked, INT32_MAX);
  EXPECT_FALSE(end.Killed);
  // Numbers start at 0, so thirty replies end at 29 and there must be no 30.
  EXPECT_TRUE(fs::exists(home.file("REPWORK/29.txt")));
  EXPECT_FALSE(fs::exists(home.file("REPWORK/30.txt")));
  // Fewer than one for each reply, whatever the store held.
  EXPECT_LT(end.DirectoryReads, 30);
}

// "openrep" killed at every step from the moment the packet is unpacked:
// each reply header in the store has its text beside it, whole, and the
// replies there are the packet's first ones; a run that ends by itself
// brings all of them.
TEST(OpenReplyPacket, AKillAtAnyStepLeavesEveryStoredReplyWithItsWholeText) {
  // Each text block is "text of " with one digit, the E3h and 118 blanks: 9 + 1 + 118 = 128. The
  // digit ties each text to its header and works only for numbers below 10.
  std::string messages = "TESTBBS" + std::string(121, ' ');
  for (int i = 0; i < 3; ++i)
    messages += Qwk_header_block({.Subject = "Old " + std::to_string(i), .Blocks = "2"}, i, 0) + "text of " +
                std::to_string(i) + "\xE3" + std::string(118, ' ');
  TempDir flags;
  // Builds a complete home for one run: the unpacker that sets the flag, a packet to open and the
  // reply packet with three messages.
  auto prepare = [&](TempDir& home, const std::string& unpacked) {
    Write_script(home.file("bin/unpack"), "unzip -ojqq \"$1\" -d \"$2\"\ncase \"$1\" in *.rep) : > " +
                                              Shell_quote(unpacked) + ";; esac\n");
    Prepare_home(home.path(), [&] { Config.ArchiverCommands[0] = home.file("bin/unpack"); });
    PacketBuilder packet;
    packet.bbs("Test BBS", "TESTBBS").user("JOHN SMITH").conference(0, "Main").message({.Subject = "Hello"});
    ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TESTBBS.000")));
    Write_reply_packet(home.path(), messages);
    fs::rename(home.file("UPLOAD/TESTBBS.rep"), home.file("upload/TESTBBS.rep"));
  };
  auto openrep = [](HeadlessRun& run) { run.keys().type("<Enter><Tab>openrep<Enter>"); };

  int step = 1;
  // Kills one step later in each pass, until a run gets to its end before its step comes up.
  for (;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    TempDir home;
    // A new flag for each step; one left by the pass before would already be there when the next
    // run starts.
    const std::string unpacked = flags.file("unpacked" + std::to_string(step));
    prepare(home, unpacked);
    const ChildEnd end = Run_in_child_killed_at(home.path(), openrep, unpacked, step);
    int headers = 0;
    for (int n = 0; n < 3; ++n) {
      if (!fs::exists(home.file("REPWORK/" + std::to_string(n) + ".hdr"))) continue;
      ++headers;
      // The text has to be on disk before its header, since a header is what makes a reply count
      // as stored.
      ASSERT_TRUE(fs::exists(home.file("REPWORK/" + std::to_string(n) + ".txt"))) << n << ".hdr without its text";
      EXPECT_EQ(Read_file(home.file("REPWORK/" + std::to_string(n) + ".txt")), "text of " + std::to_string(n) + "\r\n");
    }
    // The headers found must be 0 to headers - 1. If only 0 and 2 were there, headers would be 2
    // and the file 2.hdr would fail here.
    for (int n = headers; n < 3; ++n) EXPECT_FALSE(fs::exists(home.file("REPWORK/" + std::to_string(n) + ".hdr")));
    if (!end.Killed) {
      EXPECT_EQ(headers, 3);
      break;
    }
    // Ends the test if the runs go on being killed, which would otherwise loop without end.
    ASSERT_LT(step, 300);
  }
  // Shows that at least ten runs were really killed. Had the flag not worked, the first run would
  // end by itself and prove nothing.
  EXPECT_GT(step, 10);
}
