// The real binary in a tall, wide terminal: a UTF-8 message shows its own
// characters, and the reader takes the window's rows, following a resize.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// Gives a row of the screen counted from 1, or an empty string when the screen has no such row.
std::string Row(const std::string& capture, std::size_t row) {
  std::vector<std::string> lines = Lines(capture);
  return row - 1 < lines.size() ? lines[row - 1] : "";
}

}  // namespace

TEST(TmuxUnicodeWindow, Utf8MessageInAWindowOf120By40) {
  TempDir home;
  Prepare_home(home.path(), {});
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH").conference(0, "Main Board");
  // The literals are split where the next character is a hex digit, as the '5' after \xAC and the
  // 'c' after \x9C, which would otherwise join the escape. The byte \xE3 ends a line of the
  // message.
  std::string text = "se\xC3\xB1or \xE2\x82\xAC" "5 \xE2\x80\x9C" "comillas\xE2\x80\x9D \xE2\x80\x94 "
                     "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\xE3";
  // Sixty lines are more than either window holds, so the last line shown tells how many rows the
  // reader uses.
  for (int i = 2; i <= 60; ++i) text += "Line " + std::to_string(i) + "\xE3";
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Tall", .Text = text});
  packet.raw_file("HEADERS.DAT", "[80]\r\nUtf8: true\r\n");
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));
  std::string script =
      "LC_ALL=C.UTF-8 TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script, 120, 40);
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Line 35"}), 0) << pane.capture();
  std::string shown = pane.capture();
  EXPECT_EQ(Row(shown, 5), "señor €5 “comillas” — Привет") << shown;
  EXPECT_EQ(Row(shown, 39), "Line 35") << shown;

  pane.resize(120, 30);
  ASSERT_TRUE(pane.wait_until_gone("Line 35")) << pane.capture();
  ASSERT_EQ(pane.wait_for({"Line 25"}), 0) << pane.capture();
  shown = pane.capture();
  EXPECT_EQ(Row(shown, 29), "Line 25") << shown;
  EXPECT_EQ(Row(shown, 5), "señor €5 “comillas” — Привет") << shown;
}

// Ideographs take two columns of the terminal: a row of them stops at column
// 80, the rest goes on the next row, and what follows them stands where it belongs.
TEST(TmuxUnicodeWindow, CjkTextTakesTwoColumnsPerCharacter) {
  TempDir home;
  Prepare_home(home.path(), {});
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH").conference(0, "Main Board");
  std::string kan;
  // Fifty ideographs are 100 columns: 40 fill the first row and 10 go to the next. Counted as
  // characters they would all fit in one row of 80; counted as bytes, three each, the row would
  // break too early.
  for (int i = 0; i < 50; ++i) kan += "\xE6\xBC\xA2";  // 漢
  // The second line has two ideographs, a run of spaces and a word: if the ideographs were counted
  // as one column each, the word would be out of place.
  packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Kanji",
                  .Text = kan + "\n\xE6\xBC\xA2\xE5\xAD\x97          next\nLast line", .LineEnd = '\n'});
  packet.raw_file("HEADERS.DAT", "[80]\r\nUtf8: true\r\n");
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));
  std::string script =
      "LC_ALL=C.UTF-8 TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script, 80, 25);
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Last line"}), 0) << pane.capture();
  std::string shown = pane.capture();
  std::string forty, ten;
  for (int i = 0; i < 40; ++i) forty += "漢";
  for (int i = 0; i < 10; ++i) ten += "漢";
  EXPECT_EQ(Row(shown, 5), forty) << shown;
  EXPECT_EQ(Row(shown, 6), ten) << shown;
  // The first line took rows 5 and 6, so the second one starts here.
  EXPECT_EQ(Row(shown, 7), "漢字          next") << shown;
  EXPECT_EQ(Row(shown, 8), "Last line") << shown;
  EXPECT_EQ(Row(shown, 4), " Subject: Kanji") << shown;
}

// Ideographs in the sender and subject take two columns of the terminal on
// the header rows and in the message list, and the list's frame stays whole.
TEST(TmuxUnicodeWindow, CjkHeaderFieldsTakeTwoColumnsPerCharacter) {
  TempDir home;
  Prepare_home(home.path(), {});
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH").conference(0, "Main Board");
  // The sender and subject given here differ from those in HEADERS.DAT, so the screen shows which
  // of the two the reader uses.
  packet.message({.From = "YAMADA", .To = "JOHN SMITH", .Subject = "Cut", .Text = "Last line"});
  // Three characters of the subject begin with the byte \xE3, which ends a line in message text;
  // here it must stay part of the character.
  packet.raw_file("HEADERS.DAT",
                  "[80]\r\nUtf8: true\r\nSender: \xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E\r\n"
                  "Subject: \xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D\xE3\x81\xA7\xE3\x81\x99\r\n");
  ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));
  std::string script =
      "LC_ALL=C.UTF-8 TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script, 80, 25);
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Last line"}), 0) << pane.capture();
  std::string shown = pane.capture();
  EXPECT_EQ(Row(shown, 3), " 山田太郎 => JOHN SMITH") << shown;
  EXPECT_EQ(Row(shown, 4), " Subject: 日本語の件名です") << shown;
  pane.send_keys({"l"});
  ASSERT_EQ(pane.wait_for({"Message list"}), 0) << pane.capture();
  shown = pane.capture();
  // The row is 80 columns wide with the frame: the sender's 4 characters take 8 columns and the
  // subject's 8 take 16. Padding by characters would push the right edge 12 columns out.
  EXPECT_EQ(Row(shown, 7), "│ #1 (0 Main Board)     山田太郎 => JOHN SMITH        S: 日本語の件名です      │") << shown;
}
