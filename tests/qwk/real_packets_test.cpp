// Packets written by real BBS software load with the conferences, messages
// and identity lines their producers put in. The packets live outside the
// repository, in the shared fixtures folder; without it these tests skip.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/packet_dir_test.h"
#include "support/temp_dir.h"
#include "ui/text_utils.h"

namespace {

const std::string RealPackets = std::string(ZANTREL_FIXTURES_DIR) + "/qwk-real";

struct Shown {
  std::string From, To, Subject;
  int Conference;
};

// From, To and Subject of every indexed message, as the lists show them.
std::vector<Shown> Indexed_headers() {
  std::vector<Shown> out;
  DosFile messages("messages.dat", DosFile::Mode::Read);
  for (const auto& entry : Packet.MessageIndex) {
    QwkHeader h;
    if (!Read_message_header(messages, entry.Block, h)) {
      ADD_FAILURE() << "header at block " << entry.Block << " does not read";
      continue;
    }
    out.push_back({Trim_right(std::string(h.From, 25), 25), Trim_right(std::string(h.To, 25), 25),
                   Trim_right(std::string(h.Subject, 25), 25), h.Conference});
  }
  return out;
}

struct RealPacketTest : PacketDirTest {
  void SetUp() override {
    if (!std::filesystem::is_directory(RealPackets))
      GTEST_SKIP() << "the real packet fixtures are not there: " << RealPackets;
    PacketDirTest::SetUp();
  }
};

TEST_F(RealPacketTest, PcboardPacketUnpackedWithLowerCaseNames) {
  for (const char* name : {"control.dat", "messages.dat", "000.ndx"})
    std::filesystem::copy_file(RealPackets + "/pcboard-jamjam/" + name, temp.file(name));
  Config.EuropeanDates = 1;

  ASSERT_EQ(Load_qwk_packet(), 0);
  Name_bbs_record_from_packet();
  EXPECT_EQ(Packet.BbsName, "\xAE\xAE PCBoard Professional Bulletin Board \xAF\xAF");
  EXPECT_EQ(BbsRecord.BbsRecordName, std::string("\xAE\xAE PCBoard Professional Bulletin Board \xAF\xAF").substr(0, 32));
  EXPECT_EQ(Packet.SysopName, "Sysop");  // the line is "Sysop, Sysop"
  EXPECT_EQ(Packet.BbsId, "UNNAMED");
  EXPECT_EQ(BbsRecord.BbsRecordId, "UNNAMED");
  EXPECT_EQ(Packet.PacketDate, "08.04.24,10:43:07");
  EXPECT_EQ(Packet.UserName, "SYSOP");
  ASSERT_EQ(Packet.ConferenceTable.size(), 1u);
  EXPECT_EQ(Packet.ConferenceTable[0].Number, 0);
  EXPECT_EQ(Packet.ConferenceTable[0].Name, "Main Board");
  // WELCOME, NEWS and LOGOFF are listed but not in the packet.
  EXPECT_EQ(Packet.WelcomeFile, "");
  EXPECT_EQ(Packet.NewsFile, "");
  EXPECT_EQ(Packet.GoodbyeFile, "");
  EXPECT_EQ(Packet.MessageCount, 1);
  EXPECT_EQ(Packet.ConferenceMessageCounts[0], 1);

  auto headers = Indexed_headers();
  ASSERT_EQ(headers.size(), 1u);
  EXPECT_EQ(headers[0].From, "SYSOP");
  EXPECT_EQ(headers[0].To, "ALL");
  EXPECT_EQ(headers[0].Subject, "test");
  EXPECT_EQ(headers[0].Conference, 0);
}

TEST_F(RealPacketTest, Vision3PacketFromItsZip) {
  std::string zip = RealPackets + "/vision3-gen/VISION3.QWK";
  ASSERT_TRUE(std::filesystem::is_regular_file(zip)) << zip;
  std::string command = "unzip -ojqq '" + zip + "' -d '" + temp.path() + "/'";
  ASSERT_EQ(std::system(command.c_str()), 0) << command;
  ASSERT_TRUE(std::filesystem::is_regular_file(temp.file("CONTROL.DAT")));

  ASSERT_EQ(Load_qwk_packet(), 0);
  EXPECT_EQ(Packet.BbsName, "ViSiON/3 BBS");
  EXPECT_EQ(Packet.SysopName, "SysOp");
  EXPECT_EQ(Packet.BbsId, "VISION3");
  EXPECT_EQ(Packet.PacketDate, "06-29-2026,19:52");
  EXPECT_EQ(Packet.UserName, "testuser");
  ASSERT_EQ(Packet.ConferenceTable.size(), 2u);
  EXPECT_EQ(Packet.LastConferenceIndex, 1);
  EXPECT_EQ(Packet.ConferenceTable[0].Number, 0);
  EXPECT_EQ(Packet.ConferenceTable[0].Name, "Email");
  EXPECT_EQ(Packet.ConferenceTable[1].Number, 1);
  EXPECT_EQ(Packet.ConferenceTable[1].Name, "General");
  EXPECT_EQ(Packet.HighestConference, 1);
  EXPECT_EQ(Packet.WelcomeFile, "");
  // PERSONAL.NDX repeats a record of 001.NDX; it is no conference's index.
  EXPECT_EQ(Packet.MessageCount, 2);
  EXPECT_EQ(Packet.ConferenceMessageCounts[0], 0);
  EXPECT_EQ(Packet.ConferenceMessageCounts[1], 2);

  auto headers = Indexed_headers();
  ASSERT_EQ(headers.size(), 2u);
  EXPECT_EQ(headers[0].From, "SysOp");
  EXPECT_EQ(headers[0].To, "TestUser");
  EXPECT_EQ(headers[0].Subject, "Welcome");
  EXPECT_EQ(headers[1].From, "Alice");
  EXPECT_EQ(headers[1].To, "All");
  EXPECT_EQ(headers[1].Subject, "Hello world");
  for (const auto& h : headers) EXPECT_EQ(h.Conference, 1);
  for (const auto& entry : Packet.MessageIndex) EXPECT_EQ(entry.Conference, 1);
}

// The ViSiON/3 packet as a user meets it: taken from the download directory,
// read, and answered with an editor that keeps a copy of what it was given.
TEST(RealPacketRun, Vision3TextsShowAndAReplyQuotesThem) {
  std::string zip = RealPackets + "/vision3-gen/VISION3.QWK";
  if (!std::filesystem::is_regular_file(zip)) GTEST_SKIP() << "the real packet fixtures are not there: " << zip;
  TempDir home;
  Prepare_home(home.path(), [] { Config.EditorCommand = "sh ed.sh"; });
  Write_file(home.file("ed.sh"), "cp \"$1\" given.txt\n");
  std::filesystem::copy_file(zip, home.file("download/VISION3.QWK"));
  HeadlessRun run(home.path());
  run.keys().type("dy<Enter>");
  run.keys().snap("first");
  run.keys().type("<Enter>");
  run.keys().snap("second");
  run.keys().type("r<Enter>");
  run.keys().snap("replied");
  run.keys().type("<Enter><A-x><Esc>");  // the editor changed nothing: dropped
  EXPECT_EQ(run.start(), 0);

  // Its numbers are right-justified: "      1", "       0", "     2".
  const VideoMemory& first = run.snapshot("first");
  EXPECT_EQ(Screen_row(first, 1), " @ ViSiON/3 BBS                 msg 1/2 (1/2)             2 rows     100%");
  EXPECT_EQ(Screen_row(first, 2), " (1) General  #1   05.03.26  10:00   (-)  (unread)");
  EXPECT_EQ(Screen_row(first, 5), "Welcome to ViSiON/3.");
  EXPECT_EQ(Screen_row(first, 6), "Enjoy your stay.");
  const VideoMemory& second = run.snapshot("second");
  EXPECT_EQ(Screen_row(second, 4), " Subject: Hello world");
  EXPECT_EQ(Screen_row(second, 5), "First post!");
  // The blanks that fill the last block are not quoted.
  std::string given = Read_file(home.file("given.txt"));
  EXPECT_EQ(given.substr(0, 16), "A> First post!\r\n");
}

// Its messages end in a line that the blanks of the block would carry past
// 80 columns; the saved text ends where the message's text does.
TEST(RealPacketRun, Vision3SavedMessagesEndWithTheirText) {
  std::string zip = RealPackets + "/vision3-gen/VISION3.QWK";
  if (!std::filesystem::is_regular_file(zip)) GTEST_SKIP() << "the real packet fixtures are not there: " << zip;
  TempDir home;
  Prepare_home(home.path());
  std::filesystem::copy_file(zip, home.file("download/VISION3.QWK"));
  HeadlessRun run(home.path());
  run.keys().type("dy<Enter><Tab>save<Enter><Enter><Tab>save<Enter>");
  run.keys().type("<A-x><Esc>");
  EXPECT_EQ(run.start(), 0);
  std::string saved = Read_file(home.file("message.txt"));
  EXPECT_NE(saved.find("Subject: Welcome\r\n\r\nWelcome to ViSiON/3.\r\nEnjoy your stay.\r\n\r\nBBS: "),
            std::string::npos)
      << saved;
  const std::string end = "Subject: Hello world\r\n\r\nFirst post!\r\n";
  ASSERT_GE(saved.size(), end.size());
  EXPECT_EQ(saved.substr(saved.size() - end.size()), end) << saved;
}

}  // namespace
