// The whole round trip in a real terminal: open a packet, answer a message
// with the editor, close (the reply is kept safe in the BBS's reply set),
// open the BBS's packet again and find the reply, build the reply packet.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "state/config_record.h"
#include "support/home_setup.h"
#include "support/reply_messages.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

TEST(TmuxReply, AnswerKeepSafeReopenAndPack) {
  TempDir home;
  const std::string editor = home.file("ed.sh");
  Write_file(editor, "#!/bin/sh\nprintf 'My tmux answer\\n' >> \"$1\"\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  Prepare_home(home.path(), [&] { Config.EditorCommand = editor; });
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  pane.send_keys({"r"});
  ASSERT_EQ(pane.wait_for({"Reply to current message"}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Question"}), 0) << pane.capture();
  ASSERT_EQ(pane.wait_for({"Replied"}), 0) << pane.capture();  // the header marks the message

  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  EXPECT_TRUE(fs::exists(home.file("REPLY/TMUXBBS.rpl")));
  EXPECT_TRUE(fs::exists(home.file("REPLY/backup/TMUXBBS.rpl")));
  EXPECT_TRUE(fs::is_empty(home.file("REPWORK")));

  pane.send_keys({"Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Question"}), 0) << pane.capture();
  std::string reply = Read_file(home.file("REPWORK/0.txt"));
  EXPECT_NE(reply.find("My tmux answer"), std::string::npos) << reply;
  EXPECT_NE(reply.find("> How are you?"), std::string::npos) << reply;  // and the quote with it

  pane.send_keys({"M-r"});
  ASSERT_EQ(pane.wait_for({"Reply pack created."}), 0) << pane.capture();
  // The notice is up while the packer runs; the packet follows.
  EXPECT_TRUE(TmuxPane::wait_for_file(home.file("upload/TMUXBBS.rep")));
  pane.send_keys({"x"});
  std::string listing = Output_of({"unzip", "-l", home.file("upload/TMUXBBS.rep")});
  EXPECT_NE(listing.find("TMUXBBS.msg"), std::string::npos) << listing;

  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

// The real program killed twice: while the editor runs on a new reply, and
// after recovery while the reply packet is packed. Each time the user starts
// again and takes the recommended answer; the reply packet built at last
// holds the reply as the editor had saved it.
TEST(TmuxReply, KilledInTheEditorAndWhilePackingLosesNoReply) {
  TempDir home;
  const std::string stored = home.file("stored");
  fs::create_directories(stored);
  // Stand-ins that kill the program once each; later runs work as usual.
  const std::string editor = home.file("ed.sh");
  const std::string editor_done = Shell_quote(home.file("ed.done"));
  Write_file(editor, "#!/bin/sh\nprintf 'Written before the kill\\r\\n' >> \"$1\"\n"
                     "if [ ! -e " + editor_done + " ]; then : > " + editor_done + "; cp \"$(dirname \"$1\")\"/*.* " +
                         Shell_quote(stored) + "; kill -9 \"$VICTIM\"; fi\n");
  const std::string packer = home.file("pk.sh");
  const std::string packer_done = Shell_quote(home.file("pk.done"));
  Write_file(packer, "#!/bin/sh\ncase \"$1\" in *.rep) if [ ! -e " + packer_done + " ]; then : > " + packer_done +
                         "; zip -jq \"$1\" ./*; kill -9 \"$VICTIM\"; exit; fi;; esac\nexec zip -jq \"$1\" ./*\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  ASSERT_EQ(::chmod(packer.c_str(), 0755), 0);
  Prepare_home(home.path(), [&] {
    Config.EditorCommand = editor;
    Config.ArchiverCommands[1] = packer;
  });
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));

  const std::string program = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY);
  const std::string killable = "sh -c 'export VICTIM=$$; exec env " + program + "'";
  TmuxPane pane(home.path(), killable + "; " + killable + "; " + program + "; echo \"rc=$?\"; sleep 30");
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  pane.send_keys({"r"});
  ASSERT_EQ(pane.wait_for({"Reply to current message"}), 0) << pane.capture();
  pane.send_keys({"Enter"});  // the editor runs and the program dies

  for (int run = 0; run < 2; ++run) {
    SCOPED_TRACE(run);
    ASSERT_EQ(pane.wait_for({"* Reply packet already open *"}), 0) << pane.capture();
    pane.send_keys({"Enter"});
    ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
    pane.send_keys({"Enter"});
    ASSERT_EQ(pane.wait_for({"Recommended: Alternative 1"}), 0) << pane.capture();
    pane.send_keys({"1"});
    ASSERT_EQ(pane.wait_for({"Subject: Question"}), 0) << pane.capture();
    if (run == 0) pane.send_keys({"M-r"});  // the packer runs and the program dies
  }
  pane.send_keys({"M-x"});
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  pane.send_keys({"M-r"});
  ASSERT_EQ(pane.wait_for({"Reply pack created."}), 0) << pane.capture();
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();

  EXPECT_TRUE(fs::exists(home.file("ed.done")) && fs::exists(home.file("pk.done")));
  std::string text = Read_file(stored + "/0.txt");
  EXPECT_NE(text.find("> How are you?"), std::string::npos) << text;
  EXPECT_NE(text.find("Written before the kill"), std::string::npos) << text;
  Expect_same_replies(home.file("upload/TMUXBBS.rep"), "TMUXBBS", stored);
}

// A second reply packet in a real terminal: the first one's reply is taken
// into it when the user agrees (Enter). Then the terminal hangs up right
// after "Reply pack created.": at the next start both replies count as sent,
// neither recovered nor packed again.
TEST(TmuxReply, ASecondPacketHoldsTheFirstAndAHangUpAfterItSendsNothingTwice) {
  TempDir home;
  const std::string editor = home.file("ed.sh");
  Write_file(editor, "#!/bin/sh\nn=$(cat " + Shell_quote(home.file("count")) + " 2>/dev/null || echo 0)\n"
                     "n=$((n+1)); echo $n > " + Shell_quote(home.file("count")) + "\n"
                     "printf 'Answer %s\\n' $n >> \"$1\"\n");
  ASSERT_EQ(::chmod(editor.c_str(), 0755), 0);
  Prepare_home(home.path(), [&] { Config.EditorCommand = editor; });
  ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));

  const std::string program = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY);
  TmuxPane pane(home.path(), program + "; echo \"rc=$?\"; " + program + "; echo \"rc=$?\"; sleep 30");
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  for (int reply = 1; reply <= 2; ++reply) {
    SCOPED_TRACE(reply);
    pane.send_keys({"r"});
    ASSERT_EQ(pane.wait_for({"Reply to current message"}), 0) << pane.capture();
    pane.send_keys({"Enter"});
    ASSERT_EQ(pane.wait_for({"Replied"}), 0) << pane.capture();
    pane.send_keys({"M-r"});
    if (reply == 2) {
      ASSERT_EQ(pane.wait_for({"TMUXBBS.REP holds 1 replies not yet sent: add the new ones to it? (Y/n)"}), 0)
          << pane.capture();
      pane.send_keys({"Enter"});
      // The window goes with the screen drawn anew once the packet is there.
      ASSERT_TRUE(pane.wait_until_gone("add the new ones")) << pane.capture();
    }
    ASSERT_EQ(pane.wait_for({"Reply pack created."}), 0) << pane.capture();
  }
  std::vector<PacketMessage> got = Messages_of(Output_of({"unzip", "-p", home.file("upload/TMUXBBS.rep"), "TMUXBBS.msg"}));
  ASSERT_EQ(got.size(), 2u);
  EXPECT_NE(got[0].Blocks.find("Answer 1"), std::string::npos);
  EXPECT_NE(got[1].Blocks.find("Answer 2"), std::string::npos);

  ASSERT_EQ(Output_of({"kill", "-HUP", pane.child_pid()}), "");
  // The next start: the packet list, with no replies left behind to tell of.
  ASSERT_EQ(pane.wait_for({"- Select mail packet -", "* Reply packet already open *"}), 0) << pane.capture();
  ASSERT_TRUE(pane.open_packet("Question")) << pane.capture();
  EXPECT_EQ(pane.capture().find("already open."), std::string::npos);
  pane.send_keys({"M-r"});
  ASSERT_EQ(pane.wait_for({"No replies written, can't create reply packet."}), 0) << pane.capture();
  pane.send_keys({"Enter"});
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"- Select mail packet -"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
  EXPECT_NE(pane.capture(true).find("rc=129"), std::string::npos);  // the hang-up ended the first run
  EXPECT_EQ(Messages_of(Output_of({"unzip", "-p", home.file("upload/TMUXBBS.rep"), "TMUXBBS.msg"})).size(), 2u);
  EXPECT_FALSE(fs::exists(home.file("REPLY/TMUXBBS.rpl")));
}
