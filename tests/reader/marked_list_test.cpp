// The marked messages list: built from the marks, capped at 101 entries,
// and "u" taking the highlighted mark off.
#include <gtest/gtest.h>

#include "reader/reader_state.h"
#include "records/message_flags.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

PacketBuilder Messages(int count) {
  PacketBuilder p;
  p.conference(0, "Main");
  for (int i = 1; i <= count; ++i) p.message({.Subject = "Subject " + std::to_string(i)});
  return p;
}

bool Shows(const VideoMemory& screen, const std::string& text) {
  return Screen_text(screen).find(text) != std::string::npos;
}

}  // namespace

TEST(MarkedList, ListsTheFirst101Marks) {
  ReaderRun run(Messages(160));
  for (int i = 0; i < 150; ++i) MessageFlags[static_cast<std::size_t>(i)] |= FlagMarked;
  Reader.CurrentMessage = 40;
  run.keys().type("m");
  run.keys().snap("open");
  run.keys().type("<End>");
  run.keys().snap("end");
  run.keys().type("<Enter>");
  run.start();
  EXPECT_TRUE(Shows(run.snapshot("open"), " Marked messages (u unmarks) "));
  EXPECT_EQ(Screen_row(run.snapshot("open"), 8).substr(4, 12), "#41 (0 Main)");  // from the current one on
  EXPECT_EQ(Screen_row(run.snapshot("end"), 17).substr(4, 13), "#101 (0 Main)");
  EXPECT_EQ(Reader.CurrentMessage, 100);
}

TEST(MarkedList, UnmarkingTheOnlyMarkEndsTheList) {
  ReaderRun run(Messages(5));
  MessageFlags[1] = MessageFlags[3] = FlagMarked;
  Reader.CurrentMessage = 2;
  run.keys().type("mu");  // takes off the mark of message 4, the first after the current one
  run.keys().snap("one left");
  run.keys().type("u");
  run.keys().snap("none left");
  run.keys().type("x");
  run.keys().snap("back");
  run.keys().type("<Tab>sm<Enter>");
  run.keys().snap("empty");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("one left"), 8).substr(4, 11), "#2 (0 Main)");
  EXPECT_EQ(Screen_row(run.snapshot("one left"), 9), "│" + std::string(78, ' ') + "│");
  EXPECT_TRUE(Shows(run.snapshot("none left"), "No messages marked."));
  EXPECT_FALSE(Shows(run.snapshot("back"), "No messages marked."));
  EXPECT_TRUE(Shows(run.snapshot("empty"), "No messages marked."));
  EXPECT_EQ(MessageFlags[1] & FlagMarked, 0);
  EXPECT_EQ(MessageFlags[3] & FlagMarked, 0);
  EXPECT_EQ(Reader.CurrentMessage, 2);
}

// A seven-digit number and a long conference name stay within the first
// column: the writer still starts at column 23.
TEST(MarkedList, LongFirstFieldIsCutToItsColumn) {
  PacketBuilder p;
  p.conference(123, "A Very Long Conference Name");
  p.message({.Conference = 123, .From = "WRITER", .To = "ALL", .Subject = "Hello", .Number = "1234567"});
  ReaderRun run(p);
  MessageFlags[0] = FlagMarked;
  run.keys().type("m");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("list"), 8).substr(4, 61),
            "#1234567 (123 A Very) WRITER => ALL                  S: Hello");
}
