// The real program in terminals that are not what it needs: one that cannot
// place the cursor, a window too small, and a shell that stops and continues
// it with Ctrl-Z.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>
#include <vector>

#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// Builds the pane's shell line. BEFORE marks the shell's own screen, "rc=" tells that the program
// has ended and how, and the sleep keeps the pane open long enough to be read.
std::string Program(const std::string& term = "xterm-256color") {
  return "echo BEFORE; TERM=" + term + " " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
}

// The state letter of a process: R, S, T (stopped), ...
char Process_state(const std::string& pid) {
  std::ifstream stat("/proc/" + pid + "/stat");
  std::string text((std::istreambuf_iterator<char>(stat)), std::istreambuf_iterator<char>());
  // The process name stands in parentheses and may itself hold spaces or a ')', so the last ')' is
  // the one to count from. In "123 (zantrel) T 1" the state is two characters after it. A process
  // that is gone gives an empty text and so '?'.
  std::size_t close = text.rfind(')');
  return close != std::string::npos && close + 2 < text.size() ? text[close + 2] : '?';
}

}  // namespace

// The wait is for "rc=" without a number, so a wrong exit status shows up in the comparison below
// instead of as a timeout.
TEST(TmuxTerminal, DumbTerminalStopsWithOneLine) {
  TempDir home;
  Prepare_home(home.path());
  TmuxPane pane(home.path(), Program("dumb"));
  ASSERT_EQ(pane.wait_for({"rc="}), 0) << pane.capture();
  std::vector<std::string> lines = Lines(pane.capture());
  ASSERT_GE(lines.size(), 3u);
  EXPECT_EQ(lines[0], "BEFORE");
  EXPECT_EQ(lines[1], "zantrel: the terminal (TERM=dumb) cannot address the cursor; start zantrel in a");
  EXPECT_EQ(lines[2], "full-screen terminal");
  EXPECT_EQ(lines[3], "rc=1");
}

// Tries both limits: first a window with too few rows, later one with too few columns. Each time
// the full screen must come back unchanged once the size is 80 x 25 again.
TEST(TmuxTerminal, SmallWindowSaysTheSizeUntilItIsLargeEnough) {
  TempDir home;
  Prepare_home(home.path());
  TmuxPane pane(home.path(), Program(), 80, 20);
  ASSERT_EQ(pane.wait_for({"Please make the window"}), 0) << pane.capture();
  std::vector<std::string> lines = Lines(pane.capture());
  ASSERT_EQ(lines.size(), 20u);
  // The notice is centred: its 39 characters leave (80 - 39) / 2 = 20 spaces before it, and row 9,
  // counted from 0, is the middle of 20. The other rows must be blank.
  for (std::size_t row = 0; row < lines.size(); ++row)
    EXPECT_EQ(lines[row], row == 9 ? "                    Please make the window at least 80 x 25" : "") << row;

  pane.resize(80, 25);
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  EXPECT_EQ(Lines(pane.capture()), NoMailScreen);
  // Now the rows suffice and only the width is short.
  pane.resize(60, 25);
  ASSERT_EQ(pane.wait_for({"Please make the window"}), 0) << pane.capture();
  pane.resize(80, 25);
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  EXPECT_EQ(Lines(pane.capture()), NoMailScreen);
  pane.send_keys({"x"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// In a shell with job control, as a user has it: Ctrl-Z, then "fg".
TEST(TmuxTerminal, CtrlZStopsTheProgramAndFgRedraws) {
  TempDir home;
  Prepare_home(home.path());
  // An interactive shell has job control, so the program runs as a job that Ctrl-Z can stop. The
  // fixed prompt gives the test something to wait for.
  TmuxPane pane(home.path(), "PS1='shell> ' exec sh -i");
  ASSERT_EQ(pane.wait_for({"shell>"}), 0) << pane.capture();
  // With -l tmux types the text as it is instead of looking for key names in it. Enter therefore
  // needs a call of its own, or its five letters would be typed.
  pane.send_keys({"-l", "echo BEFORE; TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY)});
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  std::string pid = pane.child_pid();
  ASSERT_FALSE(pid.empty());

  pane.send_keys({"C-z"});
  ASSERT_EQ(pane.wait_for({"Stopped"}), 0) << pane.capture();  // the shell's screen is back
  std::string shell = pane.capture();
  EXPECT_NE(shell.find("BEFORE"), std::string::npos) << shell;
  EXPECT_EQ(shell.find("No mail"), std::string::npos) << shell;
  // The shell prints "Stopped" only after it has learned of the stop, so the state can be read
  // here without a further wait.
  EXPECT_EQ(Process_state(pid), 'T');

  pane.send_keys({"-l", "fg"});
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"-- No mail --"}), 0) << pane.capture();
  EXPECT_EQ(Lines(pane.capture()), NoMailScreen);
  pane.send_keys({"x"});
  // The command was typed without an echo of its status, so the farewell line is what shows the
  // end.
  ASSERT_EQ(pane.wait_for({"Thanks for using"}), 0) << pane.capture();
}

// Ctrl-Z while the editor has the terminal stops the editor and the program
// together, as the shell's job; "fg" gives the editor back, and the reader
// after it.
TEST(TmuxTerminal, CtrlZInTheEditorStopsTheWholeJob) {
  TempDir home;
  const std::string editor = home.file("ed.sh");
  // The editor stands still in "read", which leaves time for Ctrl-Z, and adds the line it gets to
  // the reply file.
  Write_file(editor, "#!/bin/sh\necho EDITING; read answer; printf '%s\\n' \"$answer\" >> \"$1\"\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  Prepare_home(home.path(), [&] { Config.EditorCommand = editor; });
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));
  TmuxPane pane(home.path(), "PS1='shell> ' exec sh -i");
  ASSERT_EQ(pane.wait_for({"shell>"}), 0) << pane.capture();
  pane.send_keys({"-l", "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY)});
  pane.send_keys({"Enter"});
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  // Taken before the editor starts, so that the check after Ctrl-Z is on the program and not on
  // the editor.
  std::string pid = pane.child_pid();
  pane.send_keys({"r"});
  ASSERT_EQ(pane.wait_for({"Reply to current message"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"EDITING"}), 0) << pane.capture();

  pane.send_keys({"C-z"});
  ASSERT_EQ(pane.wait_for({"Stopped"}), 0) << pane.capture();
  EXPECT_EQ(Process_state(pid), 'T');
  pane.send_keys({"-l", "fg"});
  pane.send_keys({"Enter"});
  // The "read" that was interrupted goes on after "fg" and takes this line whole, as it has a
  // single variable to fill.
  pane.send_keys({"-l", "Fine, thanks"});
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Replied"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find("Subject: Question"), std::string::npos) << pane.capture();
  EXPECT_NE(Read_file(home.file("REPWORK/0.txt")).find("Fine, thanks"), std::string::npos);
}
