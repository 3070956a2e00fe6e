// A setup screen in the real binary: a function-key macro typed in the
// macro screen runs on its key and is in zantrel.cnf after quitting.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>
#include <string>

#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

// Works the macro screen by keys alone, then checks the result twice: on the screen, where F3 runs
// the macro, and in the bytes of zantrel.cnf. The file is read only after "rc=0", when the program
// has ended.
TEST(TmuxSetup, AFunctionKeyMacroIsTypedRunAndKept) {
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").conference(0, "Main Board").message({.Subject = "Macros"});
  ASSERT_TRUE(Archive_packet(packet, home.file("download/TMUXBBS.QWK")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_TRUE(pane.import_and_open("Macros")) << pane.capture();
  pane.send_keys({"Tab", "macro", "Enter"});
  ASSERT_EQ(pane.wait_for({"Function key macros"}), 0) << pane.capture();
  EXPECT_NE(pane.capture().find("Macro F1 : (reserved for help)"), std::string::npos) << pane.capture();
  pane.send_keys({"Down", "Down", "Enter"});
  pane.send_keys({"End"});
  // Forty backspaces from the end empty the field whatever it held: a slot is one length byte and
  // up to 40 characters.
  for (int i = 0; i < 40; ++i) pane.send_keys({"BSpace"});
  pane.send_keys({"echo typed in tmux", "Enter"});
  ASSERT_EQ(pane.wait_for({"Macro F3 : echo typed in tmux"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  pane.send_keys({"F3"});
  ASSERT_EQ(pane.wait_for({"typed in tmux"}), 0) << pane.capture();
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"TMUXBBS  000"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();

  std::ifstream file(home.file("zantrel.cnf"), std::ios::binary);
  std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
  ASSERT_EQ(bytes.size(), ConfigFileSize);
  // F3 has index 2 and a slot takes 41 bytes, so it starts 82 bytes into the macros.
  std::size_t f3 = offsetof(ConfigRecord, FunctionKeyMacros) + 2 * 41;
  // The length byte 0x12 is 18, the length of the text. The literal is split because 'e' is a hex
  // digit and would join the escape.
  EXPECT_EQ(bytes.substr(f3, 19), "\x12" "echo typed in tmux");
}
