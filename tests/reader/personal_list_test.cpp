// The personal messages list: the messages addressed to the user.
#include <gtest/gtest.h>

#include "reader/reader_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

TEST(PersonalList, ChoosesAMessageAddressedToTheUser) {
  PacketBuilder p;
  p.conference(0, "Main").user("JOHN SMITH");
  // Even numbers go to the user, so messages 2, 4 and 6 belong in the list; the packet's user is
  // in capitals, so the match must ignore case.
  for (int i = 1; i <= 6; ++i) p.message({.From = "Writer " + std::to_string(i), .To = i % 2 ? "ALL" : "John Smith"});
  ReaderRun run(p);
  // The index counts from 0, so this is message 3, which is to ALL; the bar must therefore start
  // on message 4, and one Up from there reaches message 2, index 1.
  Reader.CurrentMessage = 2;
  run.keys().type("p");
  run.keys().snap("list");
  run.keys().type("<Up><Enter>");
  run.start();
  const VideoMemory& list = run.snapshot("list");
  EXPECT_NE(Screen_row(list, 7).find(" Personal messages "), std::string::npos);
  // The frame's "│" takes three bytes in UTF-8, so offset 4 skips it and one blank cell.
  EXPECT_EQ(Screen_row(list, 8).substr(4, 60), "#2 (0 Main)           Writer 2 => John Smith         S: Test");
  EXPECT_EQ(Screen_row(list, 10).substr(4, 11), "#6 (0 Main)");
  // An empty framed row after #6 shows that the messages to ALL were left out.
  EXPECT_EQ(Screen_row(list, 11), "│" + std::string(78, ' ') + "│");
  EXPECT_EQ((list.at(3, 9).Attr & 0x0F), 15);  // message 4, the first at or after the current one
  EXPECT_EQ(Reader.CurrentMessage, 1);
}

TEST(PersonalList, WithoutPersonalMailANoticeComesUp) {
  PacketBuilder p;
  p.conference(0, "Main").message({}).message({});
  ReaderRun run(p);
  run.keys().type("p");
  run.keys().snap("notice");
  run.keys().type("x");
  run.keys().snap("back");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("notice"), 9).find("│       There are no messages for you in this packet.       │"), std::string::npos);
  // Row 9 held the notice's text, so a blank row shows the box was removed after the key.
  EXPECT_EQ(Screen_row(run.snapshot("back"), 9), "");
  EXPECT_EQ(Reader.CurrentMessage, 0);
}

// A seven-digit number and a long conference name stay within the first
// column: the writer still starts at column 23.
TEST(PersonalList, LongFirstFieldIsCutToItsColumn) {
  PacketBuilder p;
  p.conference(123, "A Very Long Conference Name").user("JOHN SMITH");
  p.message({.Conference = 123, .From = "Writer", .To = "John Smith", .Subject = "Hello", .Number = "1234567"});
  ReaderRun run(p);
  run.keys().type("p");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  run.start();
  // The number and conference take 21 characters, "(123 A Very)" keeping its closing bracket, and
  // one blank precedes the writer.
  EXPECT_EQ(Screen_row(run.snapshot("list"), 8).substr(4, 61),
            "#1234567 (123 A Very) Writer => John Smith           S: Hello");
}
