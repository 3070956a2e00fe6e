// The CD player of the real binary, on the machine's own drives: without a
// CD-ROM drive it says so and the reader goes on.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

TEST(TmuxCdPlayer, AMachineWithoutADriveShowsTheError) {
  for (const char* device : {"/dev/sr0", "/dev/cdrom"})
    if (std::filesystem::exists(device)) GTEST_SKIP() << "this machine has a CD-ROM drive: " << device;
  TempDir home;
  Prepare_home(home.path());
  PacketBuilder packet;
  packet.bbs("Tmux Test BBS", "TMUXBBS").conference(0, "Main Board").message({.Subject = "Music"});
  ASSERT_TRUE(Archive_packet(packet, home.file("download/TMUXBBS.QWK")));

  std::string script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  TmuxPane pane(home.path(), script);
  ASSERT_TRUE(pane.import_and_open("Music")) << pane.capture();
  pane.send_keys({"Tab", "cdplay", "Enter"});
  ASSERT_EQ(pane.wait_for({"CD-ROM error (no MSCDEX)"}), 0) << pane.capture();
  // A key typed right after the one that closes a notice goes with it: the
  // next one waits for the notice to be gone.
  pane.send_keys({"Space"});
  ASSERT_TRUE(pane.wait_until_gone("CD-ROM error (no MSCDEX)")) << pane.capture();
  pane.send_keys({"M-x"});
  ASSERT_EQ(pane.wait_for({"TMUXBBS  000"}), 0) << pane.capture();
  pane.send_keys({"Escape"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}
