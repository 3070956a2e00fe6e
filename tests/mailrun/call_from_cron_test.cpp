// zantrel --call as cron runs it: a line per BBS on standard output, errors
// on standard error, exit status 0 only when every BBS was reached, the new
// packets taken into the packet store as the download check takes them.
#include <gtest/gtest.h>

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <filesystem>
#include <string>
#include <vector>

#include "mailrun/connections.h"
#include "support/bbs_server.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

// Returns the archive's bytes rather than a path, since the archive sits in a directory local to
// this function. The tests hand the bytes to the BBS and take the expected size and contents of
// the stored packet from them.
std::string Packet_bytes() {
  PacketBuilder packet;
  packet.bbs("My Test BBS", "MYBBS").user("SOME USER");
  packet.conference(0, "Main Board");
  packet.message({.From = "SYSOP", .To = "SOME USER", .Subject = "Fresh news", .Text = "Hello from the BBS"});
  TempDir work;
  // EXPECT and not ASSERT: an ASSERT leaves with a bare return, which does not compile in a
  // function that returns a string.
  EXPECT_TRUE(Archive_packet(packet, work.file("MYBBS.QWK")));
  return Read_file(work.file("MYBBS.QWK"));
}

// The order matters in each test that starts a server: first the fields of bbs, then the
// Bbs_server built from them, then Connections(), because the URL to write comes from the running
// server.
struct CallFromCron : ::testing::Test {
  TempDir home;
  Bbs_server_options bbs;
  void SetUp() override {
    Prepare_home(home.path());
    bbs.dir = home.file("bbs");
  }
  // A failed ASSERT returns from this helper only; the test that called it goes on.
  void Connections(const std::vector<Connection>& list) {
    std::string error;
    ASSERT_TRUE(Write_connections(home.file("connections.ini"), list, error)) << error;
  }
};

// The process must still exist when this is called, as its /proc directory goes away with it.
// cmdline and environ hold NUL bytes between their entries, which std::string::find searches past.
std::string Proc_file(pid_t pid, const char* name) {
  return Read_file("/proc/" + std::to_string(pid) + "/" + name);
}

}  // namespace

TEST_F(CallFromCron, FetchesStoresAndOpensThePacket) {
  std::string packet = Packet_bytes();
  Put_mail_on_bbs(bbs, packet);
  // The word is five bytes long, which is the "5 bytes" in the expected line below.
  Write_file(home.file("upload/MYBBS.REP"), "reply");
  Bbs_server server(bbs);
  Connections({{"MYBBS", server.url(), bbs.user, bbs.password}});

  Call_run run = Run_call(home.path());

  EXPECT_EQ(run.exit_code, 0) << run.err;
  // The archive's size is taken from the packet itself, while the "1 message" is the single one
  // that Packet_bytes() adds.
  EXPECT_EQ(run.out, "MYBBS: Sent MYBBS.REP (5 bytes); Received MYBBS.qwk (" + std::to_string(packet.size()) +
                         " bytes, 1 message)\n");
  EXPECT_EQ(run.err, "");
  // In the packet store, as the download check leaves it, and out of the download directory.
  EXPECT_TRUE(Read_file(home.file("PACKET/MYBBS.000")) == packet);
  EXPECT_TRUE(fs::is_empty(home.file("download")));
  // The reply arrives with its extension in lower case, though the upload directory had it as
  // MYBBS.REP.
  EXPECT_EQ(Read_file(bbs.dir + "/root/MYBBS.rep"), "reply");

  // A normal run over the same home shows that the stored packet can be opened. The keys are
  // queued before start(), and the snapshot falls between the Enter and the keys that leave.
  HeadlessRun reader(home.path());
  reader.keys().type("<Enter>");
  reader.keys().snap("reader");
  reader.keys().type("<A-x><Esc>");
  reader.start();
  EXPECT_EQ(Screen_row(reader.snapshot("reader"), 4), " Subject: Fresh news");
}

TEST_F(CallFromCron, ExitsOneWhenABbsWasNotReached) {
  Bbs_server server(bbs);
  // Both entries name the same server, so OTHER fails at the login and not at the connection. Its
  // failure is told twice, on standard output and with the program's name on standard error.
  Connections({{"MYBBS", server.url(), bbs.user, bbs.password}, {"OTHER", server.url(), bbs.user, "wrong"}});
  Call_run run = Run_call(home.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "MYBBS: No new mail\nOTHER: Login incorrect for SomeUser on 127.0.0.1\n");
  EXPECT_EQ(run.err, "zantrel: OTHER: Login incorrect for SomeUser on 127.0.0.1\n");
  // Only the one asked for.
  run = Run_call(home.path(), {"--call", "MYBBS"});
  // No mail was put on the BBS, yet the status is 0: an empty mailbox counts as reached.
  EXPECT_EQ(run.exit_code, 0);
  EXPECT_EQ(run.out, "MYBBS: No new mail\n");
  run = Run_call(home.path(), {"--call", "NOSUCH"});
  EXPECT_EQ(run.exit_code, 1);
  // An unknown id gets no line on standard output, because there is no BBS to report on.
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zantrel: no BBS NOSUCH in " + home.file("connections.ini") + "\n");
}

TEST_F(CallFromCron, AsksNothing) {
  bbs.tls = true;
  Write_file(home.file("upload/MYBBS.REP"), "reply");
  Bbs_server server(bbs);
  Connections({{"MYBBS", server.url(), bbs.user, bbs.password}, {"NOPASS", server.url(), bbs.user, ""}});
  Call_run run = Run_call(home.path());
  EXPECT_EQ(run.exit_code, 1);
  // rfind with position 0 tests for a prefix. The fingerprint after "SHA256:" is not known here,
  // so the text before it and the text after it are checked apart.
  ASSERT_EQ(run.out.rfind("MYBBS: The certificate of 127.0.0.1 does not verify (SHA256:", 0), 0u) << run.out;
  EXPECT_NE(run.out.find("): not trusted\nNOPASS: No password for SomeUser on 127.0.0.1: give it in "
                         "connections.ini or netrc\n"),
            std::string::npos)
      << run.out;
  // Refusing the certificate must not record it either, or a later call would find it already
  // known.
  EXPECT_FALSE(fs::exists(home.file("known_bbs")));
  EXPECT_TRUE(fs::exists(home.file("upload/MYBBS.REP")));
  // Nothing went to a server that showed no trusted certificate.
  EXPECT_EQ(Read_file(bbs.dir + "/server.log").find("USER"), std::string::npos);
}

TEST_F(CallFromCron, RefusesPasswordsOthersMayRead) {
  Connections({{"MYBBS", "ftp://127.0.0.1/", "u", "secret"}});
  // Write_connections leaves the file at 0600, so the group's read bit has to be added afterwards.
  // No server is started, as the refusal comes before any call.
  ASSERT_EQ(::chmod(home.file("connections.ini").c_str(), 0640), 0);
  Call_run run = Run_call(home.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.out, "");
  EXPECT_EQ(run.err, "zantrel: connections.ini holds passwords but others may read it (0640): chmod 600 connections.ini\n");
}

TEST_F(CallFromCron, ThePasswordIsNeverInArgumentsOrOutput) {
  // Holding the BBS at packing keeps the child alive in the middle of its call, so that its /proc
  // files can be read. Both passwords end in "Pw", so one search covers the right and the wrong
  // one.
  bbs.hold_packing = true;
  bbs.password = "s3cr3t-Pw";
  Put_mail_on_bbs(bbs, Packet_bytes());
  Bbs_server server(bbs);
  Connections({{"MYBBS", server.url(), bbs.user, bbs.password}, {"WRONG", server.url(), bbs.user, "wr0ng-Pw"}});
  Call_child child(home.path(), {"--call"});
  server.wait_for_packing();
  // Mid-call, while the BBS packs.
  std::string arguments = Proc_file(child.pid(), "cmdline");
  // Finding --call proves that the command line was really read; an empty string would pass the
  // next check as well.
  EXPECT_NE(arguments.find("--call"), std::string::npos);
  EXPECT_EQ(arguments.find("Pw"), std::string::npos);
  EXPECT_EQ(Proc_file(child.pid(), "environ").find("Pw"), std::string::npos);
  // This file lets the packing go on, so it has to be written before finish() waits for the child.
  Write_file(bbs.dir + "/release", "");
  Call_run run = child.finish();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("MYBBS: Received MYBBS.qwk"), std::string::npos) << run.out;
  EXPECT_NE(run.out.find("WRONG: Login incorrect"), std::string::npos) << run.out;
  EXPECT_EQ((run.out + run.err).find("Pw"), std::string::npos);
}

TEST_F(CallFromCron, NeedsTheSettingsOfAFirstStart) {
  TempDir empty;
  Call_run run = Run_call(empty.path());
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_EQ(run.err, "zantrel: no zantrel.cnf in " + empty.path() + ": start zantrel once to set it up\n");
  // A run from cron must not set up a home by itself, so the refused call leaves no settings file.
  EXPECT_FALSE(fs::exists(empty.file("zantrel.cnf")));
}

// Stopped while the BBS packs: the call ends as Esc ends it, nothing left behind.
TEST_F(CallFromCron, SigtermCancelsTheCallCleanly) {
  bbs.hold_packing = true;
  Put_mail_on_bbs(bbs, Packet_bytes());
  Write_file(home.file("upload/MYBBS.REP"), "reply");
  Bbs_server server(bbs);
  Connections({{"MYBBS", server.url(), bbs.user, bbs.password}});
  Call_child child(home.path(), {"--call"});
  // Waiting for the packing puts the signal after the upload of the reply and before the packet
  // arrives, hence "Sent" and "Cancelled" in one line.
  server.wait_for_packing();
  ASSERT_EQ(::kill(child.pid(), SIGTERM), 0);
  Call_run run = child.finish();
  EXPECT_EQ(run.exit_code, 1);
  EXPECT_NE(run.out.find("MYBBS: Sent MYBBS.REP (5 bytes); Cancelled\n"), std::string::npos) << run.out;
  EXPECT_TRUE(fs::is_empty(home.file("download")));
  // Directories may stand in the packet store; only a regular file would be a packet left behind.
  EXPECT_TRUE(fs::is_empty(home.file("PACKET")) ||
              std::none_of(fs::directory_iterator(home.file("PACKET")), fs::directory_iterator(),
                           [](const fs::directory_entry& e) { return e.is_regular_file(); }));
}
