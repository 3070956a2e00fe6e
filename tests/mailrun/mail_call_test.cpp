// A whole call of a BBS's real FTP or HTTP(S) server on 127.0.0.1: the
// reply packet sent and kept, the packet fetched into the download directory
// under a packet's name, and each answer of the BBS as the line the user reads.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <string>
#include <vector>

#include "host/dos_files.h"
#include "mailrun/connections.h"
#include "mailrun/mail_call.h"
#include "state/config_record.h"
#include "support/bbs_server.h"
#include "support/home_setup.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

namespace {

struct Scripted_questions : Call_questions {
  bool trust = false;
  std::string password;  // "" answers no
  bool cancel_while_waiting = false;
  bool cancel = false;
  std::vector<Call_progress> shown;
  std::vector<std::string> trust_asked;  // host + " " + fingerprint
  int password_asked = 0;

  void Show_progress(const Call_progress& progress) override {
    shown.push_back(progress);
    if (cancel_while_waiting && progress.phase == Call_phase::Waiting_for_packet) cancel = true;
  }
  bool Cancelled() override { return cancel; }
  bool Trust_certificate(const std::string& host, const std::string& fingerprint) override {
    trust_asked.push_back(host + " " + fingerprint);
    return trust;
  }
  bool Ask_password(const std::string&, const std::string&, std::string& answer) override {
    ++password_asked;
    answer = password;
    return !password.empty();
  }
};

// A packet of `count` messages from MYBBS, zipped.
std::string Packet_bytes(int count) {
  PacketBuilder packet;
  packet.bbs("My Test BBS", "MYBBS").user("SOME USER");
  packet.conference(0, "Main Board");
  for (int i = 0; i < count; ++i)
    packet.message({.From = "SYSOP", .To = "SOME USER", .Subject = "News " + std::to_string(i), .Text = "Hello"});
  TempDir work;
  EXPECT_TRUE(Archive_packet(packet, work.file("MYBBS.QWK")));
  return Read_file(work.file("MYBBS.QWK"));
}

std::vector<std::string> Names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class MailCall : public ::testing::Test {
 protected:
  void SetUp() override {
    Prepare_home(home.path());
    bbs.dir = home.file("bbs");
  }
  Connection connection(const Bbs_server& server) const { return {bbs.id, server.url(), bbs.user, bbs.password}; }
  std::string download(const std::string& name) const { return home.file("download/" + name); }

  TempDir home;
  Bbs_server_options bbs;
  Scripted_questions questions;
};

}  // namespace

TEST_F(MailCall, SendsTheReplyThenFetchesThePacket) {
  for (bool http : {false, true}) {
    SCOPED_TRACE(http ? "http" : "ftp");
    TempDir fresh;
    Prepare_home(fresh.path());
    bbs.http = http;
    bbs.dir = fresh.file("bbs");
    std::string packet = Packet_bytes(3);
    Put_mail_on_bbs(bbs, packet);
    Write_file(fresh.file("upload/mybbs.REP"), "reply bytes");
    Bbs_server server(bbs);

    std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].reached);
    EXPECT_EQ(outcomes[0].line, "MYBBS: Sent mybbs.REP (11 bytes); Received MYBBS.qwk (" +
                                    std::to_string(packet.size()) + " bytes, 3 messages)");
    EXPECT_EQ(outcomes[0].fetched, std::vector<std::string>{"MYBBS.qwk"});
    EXPECT_EQ(Read_file(fresh.file("download/MYBBS.qwk")), packet);
    EXPECT_EQ(Read_file(bbs.dir + "/root/MYBBS.rep"), "reply bytes");
    // Kept, never deleted: the BBS says nothing of how it imported it.
    EXPECT_EQ(Names_in(fresh.file("upload")), std::vector<std::string>{"sent"});
    std::vector<std::string> sent = Names_in(fresh.file("upload/sent"));
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_TRUE(sent[0].rfind("MYBBS-", 0) == 0 && sent[0].size() == std::string("MYBBS-20261226-051500.rep").size())
        << sent[0];
    EXPECT_EQ(Read_file(fresh.file("upload/sent/" + sent[0])), "reply bytes");
    // The BBS lets go of a packet it delivered whole.
    EXPECT_FALSE(fs::exists(bbs.dir + "/root/MYBBS.qwk"));
  }
}

TEST_F(MailCall, SaysNoNewMail) {
  for (bool http : {false, true}) {
    bbs.http = http;
    Bbs_server server(bbs);
    std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].line, "MYBBS: No new mail");
    EXPECT_TRUE(outcomes[0].reached);
    EXPECT_TRUE(Names_in(home.file("download")).empty());
  }
}
