// The packet manager end to end: the whole program on the headless backend,
// in a home with a download directory, real archives and real archivers.
#include <gtest/gtest.h>

#include <filesystem>

#include "host/dos_files.h"
#include "qwk/archivers.h"
#include "records/packet_info.h"
#include "state/config_record.h"
#include "support/child_run.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace fs = std::filesystem;

namespace {

PacketBuilder Mybbs_packet() {
  PacketBuilder p;
  p.bbs("My Own BBS", "MYBBS").user("JOHN SMITH");
  p.conference(0, "Main Board").conference(1, "Chat");
  p.message({.Conference = 0, .From = "SYSOP", .To = "JOHN SMITH", .Subject = "Welcome", .Text = "Hello John"});
  p.message({.Conference = 1, .From = "JOHN SMITH", .To = "ALL", .Subject = "Hi all", .Text = "Hi there"});
  for (int i = 0; i < 38; ++i) p.message({.Conference = 1, .Subject = "Chat " + std::to_string(i)});
  return p;
}

std::string Row(const VideoMemory& screen, int row) { return Screen_row(screen, row); }

}  // namespace

TEST(PacketManager, NoMailScreenQuitsOnCapitalD) {
  TempDir home;
  Prepare_home(home.path());
  HeadlessRun run(home.path());
  run.keys().snap("no mail");
  run.keys().type("D");
  EXPECT_EQ(run.start(), 0);
  const VideoMemory& s = run.snapshot("no mail");
  EXPECT_EQ(Row(s, 1), "   Zantrel 1.16");
  EXPECT_EQ(Row(s, 2), "                              * Packet Manager *");
  EXPECT_EQ(Row(s, 6), "                                 -- No mail --");
  EXPECT_EQ(Row(s, 10), "           There are no mail packets to be read in PACKET directory.");
  EXPECT_EQ(Row(s, 11), "         Press D to check download directory or anything else to quit.");
  EXPECT_EQ(s.at(1, 1).Attr, 0x4F);  // title colours
  EXPECT_EQ(s.at(1, 3).Attr, 0x17);
  EXPECT_NE(run.console().find("Thanks for using Zantrel 1.16"), std::string::npos);
}

// Importing, opening, reading and closing a zipped packet; what the records
// hold afterwards and what the list shows.
TEST(PacketManager, ImportOpenReadAndClose) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("download/MYBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().type("d");
  run.keys().snap("offer");
  run.keys().type("y");
  run.keys().snap("list");
  run.keys().type("<Enter>");
  run.keys().snap("reader");
  for (int i = 0; i < 29; ++i) run.keys().type("<Enter>");
  run.keys().type("<A-x>");
  run.keys().snap("after");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);

  EXPECT_NE(Row(run.snapshot("offer"), 10).find("File: MYBBS.QWK Size: "), std::string::npos);
  EXPECT_NE(Row(run.snapshot("offer"), 11).find("Handle as a new packet (y/n)?"), std::string::npos);
  EXPECT_FALSE(fs::exists(home.file("download/MYBBS.QWK")));
  EXPECT_TRUE(fs::exists(home.file("PACKET/MYBBS.000")));

  const VideoMemory& list = run.snapshot("list");
  EXPECT_EQ(Row(list, 4), "                            - Select mail packet -");
  EXPECT_EQ(Row(list, 6), "   File name     Size       Date     Fr/To  Read  BBS name");
  EXPECT_EQ(Row(list, 8).substr(0, 15), "   MYBBS    000");
  EXPECT_EQ(Row(list, 8).substr(37, 30), " 0/0     0%  Unknown BBS");
  EXPECT_EQ(Row(list, 25), "[esc] - quit * [c] - call * [d] - check downloads * [del] - delete * [s] - setup");

  const VideoMemory& reader = run.snapshot("reader");
  EXPECT_EQ(Row(reader, 1).substr(0, 13), " @ My Own BBS");
  EXPECT_EQ(Row(reader, 4), " Subject: Welcome");
  EXPECT_EQ(Row(reader, 25), "There is 1 message addressed to you.");

  // 30 of 40 messages read: 75%; one from and one to the user.
  const VideoMemory& after = run.snapshot("after");
  EXPECT_EQ(Row(after, 8).substr(37, 30), " 1/1    75%  My Own BBS");

  // packinfo.dat: one record for MYBBS.000 with its counts.
  std::string info = Read_file(home.file("packinfo.dat"));
  ASSERT_EQ(info.size(), 64u);
  PacketInfo record;
  std::memcpy(&record, info.data(), sizeof record);
  EXPECT_EQ(record.InfoName.str(), "MYBBS.000");
  EXPECT_EQ(record.InfoLastMessage, 29);
  EXPECT_EQ(record.InfoReadCount, 30);
  EXPECT_EQ(record.InfoBbsName.str(), "My Own BBS");
  EXPECT_EQ(record.InfoFromOrTo, 2);
  EXPECT_EQ(record.InfoToYou, 1);
  EXPECT_EQ(record.InfoMessages, 40);
  // The BBS record and the bookmark file.
  std::string inf = Read_file(home.file("MYBBS.inf"));
  ASSERT_EQ(inf.size(), 219u);
  EXPECT_EQ(inf.substr(0, 11), std::string("\x0A") + "My Own BBS");
  EXPECT_EQ(inf.substr(33, 6), std::string("\x05") + "MYBBS");
  std::string bookmarks = Read_file(home.file("PACKET/BOOKMARK/MYBBS.000"));
  ASSERT_EQ(bookmarks.size(), 40u);
  for (int i = 0; i < 40; ++i) EXPECT_EQ(bookmarks[static_cast<std::size_t>(i)], i < 30 ? 1 : 0) << i;
  EXPECT_TRUE(fs::is_empty(home.file("TEMP")));
}

// The user's name in other letter case is still the user, for the messages
// from the user as for those to the user.
TEST(PacketManager, FromAndToCountsIgnoreTheCaseOfTheName) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder p;
  p.bbs("My Own BBS", "MYBBS").user("TESTUSER").conference(0, "Main Board");
  p.message({.From = "SysOp", .To = "TestUser", .Subject = "Welcome"});
  p.message({.From = "TestUser", .To = "All", .Subject = "Hello"});
  p.message({.From = "Alice", .To = "All", .Subject = "Other"});
  ASSERT_TRUE(Archive_packet(p, home.file("download/MYBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().type("dy<Enter><A-x>");
  run.keys().snap("after");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(Row(run.snapshot("after"), 8).substr(37, 6), " 1/1  ");
}

// 71,000 index records, all pointing at the one message: the reader takes
// the first 65,535 and says which conferences it leaves out.
TEST(PacketManager, PacketOverTheMessageLimitSaysWhatIsLeftOut) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder p;
  p.bbs("Big BBS", "BIGBBS").conference(0, "Main").conference(1, "One").conference(2, "Two").conference(3, "Three");
  p.message({.Subject = "Everywhere"});
  const int counts[] = {30000, 30000, 10000, 1000};
  for (int c = 0; c < 4; ++c)
    p.raw_file(PacketBuilder::ndx_name(c), Ndx_records(std::vector<int32_t>(static_cast<std::size_t>(counts[c]), 2)));
  ASSERT_TRUE(Archive_packet(p, home.file("PACKET/BIGBBS.000")));
  HeadlessRun run(home.path());
  run.keys().type("<Enter>");
  run.keys().snap("notice");
  run.keys().type(" ");
  run.keys().snap("reader");
  run.keys().type("<A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  const VideoMemory& notice = run.snapshot("notice");
  EXPECT_EQ(Row(notice, 9), "    │                        * Too many messages *                         │");
  EXPECT_EQ(Row(notice, 10), "    │ The packet holds 71000 messages; only the first 65535 can be read.   │");
  EXPECT_EQ(Row(notice, 11), "    │        Left out: conference 2 after its first 5535 messages,         │");
  EXPECT_EQ(Row(notice, 12), "    │                          and conference 3.                           │");
  EXPECT_NE(Row(run.snapshot("reader"), 1).find("msg 1/65535"), std::string::npos);
}

TEST(PacketManager, ImportNumbersAfterTheHighestStoredPacket) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.000")));
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.007")));
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("download/MYBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().type("dy<Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(fs::exists(home.file("PACKET/MYBBS.008")));
}

TEST(PacketManager, ArjPacketOpens) {
  TempDir home;
  Prepare_home(home.path());
  if (std::system("command -v arj >/dev/null") != 0) GTEST_SKIP() << "arj is not installed";
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("download/MYBBS.QWK"), "arj"));
  HeadlessRun run(home.path());
  run.keys().type("dy<Enter>");
  run.keys().snap("reader");
  run.keys().type("<A-d>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(Row(run.snapshot("reader"), 4), " Subject: Welcome");
}

TEST(PacketManager, DeletingTheOnlyPacketShowsNoMail) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.000")));
  HeadlessRun run(home.path());
  run.keys().type("<Del>");
  run.keys().snap("question");
  run.keys().type("y");
  run.keys().snap("no mail");
  run.keys().type("x");
  EXPECT_EQ(run.start(), 0);
  EXPECT_NE(Row(run.snapshot("question"), 12).find("Do you really want to delete MYBBS.000? (y/N)"),
            std::string::npos);
  EXPECT_EQ(Row(run.snapshot("no mail"), 6), "                                 -- No mail --");
  EXPECT_FALSE(fs::exists(home.file("PACKET/MYBBS.000")));
  // The record stays, with zero counts.
  EXPECT_EQ(Read_file(home.file("packinfo.dat")).substr(0, 10), std::string("\x09") + "MYBBS.000");
}

// Two packets whose names differ only in case are two packets.
TEST(PacketManager, DeletingAPacketLeavesItsNamesakeInOtherCase) {
  TempDir home;
  Prepare_home(home.path());
  for (const char* name : {"MYBBS.000", "mybbs.000"}) {
    Write_file(home.file(std::string("PACKET/") + name), "PK");
    Write_file(home.file(std::string("PACKET/BOOKMARK/") + name), std::string(3, '\1'));
  }
  HeadlessRun run(home.path());
  run.keys().type("<Del>");
  run.keys().snap("question");
  run.keys().type("y");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  std::string question = Row(run.snapshot("question"), 12);
  const bool upper = question.find("delete MYBBS.000?") != std::string::npos;
  ASSERT_TRUE(upper || question.find("delete mybbs.000?") != std::string::npos) << question;
  const std::string gone = upper ? "MYBBS.000" : "mybbs.000", kept = upper ? "mybbs.000" : "MYBBS.000";
  EXPECT_FALSE(fs::exists(home.file("PACKET/" + gone)));
  EXPECT_FALSE(fs::exists(home.file("PACKET/BOOKMARK/" + gone)));
  EXPECT_TRUE(fs::exists(home.file("PACKET/" + kept)));
  EXPECT_TRUE(fs::exists(home.file("PACKET/BOOKMARK/" + kept)));
  EXPECT_EQ(Row(run.snapshot("list"), 8).substr(0, 15), "   " + kept.substr(0, 5) + "    000");
}

// 20 packets, the selection on entry 10 at row 10: PgDn selects entry 18.
TEST(PacketManager, PageDownOnTwentyPackets) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.PacketSortKey = 0; });
  for (int i = 0; i < 20; ++i) {
    char name[16];
    std::snprintf(name, sizeof name, "PACKET/P.%03d", i);
    Write_file(home.file(name), "PK");
  }
  HeadlessRun run(home.path());
  for (int i = 0; i < 10; ++i) run.keys().type("<Down>");
  run.keys().type("<PgDn>");
  run.keys().snap("pgdn");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  // Sorted by extension, highest first: entry 18 is P.001; ListTop 4, ListRow 14.
  const VideoMemory& s = run.snapshot("pgdn");
  EXPECT_EQ(Row(s, 8).substr(0, 15), "   P        015");
  EXPECT_EQ(Row(s, 8 + 14).substr(0, 15), "   P        001");
  EXPECT_EQ(s.at(4, 8 + 14).Attr, 0x1F);  // highlighted
}

// More packets than 16 signed bits can count: End shows the last ones,
// Home the first again.
TEST(PacketManager, EndAndHomeAmongFortyThousandPackets) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.PacketSortKey = 1; });  // by name
  for (int i = 0; i < 40000; ++i) {
    char name[24];
    std::snprintf(name, sizeof name, "/PACKET/P%05d.QWK", i);
    std::FILE* f = std::fopen((home.path() + name).c_str(), "w");
    ASSERT_NE(f, nullptr);
    std::fclose(f);
  }
  HeadlessRun run(home.path());
  run.keys().type("<End>");
  run.keys().snap("end");
  run.keys().type("<Home>");
  run.keys().snap("home");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  const VideoMemory& end = run.snapshot("end");
  for (int r = 0; r < 16; ++r) EXPECT_EQ(Row(end, 8 + r).substr(3, 6), "P" + std::to_string(39984 + r)) << r;
  EXPECT_EQ(end.at(4, 8 + 15).Attr, 0x1F);  // highlighted
  EXPECT_EQ(Row(run.snapshot("home"), 8).substr(3, 6), "P00000");
  EXPECT_EQ(run.snapshot("home").at(4, 8).Attr, 0x1F);
}

namespace {

// A stored reply n of the BBS, as composing leaves it in REPWORK.
void Leave_reply(const std::string& home, int n, const std::string& bbs) {
  TestMessage m;
  m.Subject = "Reply " + std::to_string(n);
  std::string header = Qwk_header_block(m, 0, 2);
  header += static_cast<char>(n);
  header += '\0';
  Write_file(home + "/REPWORK/" + std::to_string(n) + ".hdr", header);
  Write_file(home + "/REPWORK/" + std::to_string(n) + ".txt", "Reply text\r\n");
  Write_file(home + "/REPWORK/" + bbs + ".id", "");
}

struct Stranded : ::testing::Test {
  TempDir home;
  void SetUp() override {
    Prepare_home(home.path());
    ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.000")));
    Leave_reply(home.path(), 0, "OTHER");
    Leave_reply(home.path(), 1, "OTHER");
  }
};

}  // namespace

TEST_F(Stranded, CrashNoticeNamesTheBbsAndRecoveryUsesTheReplies) {
  HeadlessRun run(home.path());
  run.keys().snap("notice");
  run.keys().type("x");
  run.keys().type("<Enter>");
  run.keys().snap("question");
  run.keys().type("1");
  run.keys().snap("reader");
  run.keys().type("<A-x>");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  std::string notice = Screen_text(run.snapshot("notice"));
  for (const char* line : {"* Reply packet already open *", "Zantrel probably crashed last time and left",
                           "replies unsaved. They are still stored on the", "hard disk, but need to be recovered.",
                           "Open a OTHER mailpacket (OTHER.*)", "and select alternative 1."})
    EXPECT_NE(notice.find(line), std::string::npos) << line;
  std::string question = Screen_text(run.snapshot("question"));
  for (const char* line : {"Replypack of OTHER already open.", "1) use it instead of opening a new one (recovery)",
                           "2) open packed replies normally and delete existing ones",
                           "3) abort and return to Packet Manager (default)",
                           "!NOTE! Existing replies are *NOT* to this BBS!"})
    EXPECT_NE(question.find(line), std::string::npos) << line;
  EXPECT_EQ(Row(run.snapshot("reader"), 4), " Subject: Welcome");
  // Closed: the recovered replies went into the BBS's reply set and its backup.
  EXPECT_TRUE(fs::is_empty(home.file("REPWORK")));
  EXPECT_TRUE(fs::exists(home.file("REPLY/MYBBS.rpl")));
  EXPECT_TRUE(fs::exists(home.file("REPLY/backup/MYBBS.rpl")));
}

// Once the notice is read the packet list shows whole: nothing of the
// notice's window is left beside the list's rule.
TEST_F(Stranded, TheListAfterTheNoticeKeepsNothingOfIt) {
  HeadlessRun run(home.path());
  run.keys().type("x");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  const VideoMemory& list = run.snapshot("list");
  EXPECT_EQ(Screen_text(list).find("* Reply packet already open *"), std::string::npos);
  const std::string rule = Row(list, 7);
  EXPECT_EQ(rule.substr(rule.find_last_not_of(' ') + 1 - std::string("─").size()), "─") << rule;
  for (int column = 60; column <= 80; ++column)
    if (list.at(column, 7).Char == U' ') {
      EXPECT_EQ(list.at(column, 7).Attr, list.at(column, 5).Attr) << column;
    }
}

TEST_F(Stranded, SecondAnswerDropsTheStrandedReplies) {
  HeadlessRun run(home.path());
  run.keys().type("x<Enter>2");
  run.keys().snap("reader");
  run.keys().call([this] { EXPECT_TRUE(fs::is_empty(home.file("REPWORK"))); });
  run.keys().type("<A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(Row(run.snapshot("reader"), 4), " Subject: Welcome");
  EXPECT_FALSE(fs::exists(home.file("REPLY/MYBBS.rpl")));
}

TEST_F(Stranded, ThirdAnswerAbortsAndTouchesNothing) {
  HeadlessRun run(home.path());
  run.keys().type("x<Enter>3");
  run.keys().snap("list");
  run.keys().type("x<Esc>");  // the replies are still there: the notice again
  EXPECT_EQ(run.start(), 0);
  EXPECT_NE(Screen_text(run.snapshot("list")).find("* Reply packet already open *"), std::string::npos);
  EXPECT_TRUE(fs::exists(home.file("REPWORK/0.txt")));
  EXPECT_TRUE(fs::exists(home.file("REPWORK/1.hdr")));
  EXPECT_TRUE(fs::exists(home.file("REPWORK/OTHER.id")));
  EXPECT_TRUE(fs::is_empty(home.file("TEMP")));
}

TEST(PacketManager, FailingPackerKeepsTheReplies) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.ArchiverCommands[1] = "false"; });
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.000")));
  Leave_reply(home.path(), 0, "MYBBS");
  HeadlessRun run(home.path());
  run.keys().type("x<Enter>1<A-x>");
  run.keys().snap("box");
  run.keys().type("xx<Esc>");  // the box, then the notice of replies left behind
  EXPECT_EQ(run.start(), 0);
  EXPECT_NE(Screen_text(run.snapshot("box")).find("Unexpected error: Failed to save replies. Files are left untouched."),
            std::string::npos);
  EXPECT_TRUE(fs::exists(home.file("REPWORK/0.txt")));
  EXPECT_FALSE(fs::exists(home.file("REPLY/MYBBS.rpl")));
}

// The real packets, zipped as a BBS sends them, import and open.
TEST(PacketManager, RealPacketsImportAndOpen) {
  const fs::path fixtures = fs::path(ZANTREL_FIXTURES_DIR) / "qwk-real";
  if (!fs::is_directory(fixtures)) GTEST_SKIP() << "no real packets at " << fixtures << " (the shared fixtures are absent)";
  TempDir home;
  Prepare_home(home.path());
  fs::copy_file(fixtures / "vision3-gen" / "VISION3.QWK", home.file("download/VISION3.QWK"));
  std::string zip = "cd '" + (fixtures / "pcboard-jamjam").string() + "' && zip -jq '" + home.file("download/PCBOARD.QWK") +
                    "' control.dat messages.dat 000.ndx";
  ASSERT_EQ(std::system(zip.c_str()), 0);
  HeadlessRun run(home.path());
  run.keys().type("dyy");  // both offered
  run.keys().snap("list");
  run.keys().type("<Enter>");
  run.keys().snap("first");
  run.keys().type("<A-x><Down><Enter>");
  run.keys().snap("second");
  run.keys().type("<A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  std::string both = Screen_text(run.snapshot("first")) + Screen_text(run.snapshot("second"));
  EXPECT_NE(both.find("ViSiON/3 BBS"), std::string::npos) << both;
  EXPECT_NE(both.find(" Subject: test"), std::string::npos) << both;
  EXPECT_NE(both.find("SYSOP => ALL"), std::string::npos) << both;
}

// control.dat without an identifier: the BBS's files are named after the packet.
TEST(PacketManager, PacketWithoutIdentifierUsesItsFileName) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder p = Mybbs_packet();
  p.bbs("Nameless BBS", "");
  ASSERT_TRUE(Archive_packet(p, home.file("PACKET/NOID.000")));
  HeadlessRun run(home.path());
  run.keys().type("<Enter><A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(fs::exists(home.file("NOID.inf")));
  EXPECT_FALSE(fs::exists(home.file(".inf")));
  // The record inside names the BBS by the same identifier: length byte, then the letters.
  EXPECT_EQ(Read_file(home.file("NOID.inf")).substr(33, 5), "\x04NOID");
}

// Sorting a packet can take a while: its window reaches the screen first.
TEST(PacketManager, SortingWindowIsShownWhileSorting) {
  TempDir home;
  Prepare_home(home.path(), [] { Config.MessageSortKey = 1; });
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.000")));
  HeadlessRun run(home.path());
  bool sorting_shown = false;
  run.keys().on_present([&](const VideoMemory& screen) {
    if (Row(screen, 9).find("Sorting messages") != std::string::npos) sorting_shown = true;
  });
  run.keys().type("<Enter>");
  run.keys().snap("reader");
  run.keys().type("<A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_TRUE(sorting_shown);
  EXPECT_NE(Screen_text(run.snapshot("reader")).find("msg 1/40"), std::string::npos) << Screen_text(run.snapshot("reader"));
}

// A packet that unpacks to far more than it is (a "zip bomb") is stopped at
// the bound, leaves nothing in TEMP, and the user is told why. The bound is
// lowered to 64 KB for a small bomb: 1 MB of messages.dat.
TEST(PacketManager, ZipBombIsStoppedAndTempEmptied) {
  if (std::system("command -v zip >/dev/null") != 0) GTEST_SKIP() << "zip is not installed";
  struct Bound {
    int64_t& Hook;
    int64_t Before;
    ~Bound() { Hook = Before; }
  } bound{UnpackMaxBytes, UnpackMaxBytes};
  UnpackMaxBytes = 64 << 10;
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder bomb = Mybbs_packet();
  bomb.raw_file("messages.dat", std::string(1 << 20, '\0'));
  ASSERT_TRUE(Archive_packet(bomb, home.file("PACKET/MYBBS.000")));
  HeadlessRun run(home.path());
  run.keys().type("<Enter>");
  run.keys().snap("notice");
  run.keys().call([&] { EXPECT_TRUE(fs::is_empty(home.file("TEMP"))); });
  run.keys().type("x");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  const VideoMemory& notice = run.snapshot("notice");
  EXPECT_NE(Row(notice, 8).find("* Unpacking stopped! *"), std::string::npos);
  EXPECT_NE(Row(notice, 9).find("The packet unpacks to more than 64 KB,"), std::string::npos);
  EXPECT_NE(Row(notice, 11).find("Nothing of it was kept."), std::string::npos);
  EXPECT_EQ(Row(run.snapshot("list"), 8).substr(0, 15), "   MYBBS    000");
  EXPECT_TRUE(fs::is_empty(home.file("TEMP")));
}

// A user with no packet yet puts the download directory right from the
// "-- No mail --" screen: s, the Programs & dirs. screen, then d finds the
// packet there; the setting is in zantrel.cnf after the program ends.
TEST(PacketManager, SetupFromTheNoMailScreenChangesTheDownloadDirectory) {
  TempDir home;
  Prepare_home(home.path());
  fs::create_directories(home.file("in"));
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("in/MYBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().snap("no mail");
  run.keys().type("s");
  run.keys().snap("menu");
  run.keys().type("p");
  run.keys().snap("programs");
  run.keys().type("<F1><Esc>");
  run.keys().snap("after help");
  run.keys().type("<Enter><End>");
  for (int i = 0; i < 90; ++i) run.keys().type("<BS>");
  run.keys().type(home.file("in") + "<Enter><Esc>");
  run.keys().snap("back");
  run.keys().type("d");
  run.keys().snap("offer");
  run.keys().type("n<Esc>");
  EXPECT_EQ(run.start(), 0);

  EXPECT_EQ(Row(run.snapshot("no mail"), 12), "                       Press S for setup or F1 for help.");
  const VideoMemory& menu = run.snapshot("menu");
  EXPECT_EQ(Row(menu, 9).substr(29, 26), "\u2502 Programs & dirs..  \u2502");
  EXPECT_EQ(Row(menu, 10).substr(29, 26), "\u2502 Miscellaneous..    \u2502");
  EXPECT_EQ(Row(menu, 11).substr(29, 26), "\u2502 Func. key macros.. \u2502");
  EXPECT_EQ(Row(menu, 12).substr(29, 26), "\u2502 Custom macros..    \u2502");
  EXPECT_NE(Row(run.snapshot("programs"), DialogTop + 2).find("Download directory : " + home.file("download")),
            std::string::npos);
  // Help gives the packet manager back, not a reader screen.
  EXPECT_EQ(Row(run.snapshot("after help"), 1), "   Zantrel 1.16");
  EXPECT_EQ(Row(run.snapshot("back"), 6), "                                 -- No mail --");
  EXPECT_NE(Row(run.snapshot("offer"), 10).find("File: MYBBS.QWK Size: "), std::string::npos)
      << Screen_text(run.snapshot("offer"));
  std::string cnf = Read_file(home.file("zantrel.cnf"));
  ASSERT_EQ(cnf.size(), 2717u);
  EXPECT_EQ(cnf.substr(489, static_cast<uint8_t>(cnf[488])), home.file("in"));
}

// F1 on the "-- No mail --" screen is help on the packet manager, and the
// screen comes back after it; the program goes on.
TEST(PacketManager, HelpKeyOnTheNoMailScreenShowsTheManagersHelp) {
  TempDir home;
  Prepare_home(home.path());
  HeadlessRun run(home.path());
  run.keys().type("<F1>");
  run.keys().snap("help");
  run.keys().type("<Esc>");
  run.keys().snap("after");
  run.keys().type("q");
  EXPECT_EQ(run.start(), 0);
  EXPECT_NE(Screen_text(run.snapshot("help")).find("PACKET MANAGER"), std::string::npos)
      << Screen_text(run.snapshot("help"));
  EXPECT_EQ(Row(run.snapshot("after"), 6), "                                 -- No mail --");
}

// s in the packet list opens the same Setup menu; Esc closes it.
TEST(PacketManager, SetupKeyInTheListOpensTheSetupMenu) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("download/MYBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().type("dy");
  run.keys().snap("list");
  run.keys().type("S");
  run.keys().snap("menu");
  run.keys().type("<Esc>");
  run.keys().snap("closed");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(Row(run.snapshot("list"), 25),
            "[esc] - quit * [c] - call * [d] - check downloads * [del] - delete * [s] - setup");
  EXPECT_EQ(Row(run.snapshot("menu"), 9).substr(29, 26), "\u2502 Programs & dirs..  \u2502");
  EXPECT_EQ(Row(run.snapshot("closed"), 8).substr(0, 15), "   MYBBS    000");
  EXPECT_EQ(Row(run.snapshot("closed"), 9), "");
}

// A long field of the programs screen puts back the packet list beside the
// window, not a reader that is not open.
TEST(PacketManager, SetupFieldsPastTheWindowLeaveThePacketList) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("download/MYBBS.QWK")));
  HeadlessRun run(home.path());
  run.keys().type("dy");
  run.keys().snap("list");
  run.keys().type("s<Enter><Down><Down><Down><Down><Enter><End>zzzzzzzzzz<Enter>");
  run.keys().snap("edited");
  run.keys().type("<Esc><Esc><Esc>");
  EXPECT_EQ(run.start(), 0);
  EXPECT_EQ(Row(run.snapshot("edited"), 25), Row(run.snapshot("list"), 25));
  EXPECT_EQ(Row(run.snapshot("edited"), 1), Row(run.snapshot("list"), 1));
}

// Alt-J's banner tells the way back that the shell understands: exit for
// the shells of Linux, EXIT only for a DOS-style interpreter.
TEST(PacketManager, ShellBannerTellsTheShellsOwnWayBack) {
  struct {
    const char* Shell;
    const char* Told;
  } cases[] = {
      {"bash", "Type exit to return to Zantrel."},
      {"sh", "Type exit to return to Zantrel."},
      {"zsh", "Type exit to return to Zantrel."},
      {"fish", "Type exit to return to Zantrel."},
      {"tcsh", "Type exit to return to Zantrel."},
      {"COMMAND.COM", "Type EXIT to return to Zantrel."},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shell);
    TempDir home;
    Prepare_home(home.path());
    ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("download/MYBBS.QWK")));
    fs::create_directories(home.file("bin"));
    Write_script(home.file(std::string("bin/") + c.Shell), "exit 0");
    EnvSetting comspec("COMSPEC", nullptr);
    EnvSetting shell("SHELL", home.file(std::string("bin/") + c.Shell).c_str());
    HeadlessRun run(home.path());
    run.keys().type("dy<A-j>");
    run.keys().snap("back");
    run.keys().type("<Esc>");
    EXPECT_EQ(run.start(), 0);
    EXPECT_NE(run.console().find(std::string("- DOS SHELL -\r\n") + c.Told + "\r\n\r\n"), std::string::npos)
        << run.console();
    EXPECT_EQ(Row(run.snapshot("back"), 8).substr(0, 15), "   MYBBS    000");
  }
}

// d with the download directory missing says which directory it looked for.
TEST(PacketManager, MissingDownloadDirectoryIsNamed) {
  TempDir home;
  const std::string long_name = "/gone/" + std::string(50, 'd') + "/last";
  struct {
    std::string Dir;
    std::string Shown;
  } cases[] = {
      {"/gone/mail", "/gone/mail"},
      {long_name, "..." + long_name.substr(long_name.size() - 40)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Dir);
    Prepare_home(home.path(), [&] { Config.DownloadDir = c.Dir; });
    HeadlessRun run(home.path());
    run.keys().type("d");
    run.keys().snap("said");
    run.keys().type("x<Esc>");
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(Row(run.snapshot("said"), 10).substr(20, 20), "Directory not found!");  // after the border
    EXPECT_EQ(Row(run.snapshot("said"), 11).substr(20, c.Shown.size() + 1), c.Shown + " ");
  }
}

// What a run stopped while it wrote a reply left of it is cleared away before
// the packet list: it brings no crash notice, and a text without the header
// that says where it goes is dropped with a notice of its own. Whole replies
// beside it stay.
TEST(PacketManager, LeftoversOfAnUnfinishedReplyAreNoStrandedReplies) {
  const struct {
    const char* name;
    std::vector<std::string> files;  // in REPWORK, besides reply 0 when `whole`
    bool whole;
    const char* dropped;  // the notice, if any
    std::string left;     // REPWORK afterwards
  } cases[] = {
      {"a header without its text", {"0.hdr", "0.lhd", "MYBBS.id"}, false, nullptr, ""},
      {"long fields alone", {"0.lhd"}, false, nullptr, ""},
      {"a marker alone", {"MYBBS.id"}, false, nullptr, ""},
      {"a text without its header", {"0.txt", "MYBBS.id"}, false, "Dropped a reply text without its header: 0.txt", ""},
      {"beside a whole reply", {"1.txt", "2.hdr", "3.txt"}, true,
       "Dropped a reply text without its header: 1.txt, 3.txt", "0.hdr 0.txt MYBBS.id "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Prepare_home(home.path());
    ASSERT_TRUE(Archive_packet(Mybbs_packet(), home.file("PACKET/MYBBS.000")));
    if (c.whole) Leave_reply(home.path(), 0, "MYBBS");
    for (const std::string& name : c.files)
      Write_file(home.file("REPWORK/" + name), name == "0.hdr" ? std::string(130, ' ') : "");
    HeadlessRun run(home.path());
    for (const char* snap : {"1", "2", "3"}) {
      run.keys().snap(snap);
      run.keys().type("x");
    }
    run.keys().type("<Esc>");
    EXPECT_EQ(run.start(), 0);
    std::string screens;
    for (const char* snap : {"1", "2", "3"}) screens += Screen_text(run.snapshot(snap));
    EXPECT_EQ(screens.find("* Reply packet already open *") != std::string::npos, c.whole) << screens;
    if (c.whole) {
      EXPECT_NE(screens.find("Open a MYBBS mailpacket (MYBBS.*)"), std::string::npos) << screens;
    }
    EXPECT_EQ(screens.find("Dropped a reply text") != std::string::npos, c.dropped != nullptr) << screens;
    if (c.dropped) {
      EXPECT_NE(screens.find(c.dropped), std::string::npos) << screens;
    }
    EXPECT_NE(Screen_text(run.snapshot("3")).find("- Select mail packet -"), std::string::npos);
    std::string left;
    for (const DirEntry& e : Find_files(home.file("REPWORK"), "*.*")) left += e.Name + " ";
    EXPECT_EQ(left, c.left);
  }
}

// A packet the built-in unpacker cannot read, whatever its first bytes
// promise, is refused with the unpacking notice.
TEST(PacketManager, UnreadablePacketSaysUnpackingFailed) {
  TempDir home;
  Prepare_home(home.path());
  Write_file(home.file("PACKET/BROKEN.QWK"), std::string("PK\x03\x04", 4) + "the rest is not a ZIP at all");
  HeadlessRun run(home.path());
  run.keys().type("<Enter>");
  run.keys().snap("notice");
  run.start();
  EXPECT_NE(Screen_text(run.snapshot("notice")).find("* Unpacking failed! *"), std::string::npos);
}
