// Thread navigation on real packets written into a temporary TempDir: the
// history of messages left, the user's own mail, followers and references,
// and the bytes of the personal-message table.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <vector>

#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "qwk/message_sort.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"

namespace {

struct NavigationFixture : ::testing::Test {
  TempDir temp;
  PacketBuilder packet;

  void SetUp() override {
    Config = ConfigRecord{};
    Config.TempDir = temp.path();
    Packet = PacketModel{};
    PersonalTable.clear();
    Reader.PersonalCount = 0;
    Reader.Rot13Mode = 0;
    packet.conference(0, "Main").conference(2, "Two").conference(3, "Three");
  }

  // Writes the packet and loads it as the packet manager would.
  void Load() {
    packet.write(temp.path());
    DirGuard guard;
    ASSERT_TRUE(Change_directory(temp.path()));
    ASSERT_EQ(Load_qwk_packet(), 0);
  }

  // A MessageIndex entry whose header lies past the end of messages.dat.
  void Add_entry_past_the_end(uint16_t conference) {
    Packet.MessageIndex.push_back({100000, conference});
    Packet.MessageCount = static_cast<uint16_t>(Packet.MessageIndex.size());
  }
};

// Test messages by their fields of interest; the rest keep the builder's defaults.
TestMessage Mail(const std::string& from, const std::string& to, const std::string& subject = "Test",
                 uint16_t conference = 0, const std::string& number = "") {
  TestMessage m;
  m.Conference = conference;
  m.From = from;
  m.To = to;
  m.Subject = subject;
  m.Number = number;
  return m;
}

TestMessage Numbered(uint16_t conference, const std::string& number, const std::string& reference = "") {
  TestMessage m;
  m.Conference = conference;
  m.Number = number;
  m.Reference = reference;
  return m;
}

TestMessage To(const std::string& to) { return Mail("SYSOP", to); }

std::array<int32_t, 10> History(std::initializer_list<int32_t> front) {
  std::array<int32_t, 10> h;
  h.fill(-1);
  std::copy(front.begin(), front.end(), h.begin());
  return h;
}

TEST(LeaveMessage, KeepsTheHistoryMostRecentFirst) {
  struct Case {
    std::vector<int32_t> Left;
    std::array<int32_t, 10> History;
  } cases[] = {
      {{7, 9, 7}, History({7, 9, 7})},
      {{7, 7}, History({7})},
      {{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11}, History({11, 10, 9, 8, 7, 6, 5, 4, 3, 2})},
      {{40000}, History({40000})},  // more messages than a 16-bit signed index holds
  };
  for (const Case& c : cases) {
    Program.MessageHistory.fill(-1);
    for (int32_t i : c.Left) Leave_message(i);
    EXPECT_EQ(Program.MessageHistory, c.History) << c.Left.size();
  }
}

TEST(LeaveMessage, MarksTheMessageReadAndEndsRot13) {
  MessageFlags.assign(10, 0);
  MessageFlags[3] = FlagMarked;
  Reader.Rot13Mode = 1;
  Leave_message(3);
  Leave_message(25);  // beyond the flags: history only
  EXPECT_EQ(MessageFlags[3], FlagMarked | FlagRead);
  EXPECT_EQ(std::count(MessageFlags.begin(), MessageFlags.end(), 0), 9);
  EXPECT_EQ(Reader.Rot13Mode, 0);
  EXPECT_EQ(Program.MessageHistory[0], 25);
  MessageFlags.clear();
}

TEST_F(NavigationFixture, FromAndToTheUser) {
  packet.user("JOHN SMITH");
  packet.message(Mail("John Smith", "ALL"))     // 0: from the user in other case
      .message(Mail("JOHN SMITH", "BOB"))      // 1: from the user
      .message(Mail("BOB", "john smith"))      // 2: to the user in other case
      .message(Mail("BOB", "JOHN SMITH"))      // 3: to the user
      .message(Mail("BOB", "JOHN SMITHS"));    // 4: someone else
  Load();

  struct Case {
    int32_t Start, Personal, AddressedTo;
  } cases[] = {{0, 0, 2}, {1, 1, 2}, {2, 2, 2}, {3, 3, 3}, {4, -1, -1}, {5, -1, -1}, {9, -1, -1}};
  for (const Case& c : cases) {
    EXPECT_EQ(Find_personal(c.Start), c.Personal) << c.Start;
    EXPECT_EQ(Find_addressed_to(c.Start, "JOHN SMITH"), c.AddressedTo) << c.Start;
  }
  EXPECT_EQ(Count_personal(), 4);      // PersonalTotal: 0 to 3
  EXPECT_EQ(Count_addressed_to(), 2);  // PersonalCount: 2 and 3
}

TEST_F(NavigationFixture, AddressedToUpperCasesScandinavianLetters) {
  packet.message(To("\x86KE \x94ST"))  // åKE öST
      .message(To("\x8F" "KE \x99ST"));  // ÅKE ÖST
  Load();
  EXPECT_EQ(Find_addressed_to(0, "\x8F" "ke \x94st"), 0);
  EXPECT_EQ(Find_addressed_to(1, "\x86KE \x99ST"), 1);
}

// Conference 2: 100 and its replies; conference 3: one more reply to "100".
void Add_thread(PacketBuilder& packet) {
  packet.message(Numbered(2, "100"))
      .message(Numbered(2, "101", "100"))
      .message(Numbered(2, "102", "100"))
      .message(Numbered(2, "103", "50"))
      .message(Numbered(2, "104", "100"))
      .message(Numbered(3, "200", "100"));
}

TEST_F(NavigationFixture, FollowersCountOnlyTheirConference) {
  packet.message(Numbered(0, "100", "100"));  // index 0
  Add_thread(packet);                                                      // indexes 1..6
  Load();
  struct Case {
    uint16_t Conference;
    int32_t Number, K, Found;
  } cases[] = {
      {2, 100, 0, 2}, {2, 100, 1, 3}, {2, 100, 2, 5}, {2, 100, 3, -1},
      {3, 100, 0, 6}, {3, 100, 1, -1}, {2, 50, 0, 4},  {2, 999, 0, -1},
      {7, 100, 0, -1},  // no such conference
  };
  for (const Case& c : cases)
    EXPECT_EQ(Find_follower(c.Conference, c.Number, c.K), c.Found) << c.Conference << " " << c.Number << " " << c.K;
}

TEST_F(NavigationFixture, FindByNumberStaysInTheConference) {
  Add_thread(packet);
  Load();
  struct Case {
    uint16_t Conference;
    int32_t Number, Found;
  } cases[] = {{2, 100, 0}, {2, 104, 4}, {3, 200, 5}, {2, 200, -1}, {3, 100, -1}, {0, 100, -1}};
  for (const Case& c : cases) EXPECT_EQ(Find_by_number(c.Conference, c.Number), c.Found) << c.Conference << " " << c.Number;

  // The header's conference decides, not the index entry's.
  Packet.MessageIndex[5].Conference = 2;
  EXPECT_EQ(Find_by_number(2, 200), -1);
}

TEST_F(NavigationFixture, NumbersThatAreNotNumbersReadAsZero) {
  packet.message(Numbered(2, "abc", "x1"))
      .message(Numbered(2, "  7", "  0"));
  Load();
  EXPECT_EQ(Find_by_number(2, 0), 0);
  EXPECT_EQ(Find_by_number(2, 7), 1);
  EXPECT_EQ(Find_follower(2, 0, 1), 1);
}

TEST_F(NavigationFixture, HeadersPastTheEndOfTheFileAreEmpty) {
  packet.user("JOHN SMITH");
  TestMessage own = Numbered(0, "5", "4");
  own.To = "JOHN SMITH";
  packet.message(own);
  Load();
  Add_entry_past_the_end(0);  // index 1
  EXPECT_EQ(Find_personal(1), -1);
  EXPECT_EQ(Find_addressed_to(1, "JOHN SMITH"), -1);
  EXPECT_EQ(Find_addressed_to(1, ""), 1);  // an empty To field
  EXPECT_EQ(Count_addressed_to(), 1);
  // It belongs to no conference, so number 0 and reference 0 find nothing.
  EXPECT_EQ(Find_by_number(0, 0), -1);
  EXPECT_EQ(Find_follower(0, 0, 0), -1);
  EXPECT_EQ(Find_follower(0, 4, 0), 0);
}

// The 86 bytes of an entry as the personal list reads them.
std::string Entry_bytes(const std::string& from, const std::string& to, const std::string& subject,
                        uint16_t conference, int32_t number, uint16_t index) {
  auto text = [](const std::string& s) {
    std::string t(26, '\0');
    t[0] = static_cast<char>(s.size());
    t.replace(1, s.size(), s);
    return t;
  };
  std::string bytes = text(from) + text(to) + text(subject);
  for (int i = 0; i < 2; ++i) bytes += static_cast<char>((conference >> (8 * i)) & 0xFF);
  for (int i = 0; i < 4; ++i) bytes += static_cast<char>((static_cast<uint32_t>(number) >> (8 * i)) & 0xFF);
  for (int i = 0; i < 2; ++i) bytes += static_cast<char>((index >> (8 * i)) & 0xFF);
  return bytes;
}

std::string Bytes_of(const PersonalEntry& entry) {
  return std::string(reinterpret_cast<const char*>(&entry), sizeof entry);
}

TEST_F(NavigationFixture, PersonalTableEntries) {
  packet.user("JOHN SMITH");
  packet.message(Mail("Bob Jones", "ALL", "Hello"))
      .message(Mail("Bob Jones", "john smith", "Re: Lunch", 2, "70001"))
      .message(Mail("ANN", "JOHN SMITH", "RE: Lunch  again", 3, "x"));
  Load();

  struct Case {
    uint8_t StripRe;
    std::string Subject1, Subject2;
  } cases[] = {{1, "Lunch", "Lunch  again"}, {0, "Re: Lunch", "RE: Lunch  again"}};
  for (const Case& c : cases) {
    Config.StripRe = c.StripRe;
    Reader.PersonalCount = static_cast<uint16_t>(Count_addressed_to());
    Build_personal_table();
    ASSERT_EQ(PersonalTable.size(), 2u);
    EXPECT_EQ(Bytes_of(PersonalTable[0]), Entry_bytes("Bob Jones", "john smith", c.Subject1, 2, 70001, 1));
    EXPECT_EQ(Bytes_of(PersonalTable[1]), Entry_bytes("ANN", "JOHN SMITH", c.Subject2, 3, 0, 2));
  }

  // No count, no table; a count below what the packet holds bounds it.
  Reader.PersonalCount = 0;
  Build_personal_table();
  EXPECT_TRUE(PersonalTable.empty());
  Reader.PersonalCount = 1;
  Build_personal_table();
  ASSERT_EQ(PersonalTable.size(), 1u);
  EXPECT_EQ(PersonalTable[0].Index, 1);
}

// A header whose conference is not the one of the .ndx file that lists it:
// searches go by the header, whatever they have learnt of the packet.
TEST_F(NavigationFixture, SearchesGoByTheHeaderWhenTheIndexSaysOtherwise) {
  packet.message(Numbered(0, "100"))            // block 2, in 000.ndx
      .message(Numbered(0, "200", "100"))        // block 4, listed in 002.ndx
      .message(Numbered(2, "101", "100"));       // block 6, in 002.ndx
  packet.raw_file(PacketBuilder::ndx_name(0), Ndx_records({2})).raw_file(PacketBuilder::ndx_name(2), Ndx_records({4, 6}));
  Load();
  ASSERT_EQ(Packet.MessageIndex.size(), 3u);
  ASSERT_EQ(Packet.MessageIndex[1].Conference, 2);
  for (bool counted_first : {false, true}) {
    if (counted_first) Count_personal_mail();
    EXPECT_EQ(Find_follower(0, 100, 0), 1) << counted_first;
    EXPECT_EQ(Find_follower(2, 100, 0), 2) << counted_first;
    EXPECT_EQ(Find_by_number(0, 200), 1) << counted_first;
    EXPECT_EQ(Find_by_number(2, 200), -1) << counted_first;
  }
}

// What the reader counts when it opens a packet the first time: the counts
// and the table the separate searches give, and none past 750 messages.
TEST_F(NavigationFixture, CountingAtTheFirstOpenGivesWhatTheSeparateSearchesGive) {
  struct Case {
    int ToUser, FromUser, Others;
  } cases[] = {{0, 0, 3}, {2, 1, 2}, {0, 4, 1}, {750, 1, 1}, {751, 1, 1}};
  for (const Case& c : cases) {
    TempDir dir;
    Config.TempDir = dir.path();
    PacketBuilder p;
    p.user("JOHN SMITH").conference(0, "Main").conference(2, "Two");
    for (int k = 0; k < c.Others; ++k) p.message(Mail("BOB", "ALL", "Other " + std::to_string(k), 2));
    for (int k = 0; k < c.ToUser; ++k)
      p.message(Mail("ANN", k % 2 ? "john smith" : "JOHN SMITH", "Re: Lunch " + std::to_string(k), 0,
                     std::to_string(500 + k)));
    for (int k = 0; k < c.FromUser; ++k) p.message(Mail("John Smith", "ALL", "Hello", 2));
    p.write(dir.path());
    {
      DirGuard guard;
      ASSERT_TRUE(Change_directory(dir.path()));
      ASSERT_EQ(Load_qwk_packet(), 0);
    }
    Reader.PersonalTotal = static_cast<uint16_t>(Count_personal());
    Reader.PersonalCount = static_cast<uint16_t>(Count_addressed_to());
    if (Reader.PersonalCount > 750) Reader.PersonalCount = Reader.PersonalTotal = 0;
    Build_personal_table();
    const uint16_t total = Reader.PersonalTotal, count = Reader.PersonalCount;
    const std::vector<PersonalEntry> table = PersonalTable;

    Reader.PersonalTotal = Reader.PersonalCount = 12345;
    PersonalTable.clear();
    Count_personal_mail();
    EXPECT_EQ(Reader.PersonalTotal, total) << c.ToUser;
    EXPECT_EQ(Reader.PersonalCount, count) << c.ToUser;
    EXPECT_EQ(Reader.PersonalCount, c.ToUser > 750 ? 0 : c.ToUser);
    ASSERT_EQ(PersonalTable.size(), table.size()) << c.ToUser;
    for (std::size_t k = 0; k < table.size(); ++k) EXPECT_EQ(Bytes_of(PersonalTable[k]), Bytes_of(table[k])) << k;
  }
}

// The same messages, messages.dat holding them conference by conference or
// the conferences' messages in turns: the counts, the personal table and
// the thread keys come out alike, in reading order.
TEST_F(NavigationFixture, APacketInterleavingItsConferencesReadsAsOneInOrder) {
  struct Seen {
    uint16_t Total, Count;
    std::vector<std::string> Table;
    std::vector<int32_t> Threads;
  };
  Seen seen[2];
  for (bool interleave : {false, true}) {
    SCOPED_TRACE(interleave ? "interleaved" : "in order");
    TempDir dir;
    Config.TempDir = dir.path();
    PacketBuilder p;
    p.user("JOHN SMITH").conference(0, "Main").conference(2, "Two").conference(3, "Three");
    p.interleave_conferences(interleave);
    for (int k = 0; k < 30; ++k) {
      const uint16_t conference = static_cast<uint16_t>(k < 10 ? 0 : k < 20 ? 2 : 3);
      TestMessage m = Mail(k % 7 == 2 ? "John Smith" : "BOB", k % 4 == 1 ? "JOHN SMITH" : "ALL",
                           "Subject " + std::to_string(k), conference, std::to_string(100 + k % 10));
      if (k % 10 > 2) m.Reference = std::to_string(100 + k % 10 / 2);
      p.message(m);
    }
    p.write(dir.path());
    {
      DirGuard guard;
      ASSERT_TRUE(Change_directory(dir.path()));
      ASSERT_EQ(Load_qwk_packet(), 0);
    }
    Count_personal_mail();
    Seen& s = seen[interleave ? 1 : 0];
    s.Total = Reader.PersonalTotal;
    s.Count = Reader.PersonalCount;
    for (const PersonalEntry& entry : PersonalTable) s.Table.push_back(Bytes_of(entry));
    for (uint16_t conference : {0, 2, 3}) {
      for (int32_t number = 100; number < 105; ++number) {
        for (int32_t k = 0; k < 3; ++k) s.Threads.push_back(Find_follower(conference, number, k));
        s.Threads.push_back(Find_by_number(conference, number));
      }
    }
  }
  EXPECT_EQ(seen[0].Total, 11);  // to the user: k = 1, 5, 9, ..., 29; from: k = 2, 9, 16, 23 (9 both)
  EXPECT_EQ(seen[0].Count, 8);
  EXPECT_EQ(seen[1].Total, seen[0].Total);
  EXPECT_EQ(seen[1].Count, seen[0].Count);
  EXPECT_EQ(seen[1].Table, seen[0].Table);
  EXPECT_EQ(seen[1].Threads, seen[0].Threads);
  EXPECT_EQ(seen[0].Threads[4], 3);  // conference 0: message 103 replies to 101
}

}  // namespace

namespace {

// A thread whose replies carry no reference the packet can use, only the
// Message-ID they answer: #12 answers #10 with reference 0, #13 answers
// #12 with a reference to a message the packet lacks. #14 names #10 by id
// but #11 by reference, and the reference wins.
PacketBuilder Thread_by_ids() {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Modems", .Number = "10"});
  p.message({.Subject = "Network", .Number = "11"});
  p.message({.Subject = "New modem prices", .Number = "12", .Reference = "0"});
  p.message({.Subject = "Prices again", .Number = "13", .Reference = "999"});
  p.message({.Subject = "Reference wins", .Number = "14", .Reference = "11"});
  p.raw_file("HEADERS.DAT",
             "[80]\nMessage-ID: <10.modems@bbs.example>\n"
             "[180]\nMessage-ID: <11.network@bbs.example>\n"
             "[280]\nMessage-ID: <12.modems@bbs.example>\nIn-Reply-To: <10.modems@bbs.example>\n"
             "[380]\nMessage-ID: <13.modems@bbs.example>\nIn-Reply-To: <12.modems@bbs.example>\n"
             "[480]\nIn-Reply-To: <10.modems@bbs.example>\n");
  return p;
}

}  // namespace

TEST(ThreadsByMessageId, FollowersAndTheOriginalMessage) {
  ReaderRun run(Thread_by_ids());
  std::vector<std::string> subject, status;
  auto type = [&](const std::string& line) {
    run.keys().type("<Tab>" + line + "<Enter>");
    run.keys().call([&] {
      const VideoMemory& screen = static_cast<HeadlessBackend&>(Current_backend()).shown();
      subject.push_back(Screen_row(screen, 4));
      status.push_back(Screen_row(screen, 25));
    });
  };
  type("f");      // from #10 to its follower #12
  type("f");      // #14 names #11 by reference: no second follower
  type("fn");     // from #12 to #13
  type("org");    // back to #12 by its In-Reply-To
  type("org");    // back to #10
  type("j 5");
  type("org");    // #14 goes to #11, the number it names
  run.start();
  const std::vector<std::string> expected = {
      " Subject: New modem prices", " Subject: New modem prices", " Subject: Prices again",
      " Subject: New modem prices", " Subject: Modems", " Subject: Reference wins", " Subject: Network"};
  EXPECT_EQ(subject, expected);
  EXPECT_EQ(status[1], "No followers found. (#10)");
}

TEST(ThreadsByMessageId, SubjectSortKeepsTheThreadTogether) {
  TempDir temp;
  Config = ConfigRecord{};
  Config.TempDir = temp.path();
  Config.StripRe = 1;
  Packet = PacketModel{};
  Thread_by_ids().write(temp.path());
  DirGuard back;
  ASSERT_TRUE(Change_directory(temp.path()));
  ASSERT_EQ(Load_qwk_packet(), 0);
  Sort_messages(SortBySubject);
  std::vector<int32_t> blocks;
  for (const MessageIndexEntry& entry : Packet.MessageIndex) blocks.push_back(int32_t{entry.Block});
  // Modems 10, its replies 12 and 13 under its subject, then Network 11
  // and Reference wins 14, whose reference is in the packet.
  EXPECT_EQ(blocks, (std::vector<int32_t>{2, 6, 8, 4, 10}));
  Free_packet_model();
}
