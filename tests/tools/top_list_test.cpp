// Top writers and top subjects: what is counted together, the order of the
// list, the totals, the scan limit of large packets, and the scrolling.
#include <gtest/gtest.h>

#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

PacketBuilder Packet_from(const std::vector<std::pair<std::string, std::string>>& from_subject) {
  PacketBuilder p;
  p.conference(0, "Main");
  for (const auto& [from, subject] : from_subject) p.message({.From = from, .Subject = subject});
  return p;
}

// Columns 22 to 58 of a row, trailing blanks cut.
std::string Inside(const VideoMemory& s, int row) {
  std::string text;
  for (int c = 22; c <= 58; ++c) text += Cp437_byte(s.at(c, row).Char);
  while (!text.empty() && text.back() == ' ') text.pop_back();
  return text;
}

// The list rows, from row DialogTop + 3.
std::vector<std::string> List_rows(const VideoMemory& s, int count) {
  std::vector<std::string> rows;
  for (int r = 0; r < count; ++r) rows.push_back(Inside(s, 8 + r));
  return rows;
}

std::string Entry(const std::string& name, int count) {
  std::string n = std::to_string(count);
  return name + std::string(25 - name.size(), ' ') + std::string(9, ' ') + std::string(3 - n.size(), ' ') + n;
}

}  // namespace

TEST(TopList, WritersFoldCaseAndTiesKeepTheirFirstAppearance) {
  ReaderRun run(Packet_from({{"bob", "a"}, {"Alice", "b"}, {"BOB", "c"}, {"ALICE", "d"}, {"Bob", "e"},
                             {"carol", "f"}, {"alice", "g"}}));
  run.keys().type("t");
  run.keys().snap("writers");
  run.keys().type("<Down><End>");
  run.keys().snap("arrows");
  run.keys().type("<Esc>");
  run.keys().snap("closed");
  run.start();
  const VideoMemory& s = run.snapshot("writers");
  EXPECT_NE(Screen_row(s, 7).find(" Top writers "), std::string::npos);
  EXPECT_EQ(List_rows(s, 4), (std::vector<std::string>{Entry("BOB", 3), Entry("ALICE", 3), Entry("CAROL", 1), ""}));
  EXPECT_EQ(Inside(s, 19), "* Total 3 writers");
  EXPECT_EQ(Inside(s, 20), "* Approximately 2.3 messages/writer");
  EXPECT_EQ(Screen_text(run.snapshot("arrows")), Screen_text(s));
  EXPECT_EQ(Screen_row(run.snapshot("closed"), 5), "Hello");
}

TEST(TopList, SubjectsCompareExactlyWithoutTheirReplyPrefix) {
  ReaderRun run(Packet_from({{"A", "Lunch"}, {"B", "Re: Lunch"}, {"C", "lunch"}}));
  Config.StripRe = 1;
  run.keys().type("u");
  run.keys().snap("subjects");
  run.start();
  const VideoMemory& s = run.snapshot("subjects");
  EXPECT_NE(Screen_row(s, 7).find(" Top subjects "), std::string::npos);
  EXPECT_EQ(List_rows(s, 3), (std::vector<std::string>{Entry("Lunch", 2), Entry("lunch", 1), ""}));
  EXPECT_EQ(Inside(s, 19), "* Total 2 subjects");
  EXPECT_EQ(Inside(s, 20), "* Approximately 1.5 messages/subject");
}

TEST(TopList, SevenMessagesFromTwoWritersAreThreePointFiveEach) {
  ReaderRun run(Packet_from({{"A", "x"}, {"B", "x"}, {"A", "x"}, {"B", "x"}, {"A", "x"}, {"B", "x"}, {"A", "x"}}));
  run.keys().type("<Tab>topw<Enter>");
  run.keys().snap("writers");
  run.start();
  EXPECT_EQ(Inside(run.snapshot("writers"), 20), "* Approximately 3.5 messages/writer");
}

// 3,000 messages from 30 writers, each writing 100 in a row: the note
// first; the first 2,284 messages name 23 writers; the average divides
// all 3,000. The list of 23 scrolls within 0 .. 13.
TEST(TopList, LargePacketsAreCountedOverTheirFirstMessages) {
  PacketBuilder p;
  p.conference(0, "Main");
  for (int i = 0; i < 3000; ++i) p.message({.From = "WRITER " + std::to_string(100 + i / 100), .Text = "x"});
  ReaderRun run(p);
  run.keys().type("t");
  run.keys().snap("note");
  run.keys().type(" ");
  run.keys().snap("list");
  run.keys().type("<PgDn>");
  run.keys().snap("page down");
  run.keys().type("<PgDn><Down>");
  run.keys().snap("end");
  run.keys().type("<Up>");
  run.keys().snap("up");
  run.keys().type("<Home>");
  run.keys().snap("home");
  run.start();
  EXPECT_NE(Screen_text(run.snapshot("note")).find("Note: Too many messages for complete scan. Press any key."),
            std::string::npos);
  const VideoMemory& s = run.snapshot("list");
  EXPECT_EQ(Inside(s, 19), "* Total 23 writers");
  EXPECT_EQ(Inside(s, 20), "* Approximately 130.4 messages/writer");
  // 2,284 = 22 writers of 100 and 84 messages of the 23rd.
  EXPECT_EQ(List_rows(s, 1)[0], Entry("WRITER 100", 100));
  auto first = [&](const char* name) { return List_rows(run.snapshot(name), 1)[0].substr(0, 10); };
  EXPECT_EQ(first("page down"), "WRITER 110");
  EXPECT_EQ(first("end"), "WRITER 113");
  EXPECT_EQ(List_rows(run.snapshot("end"), 10)[9], Entry("WRITER 122", 84));
  EXPECT_EQ(first("up"), "WRITER 112");
  EXPECT_EQ(first("home"), "WRITER 100");
}

// Writers of a CP866 packet are counted and shown by their own letters:
// names whose CP437 stand-ins are alike are still two writers.
TEST(TopList, WritersInTheirOwnCharacters) {
  PacketBuilder p;
  p.conference(0, "Main");
  std::string headers;
  // Иван, Петр, иван: the first and the last are one writer.
  const char* senders[] = {"\x88\xA2\xA0\xAD", "\x8F\xA5\xE2\xE0", "\xA8\xA2\xA0\xAD"};
  for (int i = 0; i < 3; ++i) {
    p.message({.From = "X", .Subject = "s"});
    char section[16];
    std::snprintf(section, sizeof section, "[%x]\r\n", (2 * i + 1) * 128);
    headers += section + std::string("X-FTN-CHRS: CP866 2\r\nSender: ") + senders[i] + "\r\n";
  }
  p.raw_file("HEADERS.DAT", headers);
  ReaderRun run(p);
  run.keys().type("t");
  run.keys().snap("writers");
  run.keys().type("<Esc>");
  run.start();
  const VideoMemory& s = run.snapshot("writers");
  EXPECT_NE(Screen_row(s, 8).find("Иван" + std::string(32, ' ') + "2"), std::string::npos) << Screen_row(s, 8);
  EXPECT_NE(Screen_row(s, 9).find("Петр" + std::string(32, ' ') + "1"), std::string::npos) << Screen_row(s, 9);
  EXPECT_EQ(Inside(s, 19), "* Total 2 writers");
}
