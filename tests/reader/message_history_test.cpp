// The message history: the ten messages left last, newest first.
#include <gtest/gtest.h>

#include "reader/reader_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

// Drives the reader by keys through four messages and checks the history list, an unused slot and
// a choice from it. The three Enters leave messages 1 to 3 with the fourth current, so the list
// runs 3, 2, 1 and then empty slots.
TEST(MessageHistory, ListsTheMessagesLeftAndIgnoresEmptySlots) {
  PacketBuilder p;
  p.conference(0, "A conference name");
  for (int i = 1; i <= 4; ++i)
    p.message({.From = "Writer " + std::to_string(i), .Subject = "Re: A subject that is long " + std::to_string(i)});
  ReaderRun run(p);
  run.keys().type("<Enter><Enter><Enter>h");  // leaves 1, 2 and 3
  run.keys().snap("history");
  run.keys().type("<End><Enter>");  // an empty slot chooses nothing
  run.keys().snap("stayed");
  // Down moves from 3 to message 2, whose index is 1; message 4 would be index 3.
  run.keys().type("h<Down><Enter>");
  run.start();
  const VideoMemory& history = run.snapshot("history");
  EXPECT_NE(Screen_row(history, 7).find(" Message history "), std::string::npos);
  EXPECT_EQ(Screen_row(history, 8), " │ 3 (0 A conferenc)    Writer 3 => ALL                S: A subject that is  │");
  EXPECT_EQ(Screen_row(history, 10).substr(0, 41), " │ 1 (0 A conferenc)    Writer 1 => ALL");
  EXPECT_EQ(Screen_row(history, 11), " │ < no message >" + std::string(60, ' ') + "│");
  EXPECT_EQ(Screen_row(run.snapshot("stayed"), 2).substr(0, 26), " (0) A conference name  #4");
  EXPECT_EQ(Reader.CurrentMessage, 1);
}
