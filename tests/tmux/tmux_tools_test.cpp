// Help and a BBS's information screen in a real terminal: F1 in the reader
// and the help file found beside the program, and an ANSI screen from the
// packet shown in its colours, with its terminal title kept from the
// terminal.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// Rows count from 1, as on a terminal. A row past the end gives an empty string, and so does row
// 0, because 0 - 1 wraps to the largest size_t.
std::string Row(const std::string& capture, std::size_t row) {
  std::vector<std::string> lines = Lines(capture);
  return row - 1 < lines.size() ? lines[row - 1] : "";
}

// A home with one stored packet; the program runs in a 80x25 pane.
PacketBuilder Tools_packet() {
  PacketBuilder packet;
  packet.bbs("Tmux Tools BBS", "TOOLBBS").user("JOHN SMITH");
  packet.conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "First one", .Text = "Hello"});
  packet.info_files("WELCOME.ANS", "", "");
  // The screen starts with a sequence that sets the terminal's title, ended by BEL, and one that
  // clears the screen. Then come bold red text (1;31) and text on a blue background (44), each
  // ended by a reset.
  packet.raw_file("WELCOME.ANS",
                  "\x1b]0;stolen title\x07\x1b[2J\x1b[1;31mRed welcome\x1b[0m to \x1b[44mthe board\x1b[0m\r\n"
                  "second line\r\n");
  return packet;
}

// Gives the pane a known title before the program starts, so a title changed by the packet's
// screen can be told from one left alone.
std::string Script() {
  return "printf '\\033]0;zantrel-test\\007'; TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) +
         "; echo \"rc=$?\"; sleep 30";
}

}  // namespace

// Keeps the reader's screen from before F1 and compares it line by line after Escape, so anything
// the help window leaves behind fails the test.
TEST(TmuxTools, HelpOpensOnF1AndGivesTheReaderBack) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Tools_packet(), home.file("PACKET/TOOLBBS.QWK")));
  TmuxPane pane(home.path(), Script());
  ASSERT_TRUE(pane.open_packet("First one")) << pane.capture();
  std::string reader = pane.capture();

  pane.send_keys({"F1"});
  ASSERT_EQ(pane.wait_for({"READER"}), 0) << pane.capture();
  std::string help = pane.capture();
  // The corner is the top of the help window's frame on row 3; the topic's name must stand right
  // below it.
  EXPECT_NE(Row(help, 3).find("\u250c\u2500\u2500"), std::string::npos) << help;
  EXPECT_NE(Row(help, 4).find("READER"), std::string::npos) << help;
  EXPECT_NE(help.find("Enter, +         next message"), std::string::npos) << help;
  pane.send_keys({"End"});
  ASSERT_EQ(pane.wait_for({"Alt-D      close the packet and leave Zantrel"}), 0) << pane.capture();

  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"Subject: First one"}), 0) << pane.capture();
  EXPECT_EQ(Lines(pane.capture()), Lines(reader));
  // Alt-D closes the packet and ends the program in one step, so no packet list is waited for
  // here.
  pane.send_keys({"M-d"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// Reads the same screen twice: as plain text for the places of the words, and with colour codes
// for their look.
TEST(TmuxTools, InformationScreenShowsInItsColours) {
  TempDir home;
  Prepare_home(home.path());
  ASSERT_TRUE(Archive_packet(Tools_packet(), home.file("PACKET/TOOLBBS.QWK")));
  TmuxPane pane(home.path(), Script());
  ASSERT_TRUE(pane.open_packet("First one")) << pane.capture();

  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"Information files"}), 0) << pane.capture();
  pane.send_keys({"i"});
  ASSERT_EQ(pane.wait_for({"Welcome (included)"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Red welcome to the board"}), 0) << pane.capture();
  std::string plain = pane.capture();
  // The text starts in the first column of row 1, so the sequences before it left no characters
  // behind.
  EXPECT_EQ(Row(plain, 1), "Red welcome to the board");
  EXPECT_EQ(Row(plain, 2), "second line");
  EXPECT_EQ(plain.find("stolen"), std::string::npos);

  std::string colours = Row(pane.capture_with_colours(), 1);
  std::size_t red = colours.find("Red welcome");
  std::size_t board = colours.find("the board");
  ASSERT_NE(red, std::string::npos) << colours;
  ASSERT_NE(board, std::string::npos) << colours;
  // What stands before a word in the captured row holds the codes that set its colours.
  std::string before_red = colours.substr(0, red);
  std::string before_board = colours.substr(0, board);
  // Bright red can be written as 91 or as entry 9 of the 256 colours (38;5;9), so the test doesn't
  // depend on which form tmux gives back.
  EXPECT_TRUE(before_red.find("91") != std::string::npos || before_red.find("38;5;9") != std::string::npos ||
              (before_red.find("31") != std::string::npos && before_red.find("1m") != std::string::npos))
      << colours;
  // Blue background likewise: 44, or entry 4 of the 256 colours.
  EXPECT_TRUE(before_board.find("44") != std::string::npos || before_board.find("48;5;4") != std::string::npos)
      << colours;
  // Still the title that the shell line set before the start.
  EXPECT_EQ(pane.title(), "zantrel-test");

  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"Subject: First one"}), 0) << pane.capture();
  pane.send_keys({"M-d"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
