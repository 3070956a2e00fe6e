// The real program in a real terminal, with an editor the user leaves
// without saving: the reply of quotes alone is offered for dropping, and
// Enter drops it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

TEST(TmuxUnchangedReply, AnEditorLeftWithoutSavingOffersToDropTheReply) {
  TempDir home;
  const std::string editor = home.file("ed.sh");
  Write_file(editor, "#!/bin/sh\necho EDITING \"$1\"\nexit 0\n");  // ":q!"
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  Prepare_home(home.path(), [&] { Config.EditorCommand = editor; });
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  pane.send_keys({"r"});
  ASSERT_EQ(pane.wait_for({"Reply to current message"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Reply not changed. Drop it? (Y/n)"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_TRUE(pane.wait_until_gone("Drop it?")) << pane.capture();
  std::string reader = pane.capture();
  EXPECT_NE(reader.find("Subject: Question"), std::string::npos) << reader;
  EXPECT_EQ(reader.find("Replied"), std::string::npos) << reader;
  for (const auto& e : fs::directory_iterator(home.file("REPWORK")))
    if (e.path().filename().string()[0] != '.') ADD_FAILURE() << e.path();

  // Nothing to keep safe, and nothing left behind for the next start.
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  EXPECT_EQ(pane.capture().find("* Reply packet already open *"), std::string::npos) << pane.capture();
  EXPECT_FALSE(fs::exists(home.file("REPLY/TMUXBBS.rpl")));
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
