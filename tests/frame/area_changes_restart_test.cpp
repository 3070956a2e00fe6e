// Area changes survive a close and a restart, and a kill while the reply
// set is packed, exactly like replies: the next reply packet sends them.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "host/process.h"
#include "state/config_record.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Area 1001 starts with an "a" among its flags and area 2002 without one, so a later "AREA 2002 a"
// can only come from the change the test makes.
PacketBuilder Dove_packet() {
  PacketBuilder p;
  p.bbs("Dove BBS", "DOVE").user("JOHN SMITH");
  p.conference(0, "E-mail").conference(1001, "General").conference(2002, "Trading post");
  p.message({.Conference = 1001, .Subject = "Hello"});
  p.raw_file("TOREADER.EXT", "ALIAS John Smith\r\nAREA 1001 aOwQH\r\nAREA 2002 OwE\r\n");
  return p;
}

TEST(AreaChangesRestart, ComeBackAfterACloseOrAKillAndAreSentOnce) {
  for (bool killed : {false, true}) {
    SCOPED_TRACE(killed ? "killed packing the reply set" : "closed and started again");
    TempDir home;
    auto file = [&](const std::string& name) { return home.file(name); };
    // For a reply set the script finishes the archive and then kills the program, which so never
    // learns that packing succeeded. Other archives are packed normally.
    Write_script(file("bin/pack"),
                 "case \"$1\" in *.rpl) zip -jq \"$1\" ./*; kill -9 \"$VICTIM\"; exit;; esac\nexec zip -jq \"$1\" ./*\n");
    Prepare_home(home.path(), [&] {
      if (killed) Config.ArchiverCommands[1] = file("bin/pack");
    });
    ASSERT_TRUE(Archive_packet(Dove_packet(), file("PACKET/DOVE.000")));
    const char* keys = "<Enter><Tab>areas<Enter><Down><Ins><Esc><A-x><Esc>";
    if (killed) {
      // SIGKILL would end the test process too, so this round runs in a child. The check on Killed
      // makes sure the script really struck.
      ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) { run.keys().type(keys); });
      ASSERT_TRUE(end.Killed);
    } else {
      HeadlessRun run(home.path());
      run.keys().type(keys);
      ASSERT_EQ(run.start(), 0);
      // An area change alone is enough to make a reply set; no message file is in it.
      EXPECT_EQ(Command_output("unzip -Z1 " + Shell_quote(file("REPLY/DOVE.rpl"))), "DOVE.id\nareas.chg\n");
    }

    // This time nothing points the archiver at the killing script, so the second run can pack its
    // reply packet.
    Prepare_home(home.path(), [] {});
    HeadlessRun run(home.path());
    if (killed) run.keys().type("<Enter>");  // the notice of replies left behind
    run.keys().type("<Enter>");
    if (killed) run.keys().type("1");
    // The first Alt-R sends the change. The packet is then left and opened again, and the second
    // Alt-R must find nothing to send.
    run.keys().type("<A-r><A-x><Enter><A-r>");
    run.keys().snap("second");
    run.keys().type("<Enter><A-x><Esc>");
    ASSERT_EQ(run.start(), 0);
    // The whole member is compared, so a line for the untouched area 1001 would fail too.
    EXPECT_EQ(Command_output("unzip -p " + Shell_quote(file("upload/DOVE.rep")) + " TODOOR.EXT"), "AREA 2002 a\r\n");
    // Sent once: the packet opened again has nothing more to send.
    EXPECT_NE(Screen_text(run.snapshot("second")).find("No replies written, can't create reply packet."),
              std::string::npos);
    EXPECT_TRUE(fs::is_empty(file("REPWORK")));
  }
}

}  // namespace
