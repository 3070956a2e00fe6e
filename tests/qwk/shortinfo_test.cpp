// The message list's summary window: which messages a window holds, what a
// record keeps of its header, and what the status row says when the packet
// or the caller is wrong.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "qwk/shortinfo.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/packet_dir_test.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

// A packet unpacked into its own TempDir, which is also the current directory.
struct ShortInfoFixture : PacketDirTest {
  void Load(const PacketBuilder& packet) {
    packet.write(temp.path());
    ASSERT_EQ(Load_qwk_packet(), 0);
  }
  // Messages numbered 1..count, one conference.
  void Load_numbered(int count) {
    PacketBuilder packet;
    packet.conference(0, "Main");
    for (int i = 0; i < count; ++i) packet.message({});
    Load(packet);
  }
  // Marks every record so a test sees which ones a load wrote.
  static void Mark_table() {
    for (ShortInfo& info : shortinfo) info.Number = -1;
  }
};

std::string Status_row() { return Screen_row(Video, ScreenRows); }

struct WindowRow {
  int Messages;
  uint16_t Centre, Low, High;
  uint16_t First, Last;  // messages loaded, inclusive; First is also returned
};

const WindowRow WindowRows[] = {
    {10, 0, 0, 10, 0, 9},
    {10, 9, 0, 10, 0, 9},
    {500, 250, 0, 500, 201, 298},  // 49 either side
    {500, 499, 0, 500, 402, 499},  // shifted back at the end of the packet
    {500, 5, 0, 500, 0, 97},       // and forward at its start
};

}  // namespace

TEST_F(ShortInfoFixture, WindowsAroundTheCursor) {
  for (const WindowRow& row : WindowRows) {
    SCOPED_TRACE(testing::Message() << row.Messages << " messages, centre " << row.Centre);
    Free_packet_model();
    Load_numbered(row.Messages);
    Mark_table();
    EXPECT_EQ(Load_summary_window(row.Centre, row.Low, row.High), row.First);
    int loaded = row.Last - row.First + 1;
    for (int k = 0; k < loaded; ++k) ASSERT_EQ(shortinfo[k].Number, row.First + k + 1) << k;
    EXPECT_EQ(shortinfo[loaded].Number, -1);  // nothing past the window
    EXPECT_EQ(Status_row(), "");
  }
}

TEST_F(ShortInfoFixture, RecordsKeepWhatTheListShows) {
  const struct {
    const char* From;
    const char* To;
    const char* Subject;
    const char* Number;
    uint8_t StripRe;
    const char* WantFrom;
    const char* WantTo;
    const char* WantSubject;
    int32_t WantNumber;
  } rows[] = {
      {"bob smith", "Alice", "Re: Hello", "17", 1, "BOB SMITH", "ALICE", "Hello", 17},
      {"bob smith", "Alice", "Re: Hello", "17", 0, "BOB SMITH", "ALICE", "Re: Hello", 17},
      {"åke öst", "märta", "Mixed Case äöå", "   4711", 1, "ÅKE ÖST", "MÄRTA", "Mixed Case äöå", 4711},
      {"x", "y", "RE:Modems", "12AB", 1, "X", "Y", "Modems", 0},
      {"x", "y", "Subject", "       ", 1, "X", "Y", "Subject", 0},
      {"Twenty-five characters!!!", "z", "Exactly twenty-five chars", "9999999", 0,
       "TWENTY-FIVE CHARACTERS!!!", "Z", "Exactly twenty-five chars", 9999999},
  };
  PacketBuilder packet;
  packet.conference(17, "Modems");
  for (const auto& row : rows) {
    TestMessage m;
    m.Conference = 17;
    m.From = Utf8_to_cp437(row.From);
    m.To = Utf8_to_cp437(row.To);
    m.Subject = Utf8_to_cp437(row.Subject);
    m.Number = row.Number;
    packet.message(m);
  }
  Load(packet);
  for (std::size_t i = 0; i < std::size(rows); ++i) {
    const auto& row = rows[i];
    SCOPED_TRACE(row.Subject);
    Config.StripRe = row.StripRe;
    Load_shortinfo(static_cast<uint16_t>(i), static_cast<uint16_t>(i + 1));
    EXPECT_EQ(shortinfo[0].From.str(), Utf8_to_cp437(row.WantFrom));
    EXPECT_EQ(shortinfo[0].To.str(), Utf8_to_cp437(row.WantTo));
    EXPECT_EQ(shortinfo[0].Subject.str(), Utf8_to_cp437(row.WantSubject));
    EXPECT_EQ(shortinfo[0].Number, row.WantNumber);
    EXPECT_EQ(shortinfo[0].Conference, 17);
  }
}

TEST_F(ShortInfoFixture, RequestsItCannotServeGoToTheStatusRow) {
  Load_numbered(10);
  const struct {
    uint16_t First, Last;
    const char* Status;
  } rows[] = {
      {0, 100, "Incorrect size of shortinfo!"},
      {5, 3, "Incorrect size of shortinfo!"},  // last - first wraps round
      {50, 60, "Load_shortinfo: Error."},      // wholly past the last message
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Status);
    Show_status("");
    Mark_table();
    Load_shortinfo(row.First, row.Last);
    EXPECT_EQ(Status_row(), row.Status);
    EXPECT_EQ(shortinfo[0].Number, -1);
  }
  // A window reaching past the end is cut at the last message without complaint.
  Show_status("");
  Mark_table();
  Load_shortinfo(8, 20);
  EXPECT_EQ(Status_row(), "");
  EXPECT_EQ(shortinfo[0].Number, 9);
  EXPECT_EQ(shortinfo[1].Number, 10);
  EXPECT_EQ(shortinfo[2].Number, -1);
}

TEST_F(ShortInfoFixture, MissingMessagesFile) {
  Load_numbered(3);
  ASSERT_TRUE(Delete_file("messages.dat"));
  Load_shortinfo(0, 3);
  EXPECT_EQ(Status_row(), "Load_shortinfo critical error: messages.dat not found!");
}

TEST_F(ShortInfoFixture, TruncatedMessagesFileKeepsWhatWasRead) {
  Load_numbered(5);
  Mark_table();
  Load_shortinfo(0, 5);  // a window of an earlier position of the list
  // Each message is 2 blocks after the packet header: cut in the fourth header.
  std::filesystem::resize_file(temp.file("messages.dat"), 128 * (1 + 3 * 2) + 64);
  Load_shortinfo(1, 5);
  EXPECT_EQ(Status_row(), "Load_shortinfo: Read error.");
  EXPECT_EQ(shortinfo[0].Number, 2);
  EXPECT_EQ(shortinfo[1].Number, 3);
  // Not the older window's messages 4 and 5: the list must not show them here.
  EXPECT_EQ(shortinfo[2].Number, 0);
  EXPECT_TRUE(shortinfo[2].From.empty());
  EXPECT_EQ(shortinfo[3].Number, 0);
}
