// Screens over the reader in the real binary: a pull-down menu choosing
// "Save message", the text viewer on a UTF-8 file, and the reply list
// viewing and deleting a reply written with the editor.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// Screen row 1 is lines[0]; a row the capture does not have comes back empty.
std::string Row(const std::string& capture, std::size_t row) {
  std::vector<std::string> lines = Lines(capture);
  return row - 1 < lines.size() ? lines[row - 1] : "";
}

// A home with one stored packet, and the program started on it in a pane.
struct OpenPacket {
  // Declared before the pane, so it is destroyed after it: the directory outlives the terminal
  // that runs in it.
  TempDir home;
  std::unique_ptr<TmuxPane> pane;

  // The program is started in here, so changes to the settings must come in through adjust; after
  // the constructor returns they would be too late. The EXPECTs do not stop a test whose start
  // went wrong.
  explicit OpenPacket(const std::function<void()>& adjust = {}) {
    Prepare_home(home.path(), adjust);
    PacketBuilder packet;
    packet.bbs("Tmux Test BBS", "TMUXBBS").user("JOHN SMITH").conference(0, "Main Board");
    packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Question", .Text = "How are you?"});
    EXPECT_TRUE(Archive_packet(packet, home.file("PACKET/TMUXBBS.000")));
    // The UTF-8 locale is needed for the box characters and the Finnish letters that the tests
    // compare.
    std::string script =
        "LC_ALL=C.UTF-8 TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
    pane = std::make_unique<TmuxPane>(home.path(), script);
    EXPECT_EQ(pane->wait_for({"- Select mail packet -"}), 0) << pane->capture();
    pane->send_keys({"Enter"});
    EXPECT_EQ(pane->wait_for({"Subject: Question"}), 0) << pane->capture();
  }
};

}  // namespace

TEST(TmuxReaderScreens, MenuChoosesSaveMessage) {
  OpenPacket run;
  TmuxPane& pane = *run.pane;
  // Escape in the reader opens the menu bar with its first menu down; it does not close the
  // packet.
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"Close packet  ALT-X"}), 0) << pane.capture();
  EXPECT_EQ(Row(pane.capture(), 3), "│ Reader            Message           Functions         Setup                  │");
  pane.send_keys({"Right"});
  ASSERT_EQ(pane.wait_for({"Save message       S"}), 0) << pane.capture();
  // substr counts bytes, not columns: a box character to the left of the menu would count as
  // three.
  EXPECT_EQ(Row(pane.capture(), 15).substr(19), "│ Save message       S │");
  pane.send_keys({"s"});
  ASSERT_EQ(pane.wait_for({"Save message to file:"}), 0) << pane.capture();
  pane.send_keys({"tmux.txt", "Enter"});
  ASSERT_EQ(pane.wait_for({"Message saved to tmux.txt"}), 0) << pane.capture();
  EXPECT_EQ(Row(pane.capture(), 5), "How are you?");
  // The name was typed without a directory, so the file lands in the home, where the pane was
  // started.
  std::string saved = Read_file(run.home.file("tmux.txt"));
  // Lines in the saved file end in CR LF, and the pair on its own is the empty line between header
  // and text.
  EXPECT_NE(saved.find("SYSOP => JOHN SMITH\r\nSubject: Question\r\n\r\nHow are you?\r\n"), std::string::npos) << saved;
}

TEST(TmuxReaderScreens, TextViewerShowsAUtf8File) {
  OpenPacket run;
  TmuxPane& pane = *run.pane;
  std::string text = "Hyvää päivää\n";
  for (int i = 1; i <= 40; ++i) text += "Row " + std::to_string(i) + "\n";
  // Written while the program runs; that is early enough, since the name is only entered
  // afterwards.
  Write_file(run.home.file("notes.txt"), text);
  pane.send_keys({"v"});
  ASSERT_EQ(pane.wait_for({"Enter filename:"}), 0) << pane.capture();
  pane.send_keys({"notes.txt", "Enter"});
  ASSERT_EQ(pane.wait_for({"* File: < notes.txt >"}), 0) << pane.capture();
  std::string first = pane.capture();
  EXPECT_EQ(Row(first, 2), "Hyvää päivää");
  // Rows 2 to 25 hold 24 lines: the greeting and then Row 1 to Row 23.
  EXPECT_EQ(Row(first, 25), "Row 23");
  pane.send_keys({"End"});
  ASSERT_EQ(pane.wait_for({"Row 40"}), 0) << pane.capture();
  std::string end = pane.capture();
  // At the end of the file the last line stands one row above the bottom, with an empty row under
  // it.
  EXPECT_EQ(Row(end, 24), "Row 40");
  EXPECT_EQ(Row(end, 25), "");
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"Subject: Question"}), 0) << pane.capture();
  EXPECT_EQ(Row(pane.capture(), 5), "How are you?");
}

TEST(TmuxReaderScreens, ReplyListViewsAndDeletes) {
  // The command has no path, so sh looks for the script in the directory the program runs in, the
  // home.
  OpenPacket run([] { Config.EditorCommand = "sh ed.sh"; });
  // The script stands in for an editor: it appends one line to the file named by its first
  // argument and ends at once, without waiting for keys.
  Write_file(run.home.file("ed.sh"), "printf 'My tmux answer\\n' >> \"$1\"\n");
  TmuxPane& pane = *run.pane;
  pane.send_keys({"r"});
  ASSERT_EQ(pane.wait_for({"Reply to current message"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Replied"}), 0) << pane.capture();
  pane.send_keys({"o"});
  ASSERT_EQ(pane.wait_for({"[enter] - view"}), 0) << pane.capture();
  // The padding checks the columns: the name takes 27 characters (5 + 22) and the subject 28 (8 +
  // 20).
  EXPECT_NE(Row(pane.capture(), 7).find("│ SYSOP" + std::string(22, ' ') + "Question" + std::string(20, ' ') + "0 (Main Board)"),
            std::string::npos)
      << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"# reply "}), 0) << pane.capture();
  std::string view = pane.capture();
  // The reply goes the other way from the message: its reader is now the sender. The 20 characters
  // compared are exactly this text.
  EXPECT_EQ(Row(view, 3).substr(0, 20), " JOHN SMITH => SYSOP");
  EXPECT_NE(view.find("My tmux answer"), std::string::npos) << view;
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"[enter] - view"}), 0) << pane.capture();
  // DC is the tmux name of the Delete key.
  pane.send_keys({"DC"});
  ASSERT_EQ(pane.wait_for({"Are you sure? (y/N)"}), 0) << pane.capture();
  // The capital N marks no as the default, so the yes has to be typed.
  pane.send_keys({"y"});
  ASSERT_EQ(pane.wait_for({"No replies written."}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Question"}), 0) << pane.capture();
  // Deleting must remove the reply's files from the work directory too, not just its line in the
  // list.
  EXPECT_TRUE(std::filesystem::is_empty(run.home.file("REPWORK")));
}
