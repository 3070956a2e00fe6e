// Sorting the messages of each conference by author or subject: the keys,
// the order the index ends up in, the per-conference limit, and the way
// back to the packet's own order.
#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "host/video.h"
#include "qwk/message_sort.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/packet_dir_test.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

struct Msg {
  uint16_t Conference;
  const char* From;
  const char* Subject;
  const char* Number;
};

// A header's fields as the tests give them; the rest keep the builder's defaults.
TestMessage Message(uint16_t conference, const std::string& from, const std::string& subject, const std::string& number) {
  TestMessage m;
  m.Conference = conference;
  m.From = Utf8_to_cp437(from);
  m.Subject = Utf8_to_cp437(subject);
  m.Number = number;
  return m;
}

struct SortFixture : PacketDirTest {
  std::vector<MessageIndexEntry> packet_order;

  void Load(const PacketBuilder& packet) {
    packet.write(temp.path());
    ASSERT_EQ(Load_qwk_packet(), 0);
    packet_order = Packet.MessageIndex;
  }
  void Load(const std::vector<Msg>& messages) {
    PacketBuilder packet;
    for (const Msg& m : messages)
      packet.message(Message(m.Conference, m.From, m.Subject, m.Number));
    packet.conference(2, "Two").conference(5, "Five");
    Load(packet);
  }
  // Each index position as the packet position the message had after loading.
  std::vector<int> Order() const {
    std::vector<int> order;
    for (const MessageIndexEntry& e : Packet.MessageIndex) {
      int found = -1;
      for (std::size_t i = 0; i < packet_order.size(); ++i)
        if (packet_order[i].Block == e.Block && packet_order[i].Conference == e.Conference) found = static_cast<int>(i);
      order.push_back(found);
    }
    return order;
  }
};

bool Same_index(const std::vector<MessageIndexEntry>& a, const std::vector<MessageIndexEntry>& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (a[i].Block != b[i].Block || a[i].Conference != b[i].Conference) return false;
  return true;
}

QwkHeader Header(const char* from, const char* subject, const char* number) {
  std::string block = Qwk_header_block(Message(0, from, subject, number), 0, 2);
  QwkHeader header;
  std::memcpy(&header, block.data(), sizeof header);
  return header;
}

}  // namespace

TEST(SortKey, NameInCapitalsThenTheNumberAsWritten) {
  const struct {
    uint8_t Key;
    uint8_t StripRe;
    const char* From;
    const char* Subject;
    const char* Number;
    const char* Want;
  } rows[] = {
      {SortByAuthor, 0, "bob", "Hi", "1", "BOB1"},
      {SortByAuthor, 1, "Åsa Öberg", "Re: Hi", "123", "ÅSA ÖBERG123"},
      {SortBySubject, 1, "bob", "Re: Modems", "45", "MODEMS45"},
      {SortBySubject, 0, "bob", "Re: Modems", "45", "RE: MODEMS45"},
      {SortBySubject, 1, "bob", "re:re: twice", "7", "RE: TWICE7"},
      {SortByAuthor, 0, "Twenty-five characters!!!", "x", "1234567", "TWENTY-FIVE CHARACTERS!!!1234567"},
      {SortByAuthor, 0, "bob", "Hi", "     12", "BOB12"},  // right-justified, as ViSiON/3 writes it
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Want);
    Config = ConfigRecord{};
    Config.StripRe = row.StripRe;
    EXPECT_EQ(Sort_key(row.Key, Header(row.From, row.Subject, row.Number)), Utf8_to_cp437(row.Want));
  }
}

TEST_F(SortFixture, ConferencesSortedInPlace) {
  const struct {
    const char* Name;
    uint8_t Key;
    uint8_t StripRe;
    std::vector<Msg> Messages;
    std::vector<int> Want;
  } rows[] = {
      // The two ALICE keys differ in their number text: "123" before "45".
      {"authors", SortByAuthor, 0, {{2, "bob", "s", "1"}, {2, "ALICE", "s", "45"}, {2, "Alice", "s", "123"}}, {2, 1, 0}},
      {"replies next to their subject", SortBySubject, 1,
       {{2, "a", "Re: Modems", "1"}, {2, "a", "Zebra", "2"}, {2, "a", "Modems", "3"}, {2, "a", "apples", "4"}},
       {3, 0, 2, 1}},
      {"reply prefix kept", SortBySubject, 0,
       {{2, "a", "Re: Modems", "1"}, {2, "a", "Zebra", "2"}, {2, "a", "Modems", "3"}, {2, "a", "apples", "4"}},
       {3, 2, 0, 1}},
      {"equal keys keep their order", SortByAuthor, 0,
       {{2, "same", "first", "7"}, {2, "AAA", "x", "9"}, {2, "Same", "second", "7"}, {2, "SAME", "third", "7"}},
       {1, 0, 2, 3}},
      // Conference 5's authors come first in the alphabet, yet stay behind
      // conference 2 (loaded as Zed, Yan, then Al, Bo, Aaron).
      {"conferences never mixed", SortByAuthor, 0,
       {{2, "Zed", "s", "1"}, {5, "Al", "s", "2"}, {2, "Yan", "s", "3"}, {5, "Bo", "s", "4"}, {5, "Aaron", "s", "5"}},
       {1, 0, 4, 2, 3}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Name);
    Free_packet_model();
    Config.StripRe = row.StripRe;
    Load(row.Messages);
    Sort_messages(row.Key);
    EXPECT_EQ(Order(), row.Want);
    EXPECT_EQ(Packet.MessageCount, row.Messages.size());
  }
}

// A conference as big as the sort takes, full of equal keys: the order is
// by key, and by packet position among equal keys.
TEST_F(SortFixture, ManyEqualKeysKeepThePacketOrder) {
  const char* const authors[] = {"bob", "Alice", "BOB", "carol", "alice"};
  const char* const numbers[] = {"7", "12", "7 "};
  PacketBuilder packet;
  packet.conference(2, "Two");
  std::vector<std::pair<std::string, int>> keys;
  const int count = static_cast<int>(SortBlockLimit / sizeof(SortRecord));
  for (int k = 0; k < count; ++k) {
    std::string author = authors[(k * 7 + k / 3) % 5];
    std::string number = numbers[(k * 5 + k / 7) % 3];
    packet.message(Message(2, author, "s", number));
    std::string key = author;
    for (char& c : key) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
    keys.push_back({key + std::string(number).substr(0, number.find(' ')), k});
  }
  Load(packet);
  Sort_messages(SortByAuthor);
  std::sort(keys.begin(), keys.end());
  std::vector<int> want;
  for (const auto& key : keys) want.push_back(key.second);
  EXPECT_EQ(Order(), want);
}

TEST_F(SortFixture, UnreadableHeaderSortsWithAnEmptyKey) {
  Load({{2, "bob", "s", "1"}, {2, "alice", "s", "2"}, {2, "carol", "s", "3"}});
  // The last message's header now lies past the end of messages.dat.
  std::filesystem::resize_file(temp.file("messages.dat"), 128 * (1 + 2 * 2) + 10);
  Sort_messages(SortByAuthor);
  EXPECT_EQ(Order(), (std::vector<int>{2, 1, 0}));

  ASSERT_TRUE(Delete_file("messages.dat"));
  Sort_messages(SortBySubject);
  EXPECT_EQ(Order(), (std::vector<int>{2, 1, 0}));  // every key empty: nothing moves
}

TEST_F(SortFixture, ConferenceAboveTheLimitStaysInPacketOrder) {
  for (int size : {1666, 1667}) {
    SCOPED_TRACE(size);
    Free_packet_model();
    Show_status("");
    PacketBuilder packet;
    packet.conference(1, "Small").conference(3, "Big");
    packet.message(Message(1, "ZED", "s", "")).message(Message(1, "ADA", "s", ""));
    // Authors in falling order, so a sort would turn the conference round.
    for (int i = 0; i < size; ++i) packet.message(Message(3, "WRITER " + std::to_string(9999 - i), "s", ""));
    Load(packet);
    bool too_big = size > 1666;
    if (too_big) {
      backend.snap("box");
      backend.type("<Enter>");
    }
    Sort_messages(SortByAuthor);

    std::vector<int> order = Order();
    EXPECT_EQ(order[0], 1);  // the small conference is sorted either way
    EXPECT_EQ(order[1], 0);
    EXPECT_EQ(order[2], too_big ? 2 : size + 1);
    EXPECT_EQ(order[size + 1], too_big ? size + 1 : 2);
    if (too_big) {
      ASSERT_NE(backend.snapshot("box"), nullptr);
      EXPECT_NE(Screen_row(backend.snapshot("box")->Screen, DialogTop + 4)
                    .find("Not enough memory to sort all messages (3-1669)"),
                std::string::npos);
      EXPECT_TRUE(backend.script_done());
    }
  }
}

TEST_F(SortFixture, NoneRestoresThePacketOrder) {
  Load({{2, "bob", "Zebra", "1"}, {2, "alice", "Re: Apples", "2"}, {2, "carol", "Apples", "3"},
        {5, "dave", "Modems", "4"}, {5, "alice", "Lamps", "5"}});
  Config.StripRe = 1;
  Sort_messages(SortBySubject);
  EXPECT_EQ(Order(), (std::vector<int>{1, 2, 0, 4, 3}));
  Sort_messages(SortByAuthor);
  ASSERT_FALSE(Same_index(Packet.MessageIndex, packet_order));
  Sort_messages(SortNone);
  EXPECT_TRUE(Same_index(Packet.MessageIndex, packet_order));
  EXPECT_EQ(Packet.MessageCount, 5);
}

TEST_F(SortFixture, SingleMessageIsLeftAlone) {
  Load({{2, "bob", "s", "1"}});
  // A reload would fail without control.dat and show a box; none must come.
  ASSERT_TRUE(Delete_file("control.dat"));
  Sort_messages(SortNone);
  Sort_messages(SortByAuthor);
  EXPECT_EQ(Packet.MessageCount, 1);
  EXPECT_TRUE(Same_index(Packet.MessageIndex, packet_order));
}
