// Replies through every step at which the program can be killed. A stand-in
// archiver or editor kills the program (run in a child process) at that
// step; the user starts again, takes the recommended answer to the recovery
// question, closes the packet, opens it again and builds the reply packet.
// That packet must hold every reply the user had stored, byte for byte.
#include <gtest/gtest.h>

#include <ctime>
#include <filesystem>
#include <string>

#include "host/process.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/reply_messages.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace fs = std::filesystem;

namespace {

PacketBuilder Mybbs_packet() {
  PacketBuilder p;
  p.bbs("My Own BBS", "MYBBS").user("JOHN SMITH");
  p.conference(0, "Main Board");
  p.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Welcome", .Text = "Hello John"});
  p.message({.From = "SYSOP", .To = "ALL", .Subject = "News", .Text = "Line one\xE3Line two"});
  return p;
}

// A home whose user has written two replies and closed the packet, so they
// lie in the BBS's reply set.
struct Home {
  TempDir home;

  std::string file(const std::string& name) const { return home.file(name); }

  // Default settings with the stand-ins of the kill run, or the real programs.
  void Settings(const std::string& unpack, const std::string& pack, const std::string& editor) {
    Prepare_home(home.path(), [&] {
      if (!unpack.empty()) Config.ArchiverCommands[0] = unpack;
      if (!pack.empty()) Config.ArchiverCommands[1] = pack;
      Config.EditorCommand = editor;
    });
  }

  void Two_saved_replies() {
    Write_script(file("bin/edit"), "printf 'My answer\\r\\nsecond line\\n' >> \"$1\"\n");
    Settings("", "", file("bin/edit"));
    ASSERT_TRUE(Archive_packet(Mybbs_packet(), file("PACKET/MYBBS.000")));
    HeadlessRun run(home.path());
    run.keys().type("<Enter>r<Enter><Enter>r<Enter><A-x><Esc>");
    ASSERT_EQ(run.start(), 0);
    ASSERT_TRUE(fs::exists(file("REPLY/MYBBS.rpl")));
    ASSERT_EQ(Output_of({"unzip", "-Z1", file("REPLY/MYBBS.rpl")}), "0.hdr\n0.txt\n1.hdr\n1.txt\nMYBBS.id\n");
  }

  // What the user has stored now: the reply set's files.
  void Snapshot_reply_set(const std::string& into) const {
    Output_of({"unzip", "-qq", "-o", file("REPLY/MYBBS.rpl"), "-d", into});
  }
};

}  // namespace

TEST(ReplyKill, EveryStoredReplyComesBackAfterAKill) {
  // The stand-in editor keeps what the user had stored when it kills.
  const std::string copy_store = "cp \"$(dirname \"$1\")\"/*.* \"$(dirname \"$1\")/../stored/\"\n";
  const struct {
    const char* name;
    const char* keys;      // from the packet list to the kill
    bool stranded;         // the program asks about replies left behind
    std::string unpack, pack, editor;
  } cases[] = {
      {"unpacking the reply set at open", "<Enter>", false,
       // one reply of the set is out when the program dies
       "case \"$1\" in *.rpl) unzip -ojqq \"$1\" 0.hdr 0.txt -d \"$2\"; kill -9 \"$VICTIM\"; exit;; esac\n"
       "exec unzip -ojqq \"$1\" -d \"$2\"\n",
       "", ""},
      {"packing the reply packet", "<Enter><A-r>", true, "",
       "case \"$1\" in *.rep) zip -jq \"$1\" ./*; kill -9 \"$VICTIM\"; exit;; esac\nexec zip -jq \"$1\" ./*\n", ""},
      {"packing the reply set at close", "<Enter><A-x>", true, "",
       "case \"$1\" in *.rpl) zip -jq \"$1\" ./*; kill -9 \"$VICTIM\"; exit;; esac\nexec zip -jq \"$1\" ./*\n", ""},
      {"editing a new reply", "<Enter>r<Enter>", true, "", "",
       "printf 'Killed answer\\r\\n' >> \"$1\"\n" + copy_store + "kill -9 \"$VICTIM\"\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Home h;
    h.Two_saved_replies();
    auto file = [&](const std::string& name) { return h.file(name); };
    const std::string snap = file("stored");
    fs::create_directories(snap);
    h.Snapshot_reply_set(snap);
    Write_script(file("bin/unpack"), c.unpack);
    Write_script(file("bin/pack"), c.pack);
    Write_script(file("bin/kedit"), c.editor);
    h.Settings(c.unpack.empty() ? "" : file("bin/unpack"), c.pack.empty() ? "" : file("bin/pack"),
             c.editor.empty() ? file("bin/edit") : file("bin/kedit"));
    ChildEnd end = Run_in_child(h.home.path(), [&](HeadlessRun& run) { run.keys().type(c.keys); });
    ASSERT_TRUE(end.Killed);

    h.Settings("", "", file("bin/edit"));
    HeadlessRun run(h.home.path());
    run.keys().snap("start");
    if (c.stranded) run.keys().type("<Enter>");  // the crash notice
    run.keys().type("<Enter>");
    run.keys().snap("open");
    if (c.stranded) run.keys().type("1");
    run.keys().type("<A-x><Enter><A-r><A-x>");
    run.keys().snap("list");
    run.keys().type("<Esc>");
    EXPECT_EQ(run.start(), 0);
    EXPECT_EQ(Screen_text(run.snapshot("start")).find("* Reply packet already open *") != std::string::npos,
              c.stranded);
    if (c.stranded) {
      EXPECT_NE(Screen_text(run.snapshot("open")).find("Recommended: Alternative 1"), std::string::npos);
    }
    EXPECT_NE(Screen_text(run.snapshot("list")).find("- Select mail packet -"), std::string::npos);
    Expect_same_replies(file("upload/MYBBS.rep"), "MYBBS", snap);
    EXPECT_TRUE(fs::is_empty(file("REPWORK")));
  }
}

// The editor gets the text in the user's charset; a text left so by a kill
// comes back into the reply packet as CP437, as a finished one would.
TEST(ReplyKill, ATextLeftInTheEditorsCharsetComesBackAsCp437) {
  const struct {
    const char* name;
    bool stored_before;  // a reply already stored, edited from the reply list
    const char* keys;
  } cases[] = {
      {"writing a reply", false, "<Enter>r<Enter>"},
      {"editing a stored reply", true, "<Enter><Tab>o<Enter>e"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir home;
    Write_script(home.file("bin/kedit"), "printf 'S\\303\\266ren\\r\\n' >> \"$1\"\n"  // "Sören" typed in UTF-8
                                         "kill -9 \"$VICTIM\"\n");
    Write_script(home.file("bin/edit"), "true\n");
    auto editor = [&](const char* name) { Prepare_home(home.path(), [&] { Config.EditorCommand = home.file(name); }); };
    editor("bin/edit");
    PacketBuilder packet;
    packet.bbs("My Own BBS", "MYBBS").user("JOHN SMITH").conference(0, "Main Board");
    packet.message({.From = "SYSOP", .To = "JOHN SMITH", .Subject = "Hi", .Text = "Gr\x81\xE1" "e"});
    ASSERT_TRUE(Archive_packet(packet, home.file("PACKET/MYBBS.000")));
    ::setenv("LC_ALL", "C.UTF-8", 1);
    if (c.stored_before) {
      HeadlessRun run(home.path());
      run.keys().type("<Enter>r<Enter>n<A-x><Esc>");  // kept, though the editor changed nothing
      EXPECT_EQ(run.start(), 0);
    }

    editor("bin/kedit");
    ChildEnd end = Run_in_child(home.path(), [&](HeadlessRun& run) { run.keys().type(c.keys); });
    ASSERT_TRUE(end.Killed);
    editor("bin/edit");
    HeadlessRun run(home.path());
    run.keys().type("<Enter><Enter>1<A-r><A-x><Esc>");
    EXPECT_EQ(run.start(), 0);
    ::unsetenv("LC_ALL");

    std::vector<PacketMessage> got =
        Messages_of(Output_of({"unzip", "-p", home.file("upload/MYBBS.rep"), "MYBBS.msg"}));
    ASSERT_EQ(got.size(), 1u);
    EXPECT_EQ(got[0].Blocks.substr(0, 9), "S> Gr\x81\xE1" "e\xE3");
    EXPECT_NE(got[0].Blocks.find("\xE3S\x94ren\xE3"), std::string::npos) << got[0].Blocks;
    EXPECT_EQ(got[0].Blocks.find('\xC3'), std::string::npos) << got[0].Blocks;  // no UTF-8 left
  }
}

// Killed at every system call from the end of packing the reply packet
// until its replies are let go, and once more when the run just ends after
// "Reply pack created." (a closed terminal window): a packet whole in the
// upload directory has sent its replies, and they come back neither as
// stranded replies nor from the reply set; without one they all come back.
// Either way the BBS gets each reply once.
TEST(ReplyKill, ARepliesPacketWholeInTheUploadDirectoryHasSentThem) {
  Home h;
  h.Two_saved_replies();
  auto file = [&](const std::string& name) { return h.file(name); };
  const std::string stored = file("stored");
  fs::create_directories(stored);
  h.Snapshot_reply_set(stored);
  // The home as it is before Alt-R, kept beside it and laid anew for each kill.
  TempDir flags;
  const std::string packed = flags.file("packed");
  Write_script(file("bin/pack"), "zip -jq \"$1\" ./*\ncase \"$1\" in *.rep) : > " + Shell_quote(packed) + ";; esac\n");
  h.Settings("", file("bin/pack"), file("bin/edit"));
  const std::string kept = flags.file("home");
  fs::copy(h.home.path(), kept, fs::copy_options::recursive);

  int sent = 0, kept_back = 0;
  for (int kill_at = 1;; ++kill_at) {
    SCOPED_TRACE(kill_at);
    fs::remove_all(h.home.path());
    fs::copy(kept, h.home.path(), fs::copy_options::recursive);
    fs::remove(packed);
    ChildEnd end = Run_in_child_killed_at(
        h.home.path(), [&](HeadlessRun& run) { run.keys().type("<Enter><A-r>"); }, packed, kill_at);
    ASSERT_TRUE(fs::exists(packed));
    const bool whole = fs::exists(file("upload/MYBBS.rep"));
    h.Settings("", "", file("bin/edit"));
    HeadlessRun run(h.home.path());
    run.keys().snap("start");
    if (whole) {
      run.keys().type("<Enter>");
      run.keys().snap("open");
      run.keys().type("<A-r>");
      run.keys().snap("rep");
      run.keys().type("<Enter><A-x><Esc>");
    } else {
      bool stranded = false;
      for (const auto& entry : fs::directory_iterator(file("REPWORK")))
        stranded = stranded || entry.path().filename().string().front() != '.';
      if (stranded) run.keys().type("<Enter><Enter>1");  // the crash notice, the recommended answer
      else run.keys().type("<Enter>");
      run.keys().type("<A-r><A-x><Esc>");
    }
    EXPECT_EQ(run.start(), 0);
    if (whole) {
      ++sent;
      EXPECT_EQ(Screen_text(run.snapshot("start")).find("* Reply packet already open *"), std::string::npos);
      EXPECT_EQ(Screen_text(run.snapshot("open")).find("already open."), std::string::npos);
      EXPECT_NE(Screen_text(run.snapshot("rep")).find("No replies written, can't create reply packet."),
                std::string::npos);
      EXPECT_FALSE(fs::exists(file("REPLY/MYBBS.rpl")));
      EXPECT_TRUE(fs::exists(file("REPLY/backup/MYBBS.rpl")));
    } else {
      ++kept_back;
    }
    Expect_same_replies(file("upload/MYBBS.rep"), "MYBBS", stored);
    EXPECT_TRUE(fs::is_empty(file("REPWORK")));
    if (!end.Killed) break;  // the run got past Alt-R and ended by itself
    ASSERT_LT(kill_at, 2000);
  }
  EXPECT_GT(sent, 1);
  EXPECT_GT(kept_back, 1);
}

// A kill at every step of writing a reply, from the Enter that accepts the
// dialog to the reply stored after the editor: the next start finds the
// reply whole, under the header the editor run writes, or finds nothing and
// says nothing; either way no notice of replies left behind stays.
TEST(ReplyKill, AKillAtAnyStepOfWritingAReplyLeavesAWholeReplyOrNone) {
  std::time_t (*clock_before)() = Reply_clock;
  Reply_clock = [] { return std::time_t{920815500}; };  // the same header in every run
  TempDir source;
  ASSERT_TRUE(Archive_packet(Mybbs_packet(), source.file("MYBBS.000")));
  auto prepare = [&](Home& h) {
    Write_script(h.file("bin/edit"), "printf 'My answer\\r\\n' >> \"$1\"\n");
    h.Settings("", "", h.file("bin/edit"));
    Write_file(h.file("paste.txt"), "Pasted line\n");
    fs::copy_file(source.file("MYBBS.000"), h.file("PACKET/MYBBS.000"));
  };
  // Steps are counted from the Enter that accepts the dialog.
  auto reply = [](HeadlessRun& run, const std::string& go) {
    run.keys().type("<Enter>r<Down><Down><Down><Down><Enter>paste.txt<Enter><Home>");
    run.keys().call([go] { Write_file(go, ""); });
    run.keys().type("<Enter>");
  };
  Home whole_run;
  prepare(whole_run);
  ASSERT_EQ(Run_in_child(whole_run.home.path(), [&](HeadlessRun& run) { reply(run, whole_run.file("go")); }).ExitCode,
            100);  // the script ran out in the reader
  const std::string written = Read_file(whole_run.file("REPWORK/0.hdr"));
  ASSERT_EQ(written.size(), 130u);

  int whole_ones = 0, step = 1;
  for (;; ++step) {
    SCOPED_TRACE("killed at step " + std::to_string(step));
    Home h;
    prepare(h);
    const ChildEnd end = Run_in_child_killed_at(
        h.home.path(), [&](HeadlessRun& run) { reply(run, h.file("go")); }, h.file("go"), step);
    const std::string stored = h.file("stored");
    fs::create_directories(stored);
    const bool whole = fs::exists(h.file("REPWORK/0.txt")) && fs::exists(h.file("REPWORK/0.hdr"));
    if (whole) fs::copy(h.file("REPWORK"), stored);
    whole_ones += whole;

    HeadlessRun run(h.home.path());
    run.keys().snap("start");
    run.keys().type(whole ? "<Enter><Enter>1<A-r><A-x>" : "<Enter><A-x>");
    run.keys().snap("list");
    run.keys().type("<Esc>");
    EXPECT_EQ(run.start(), 0);
    const std::string start = Screen_text(run.snapshot("start"));
    EXPECT_EQ(start.find("* Reply packet already open *") != std::string::npos, whole) << start;
    if (whole) {
      EXPECT_NE(start.find("Open a MYBBS mailpacket (MYBBS.*)"), std::string::npos) << start;
      Expect_same_replies(h.file("upload/MYBBS.rep"), "MYBBS", stored);
      std::vector<PacketMessage> got = Messages_of(Output_of({"unzip", "-p", h.file("upload/MYBBS.rep"), "MYBBS.msg"}));
      ASSERT_EQ(got.size(), 1u);
      EXPECT_EQ(got[0].Blocks.substr(0, 26), "S> Hello John\xE3Pasted line\xE3") << got[0].Blocks;
      EXPECT_EQ(got[0].Header.substr(0, 116), written.substr(0, 116));
      EXPECT_EQ(got[0].Header.substr(122), written.substr(122, 6));
    } else {
      EXPECT_FALSE(fs::exists(h.file("upload/MYBBS.rep")));
    }
    EXPECT_EQ(Screen_text(run.snapshot("list")).find("* Reply packet already open *"), std::string::npos);
    // Hidden names are the program's own, never replies.
    for (const auto& e : fs::directory_iterator(h.file("REPWORK")))
      if (e.path().filename().string()[0] != '.') ADD_FAILURE() << e.path();
    if (!end.Killed) break;  // the reply was written to its end
    ASSERT_LT(step, 500);
  }
  // Killed before the reply was whole, and after.
  EXPECT_GT(whole_ones, 1);
  EXPECT_GT(step - whole_ones, 1);
  Reply_clock = clock_before;
}

// The program's own packer killed at any step from the moment the message
// file is ready: the replies are sent whole in the upload directory, or kept
// and sent by the next Alt-R, never lost.
TEST(ReplyKill, AKillWhileTheBuiltInPackerPacksLosesNoReply) {
  Home h;
  h.Two_saved_replies();
  auto file = [&](const std::string& name) { return h.file(name); };
  const std::string stored = file("stored");
  fs::create_directories(stored);
  h.Snapshot_reply_set(stored);
  h.Settings("internal", "internal", file("bin/edit"));
  TempDir flags;
  const std::string kept = flags.file("home");
  fs::copy(h.home.path(), kept, fs::copy_options::recursive);
  const std::string ready = file("REPWORK/.packing/MYBBS.msg");

  int killed = 0;
  for (int kill_at = 1;; ++kill_at) {
    SCOPED_TRACE(kill_at);
    fs::remove_all(h.home.path());
    fs::copy(kept, h.home.path(), fs::copy_options::recursive);
    ChildEnd end = Run_in_child_killed_at(
        h.home.path(), [&](HeadlessRun& run) { run.keys().type("<Enter><A-r>"); }, ready, kill_at);
    HeadlessRun run(h.home.path());
    if (fs::exists(file("upload/MYBBS.rep"))) {
      run.keys().type("<Esc>");
    } else {
      bool stranded = false;
      for (const auto& entry : fs::directory_iterator(file("REPWORK")))
        stranded = stranded || entry.path().filename().string().front() != '.';
      if (stranded) run.keys().type("<Enter><Enter>1");  // the crash notice, the recommended answer
      else run.keys().type("<Enter>");
      run.keys().type("<A-r><A-x><Esc>");
    }
    EXPECT_EQ(run.start(), 0);
    Expect_same_replies(file("upload/MYBBS.rep"), "MYBBS", stored);
    EXPECT_TRUE(fs::is_empty(file("REPWORK")));
    if (!end.Killed) break;  // the run got past Alt-R and ended by itself
    ++killed;
    ASSERT_LT(kill_at, 2000);
  }
  EXPECT_GT(killed, 2);
}
