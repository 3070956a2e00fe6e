// A whole call of a BBS's real FTP or HTTP(S) server on 127.0.0.1: the
// reply packet sent and kept, the packet fetched into the download directory
// under a packet's name, and each answer of the BBS as the line the user reads.
#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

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

// Plays both ends of a mail call: a test lays out files in a temporary home, starts a Bbs_server
// from a set of options, and hands its URL to Call_bbses. Scripted_questions stands in for the
// user, giving answers fixed beforehand and recording what was asked, so a test can check the
// questions as well as the result. The options must be complete before the server is built from
// them, and a Connection can be made only once the server runs, because it takes its URL from
// there. The checks then compare the outcome's line and flag with the files left at home and on
// the BBS.
struct Scripted_questions : Call_questions {
  bool trust = false;
  std::string password;  // "" answers no
  bool cancel_while_waiting = false;
  bool cancel = false;
  std::vector<Call_progress> shown;
  std::vector<std::string> trust_asked;  // host + " " + fingerprint
  int password_asked = 0;

  // Setting the flag here does not stop anything by itself: the call has to ask Cancelled()
  // afterwards. Each report is kept before the flag is decided, so the one that triggered the
  // cancel is in the list too.
  void Show_progress(const Call_progress& progress) override {
    shown.push_back(progress);
    if (cancel_while_waiting && progress.phase == Call_phase::Waiting_for_packet) cancel = true;
    // A call that never says it waits is given up after many reports, so
    // that the test ends and says so.
    if (cancel_while_waiting && shown.size() > 100) cancel = true;
  }
  bool Cancelled() override { return cancel; }
  bool Trust_certificate(const std::string& host, const std::string& fingerprint) override {
    // Recorded before the answer is given, so a refused certificate counts as asked just like a
    // trusted one.
    trust_asked.push_back(host + " " + fingerprint);
    return trust;
  }
  // An empty scripted password plays a user who gives none: the result is false, yet the question
  // is still counted.
  bool Ask_password(const std::string&, const std::string&, std::string& answer) override {
    ++password_asked;
    answer = password;
    return !password.empty();
  }
};

// A packet of `count` messages from MYBBS, zipped; the texts differ so
// that the archive keeps a size.
std::string Packet_bytes(int count) {
  PacketBuilder packet;
  packet.bbs("My Test BBS", "MYBBS").user("SOME USER");
  packet.conference(0, "Main Board");
  // The fixed seed gives the same texts on each run. It is carried on from message to message, not
  // reset, so the texts of one packet differ from each other.
  uint32_t seed = 12345;
  for (int i = 0; i < count; ++i) {
    std::string text;
    for (int k = 0; k < 60; ++k) {
      seed = seed * 1103515245u + 12345u;
      // The letter comes from the upper 16 bits because the low bits of such a generator repeat
      // after a short cycle. The first step turns 12345 into 3554416254; shifted by 16 that is
      // 54236, and 54236 % 26 is 0, giving 'a'. The unsigned product wraps, which is well defined.
      text += static_cast<char>('a' + (seed >> 16) % 26);
    }
    packet.message({.From = "SYSOP", .To = "SOME USER", .Subject = "News " + std::to_string(i), .Text = text});
  }
  TempDir work;
  // EXPECT, not ASSERT: a failing ASSERT returns without a value, which does not compile in a
  // function returning a string.
  EXPECT_TRUE(Archive_packet(packet, work.file("MYBBS.QWK")));
  return Read_file(work.file("MYBBS.QWK"));
}

// A missing directory gives an empty list, so a check for no files holds whether or not the call
// created the directory. Subdirectories are listed by name like files, and sorting is needed
// because the iterator's order is unspecified.
std::vector<std::string> Names_in(const std::string& dir) {
  std::vector<std::string> names;
  if (!fs::is_directory(dir)) return names;
  for (const auto& entry : fs::directory_iterator(dir)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

// GoogleTest builds a new fixture for each test, but not for each round of a loop inside one.
// Tests that run several rounds therefore make a fresh home, or must cope with what the round
// before left in bbs, questions and the directories.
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
    // The name is in mixed case on purpose: the reply must be found for MYBBS, reported as
    // mybbs.REP as it lies on the disk, and arrive at the BBS as MYBBS.rep.
    Write_file(fresh.file("upload/mybbs.REP"), "reply bytes");
    Bbs_server server(bbs);

    std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);

    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_TRUE(outcomes[0].reached);
    EXPECT_EQ(outcomes[0].line, "MYBBS: Sent mybbs.REP (11 bytes); Received MYBBS.qwk (" +
                                    std::to_string(packet.size()) + " bytes, 3 messages)");
    EXPECT_EQ(outcomes[0].fetched, std::vector<std::string>{"MYBBS.qwk"});
    // Compared inside EXPECT_TRUE so that a mismatch does not print two binary archives.
    EXPECT_TRUE(Read_file(fresh.file("download/MYBBS.qwk")) == packet);
    EXPECT_EQ(Read_file(bbs.dir + "/root/MYBBS.rep"), "reply bytes");
    // Kept, never deleted: the BBS says nothing of how it imported it.
    EXPECT_EQ(Names_in(fresh.file("upload")), std::vector<std::string>{"sent"});
    std::vector<std::string> sent = Names_in(fresh.file("upload/sent"));
    ASSERT_EQ(sent.size(), 1u);
    // The digits cannot be known beforehand, so only the prefix and the length are checked. The
    // sample name serves as a measure: 6 + 8 + 1 + 6 + 4 = 25 characters.
    EXPECT_TRUE(sent[0].rfind("MYBBS-", 0) == 0 && sent[0].size() == std::string("MYBBS-20261226-051500.rep").size())
        << sent[0];
    EXPECT_EQ(Read_file(fresh.file("upload/sent/" + sent[0])), "reply bytes");
    // The BBS lets go of a packet it delivered whole.
    EXPECT_FALSE(fs::exists(bbs.dir + "/root/MYBBS.qwk"));
    if (!http) {
      // One login for the whole call: a BBS may take one session of a user at a time.
      std::string log = Read_file(bbs.dir + "/server.log");
      std::size_t sessions = 0;
      for (std::size_t at = log.find("FTP session opened"); at != std::string::npos;
           at = log.find("FTP session opened", at + 1))
        ++sessions;
      EXPECT_EQ(sessions, 1u) << log;
    }
  }
}

TEST_F(MailCall, SaysNoNewMail) {
  for (bool http : {false, true}) {
    bbs.http = http;
    Bbs_server server(bbs);
    std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].line, "MYBBS: No new mail");
    // Having no mail is a completed call: reached tells whether the call went through, not whether
    // a packet came.
    EXPECT_TRUE(outcomes[0].reached);
    EXPECT_TRUE(Names_in(home.file("download")).empty());
  }
}

TEST_F(MailCall, WrongPasswordLeavesTheReplyWaiting) {
  for (bool http : {false, true}) {
    SCOPED_TRACE(http ? "http" : "ftp");
    bbs.http = http;
    // Not a real archive, and it need not be one: it only has to lie on the BBS, so that a fetch
    // despite the failed login would show in the download directory.
    Put_mail_on_bbs(bbs, "PK");
    Write_file(home.file("upload/MYBBS.REP"), "reply");
    Bbs_server server(bbs);
    Connection wrong = connection(server);
    wrong.password = "not it";
    std::vector<Call_outcome> outcomes = Call_bbses({wrong}, "", questions);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].line, "MYBBS: Login incorrect for SomeUser on 127.0.0.1");
    EXPECT_FALSE(outcomes[0].reached);
    EXPECT_EQ(Names_in(home.file("upload")), std::vector<std::string>{"MYBBS.REP"});
    EXPECT_TRUE(Names_in(home.file("download")).empty());
  }
}

// Each answer of the BBS as the user reads it; the reply packet stays
// where it waits unless the BBS took it.
TEST_F(MailCall, SaysWhatTheBbsAnswered) {
  // The rows cover two kinds of refusal over both protocols. A busy BBS ends the call with one
  // message, whereas a refused reply does not: the fetch still follows, and its result is joined
  // on after "; ". In both cases the BBS did answer, so reached stays true.
  struct Case {
    const char* what;
    bool http, busy, reply_waiting_on_bbs;
    const char* line;
  } cases[] = {
      {"451", false, true, false, "MYBBS: MYBBS is busy packing: try again later"},
      {"503", true, true, false, "MYBBS: MYBBS is busy packing: try again later"},
      {"553", false, false, true,
       "MYBBS: An earlier reply packet still waits on MYBBS: try again in a minute; No new mail"},
      {"409", true, false, true,
       "MYBBS: An earlier reply packet still waits on MYBBS: try again in a minute; No new mail"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir fresh;
    Prepare_home(fresh.path());
    // A copy, so that the flags of one row do not carry over into the next.
    Bbs_server_options options = bbs;
    options.dir = fresh.file("bbs");
    options.http = c.http;
    options.busy = c.busy;
    if (c.reply_waiting_on_bbs) {
      // The earlier reply lies on the BBS under the very name the new one would get. The checks
      // below want both unchanged: the old bytes on the BBS and the new packet still in upload.
      Write_file(options.dir + "/root/MYBBS.rep", "earlier");
      Write_file(fresh.file("upload/MYBBS.rep"), "reply");
    }
    Bbs_server server(options);
    std::vector<Call_outcome> outcomes =
        Call_bbses({{"MYBBS", server.url(), options.user, options.password}}, "", questions);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].line, c.line);
    EXPECT_TRUE(outcomes[0].reached);
    if (c.reply_waiting_on_bbs) {
      EXPECT_EQ(Names_in(fresh.file("upload")), std::vector<std::string>{"MYBBS.rep"});
      EXPECT_EQ(Read_file(options.dir + "/root/MYBBS.rep"), "earlier");
    }
  }
}

TEST_F(MailCall, NamesAHostThatCannotBeReached) {
  // A port nobody listens at: a server that has come and gone.
  int port = 0;
  {
    // The inner scope ends the server before the call is made; the port number is all that
    // outlives it.
    Bbs_server gone(bbs);
    port = gone.port();
  }
  // Three different failures in one list: a refused connection, a name that cannot resolve
  // (.invalid is reserved for that) and an unsupported scheme. Each must give its own outcome, in
  // the order of the list, without keeping the next BBS from being tried.
  std::vector<Call_outcome> outcomes =
      Call_bbses({{"MYBBS", "ftp://127.0.0.1:" + std::to_string(port) + "/", "u", "p"},
                  {"OTHER", "ftp://no-such-host.invalid/", "u", "p"},
                  {"BAD", "gopher://h/", "u", "p"}},
                 "", questions);
  ASSERT_EQ(outcomes.size(), 3u);
  EXPECT_EQ(outcomes[0].line, "MYBBS: 127.0.0.1 refused the connection");
  EXPECT_EQ(outcomes[1].line, "OTHER: The host name no-such-host.invalid is not known");
  EXPECT_EQ(outcomes[2].line, "BAD: The URL begins with ftp://, ftpes://, http:// or https://");
  for (const Call_outcome& outcome : outcomes) EXPECT_FALSE(outcome.reached);
}

TEST_F(MailCall, SendsNoPasswordToAServerWithoutTls) {
  Bbs_server server(bbs);
  Connection secure = connection(server);
  // The URL is put together by hand to demand TLS on the port of a server started without it. The
  // call must give up before logging in, so even the USER command may not appear in the server's
  // log.
  secure.url = "ftpes://127.0.0.1:" + std::to_string(server.port()) + "/";
  Call_outcome outcome = Call_bbses({secure}, "", questions).at(0);
  EXPECT_EQ(outcome.line, "MYBBS: 127.0.0.1 offers no TLS: the password is not sent in the clear");
  EXPECT_FALSE(outcome.reached);
  EXPECT_EQ(Read_file(bbs.dir + "/server.log").find("USER"), std::string::npos);
}

TEST_F(MailCall, OnlyTheBbsAskedForIsCalled) {
  Bbs_server server(bbs);
  std::vector<Call_outcome> outcomes =
      Call_bbses({{"OTHER", "ftp://no-such-host.invalid/", "u", "p"}, connection(server)}, "mybbs", questions);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].line, "MYBBS: No new mail");
}

TEST_F(MailCall, ABrokenTransferGoesOnAtTheNextCall) {
  std::string packet = Packet_bytes(400);
  // Guards the test itself: the packet must be well over the 10000 bytes after which the server
  // drops the connection, or nothing would break off.
  ASSERT_GT(packet.size(), 20000u);
  Put_mail_on_bbs(bbs, packet);
  {
    // Only this copy drops the connection; the second server is built from the unchanged options
    // over the same directory and so can deliver the rest.
    Bbs_server_options dropping = bbs;
    dropping.drop_after = 10000;
    Bbs_server server(dropping);
    std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].line, "MYBBS: The connection to 127.0.0.1 broke off at 10000 of " +
                                    std::to_string(packet.size()) + " bytes: the next call goes on from there");
    EXPECT_FALSE(outcomes[0].reached);
    // Nothing under a packet's name until the packet is whole.
    EXPECT_EQ(Names_in(home.file("download")), std::vector<std::string>{"MYBBS.qwk.part"});
    EXPECT_TRUE(Read_file(download("MYBBS.qwk.part")) == packet.substr(0, 10000));
    server.stop();
  }
  Bbs_server server(bbs);
  std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_TRUE(outcomes[0].reached);
  EXPECT_EQ(Names_in(home.file("download")), std::vector<std::string>{"MYBBS.qwk"});
  EXPECT_TRUE(Read_file(download("MYBBS.qwk")) == packet);
  // Only the rest came the second time.
  EXPECT_NE(Read_file(bbs.dir + "/server.log").find("bytes=" + std::to_string(packet.size() - 10000) + " "),
            std::string::npos);
}

TEST_F(MailCall, ABrokenHttpTransferLeavesNothing) {
  std::string packet = Packet_bytes(400);
  bbs.http = true;
  bbs.drop_after = 10000;
  Put_mail_on_bbs(bbs, packet);
  Bbs_server server(bbs);
  std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);
  ASSERT_EQ(outcomes.size(), 1u);
  // Only the start of the line is compared, leaving open the byte count at which the transfer
  // broke. Unlike FTP, no .part file is kept to go on from.
  EXPECT_EQ(outcomes[0].line.rfind("MYBBS: The connection to 127.0.0.1 broke off at ", 0), 0u) << outcomes[0].line;
  EXPECT_TRUE(Names_in(home.file("download")).empty());
}

TEST_F(MailCall, APacketNameTakenIsNeverWrittenOver) {
  std::string packet = Packet_bytes(1);
  Put_mail_on_bbs(bbs, packet);
  // Both files differ in case from the names the call would choose, and still count as taken:
  // MYBBS.QWK blocks MYBBS.qwk, mybbs.qw0 blocks MYBBS.qw0, so the packet lands in MYBBS.qw1.
  Write_file(download("MYBBS.QWK"), "an earlier packet");
  Write_file(download("mybbs.qw0"), "another");
  Bbs_server server(bbs);
  std::vector<Call_outcome> outcomes = Call_bbses({connection(server)}, "", questions);
  ASSERT_EQ(outcomes.size(), 1u);
  EXPECT_EQ(outcomes[0].fetched, std::vector<std::string>{"MYBBS.qw1"});
  EXPECT_EQ(Read_file(download("MYBBS.QWK")), "an earlier packet");
  EXPECT_EQ(Read_file(download("mybbs.qw0")), "another");
  EXPECT_TRUE(Read_file(download("MYBBS.qw1")) == packet);
}

TEST_F(MailCall, EscWhileTheBbsPacksCancelsCleanly) {
  // With a reply packet sent first, the session is already connected when
  // the packing starts: the wait still says so.
  for (bool reply_first : {false, true}) {
    SCOPED_TRACE(reply_first ? "after a reply packet" : "no reply packet");
    TempDir fresh;
    Prepare_home(fresh.path());
    bbs.dir = fresh.file("bbs");
    bbs.hold_packing = true;
    Put_mail_on_bbs(bbs, Packet_bytes(1));
    if (reply_first) Write_file(fresh.file("upload/MYBBS.REP"), "reply");
    Bbs_server server(bbs);
    // Made anew in each round: once set, cancel stays true, and a shared object would cancel the
    // second round before it began.
    Scripted_questions asked;
    asked.cancel_while_waiting = true;
    std::vector<Call_outcome> outcomes =
        Call_bbses({connection(server), {"OTHER", "ftp://no-such-host.invalid/", "u", "p"}}, "", asked);
    // The whole call stops: the next BBS is not called.
    ASSERT_EQ(outcomes.size(), 1u);
    EXPECT_EQ(outcomes[0].line, reply_first ? "MYBBS: Sent MYBBS.REP (5 bytes); Cancelled" : "MYBBS: Cancelled");
    EXPECT_FALSE(outcomes[0].reached);
    ASSERT_FALSE(asked.shown.empty());
    // The wait must be the last thing reported, so nothing more is shown after the user cancels.
    EXPECT_EQ(asked.shown.back().phase, Call_phase::Waiting_for_packet);
    EXPECT_EQ(asked.shown.back().id, "MYBBS");
    EXPECT_TRUE(Names_in(fresh.file("download")).empty());
  }
}

TEST_F(MailCall, AsksForAMissingPasswordOncePerSession) {
  bbs.id = "ASKED";  // a BBS of its own, so no password typed in another test counts
  Bbs_server server(bbs);
  Connection without = connection(server);
  without.password = "";
  questions.password = "secret";
  ASSERT_EQ(Call_bbses({without}, "", questions).at(0).line, "ASKED: No new mail");
  // The second call finds the typed password remembered from the first, which is why the count
  // below is 1 after two calls.
  ASSERT_EQ(Call_bbses({without}, "", questions).at(0).line, "ASKED: No new mail");
  EXPECT_EQ(questions.password_asked, 1);
  // Not asked: a missing password is an error.
  without.id = "NOTASKED";
  questions.password = "";
  Call_outcome outcome = Call_bbses({without}, "", questions).at(0);
  EXPECT_EQ(outcome.line, "NOTASKED: No password for SomeUser on 127.0.0.1: give it in connections.ini or netrc");
  EXPECT_EQ(Read_file(bbs.dir + "/server.log").find("NOTASKED"), std::string::npos);
}

TEST_F(MailCall, TakesThePasswordFromNetrc) {
  // An id not used elsewhere, so that the password can come only from the netrc entry, which
  // matches by host and login name.
  bbs.id = "NETRC";
  Bbs_server server(bbs);
  Write_file(home.file("netrc"), "machine 127.0.0.1\n  login SomeUser\n  password secret\n");
  Connection without = connection(server);
  without.password = "";
  EXPECT_EQ(Call_bbses({without}, "", questions).at(0).line, "NETRC: No new mail");
  EXPECT_EQ(questions.password_asked, 0);
}

// A certificate the system does not vouch for is shown and asked about;
// trusted, its key alone is taken from then on, and a new key is refused.
TEST_F(MailCall, TrustsACertificateOnceAndRefusesAChangedKey) {
  for (bool http : {false, true}) {
    SCOPED_TRACE(http ? "https" : "ftpes");
    TempDir fresh;
    Prepare_home(fresh.path());
    Bbs_server_options options = bbs;
    options.dir = fresh.file("bbs");
    options.http = http;
    options.tls = true;
    Write_file(fresh.file("upload/MYBBS.rep"), "reply");
    std::string trusted_fingerprint;
    {
      Bbs_server server(options);
      Connection bbs_connection{"MYBBS", server.url(), options.user, options.password};
      Call_outcome refused = Call_bbses({bbs_connection}, "", questions).at(0);
      ASSERT_EQ(questions.trust_asked.size(), 1u);
      std::string asked = questions.trust_asked[0];
      ASSERT_EQ(asked.rfind("127.0.0.1 SHA256:", 0), 0u) << asked;
      trusted_fingerprint = asked.substr(10);
      EXPECT_EQ(trusted_fingerprint.size(), 7u + 43u);
      EXPECT_EQ(refused.line, "MYBBS: The certificate of 127.0.0.1 does not verify (" + trusted_fingerprint +
                                  "): not trusted");
      EXPECT_FALSE(refused.reached);
      EXPECT_EQ(Names_in(fresh.file("upload")), std::vector<std::string>{"MYBBS.rep"});
      EXPECT_FALSE(fs::exists(fresh.file("known_bbs")));

      questions.trust = true;
      // The refusal was not remembered, so the same certificate is asked about a second time; this
      // time the answer is yes and the call goes on to send the reply.
      Call_outcome trusted = Call_bbses({bbs_connection}, "", questions).at(0);
      EXPECT_EQ(trusted.line, "MYBBS: Sent MYBBS.rep (5 bytes); No new mail");
      EXPECT_EQ(questions.trust_asked.size(), 2u);
      EXPECT_EQ(Read_file(fresh.file("known_bbs")), "127.0.0.1 sha256//" + trusted_fingerprint.substr(7) + "=\n");
      // Known now: not asked again.
      EXPECT_EQ(Call_bbses({bbs_connection}, "", questions).at(0).line, "MYBBS: No new mail");
      EXPECT_EQ(questions.trust_asked.size(), 2u);
    }
    // The BBS comes back with another key (the same host, so the same pin).
    options.certificate = fresh.file("other-cert.pem");
    Write_file(fresh.file("upload/MYBBS.rep"), "second");
    Bbs_server changed(options);
    std::string log_before = Read_file(options.dir + "/server.log");
    Call_outcome outcome = Call_bbses({{"MYBBS", changed.url(), options.user, options.password}}, "", questions).at(0);
    ASSERT_EQ(outcome.line.rfind("MYBBS: 127.0.0.1 shows another key than the one trusted: SHA256:", 0), 0u)
        << outcome.line;
    // The message must name the two keys in the right order: the trusted one after ", trusted ",
    // and, by the next check, not in the place of the key now shown.
    EXPECT_NE(outcome.line.find(", trusted " + trusted_fingerprint + ": refused"), std::string::npos) << outcome.line;
    EXPECT_EQ(outcome.line.find(trusted_fingerprint + ", trusted"), std::string::npos) << outcome.line;
    EXPECT_FALSE(outcome.reached);
    // The scripted user would still say yes here, so an unchanged count proves that a changed key
    // is refused without asking.
    EXPECT_EQ(questions.trust_asked.size(), 2u);
    EXPECT_EQ(Read_file(fresh.file("upload/MYBBS.rep")), "second");
    // The next round counts questions from zero and expects a refusal first, so both settings go
    // back to their start.
    questions.trust_asked.clear();
    questions.trust = false;
  }
}

// A packet without conference indexes is counted by its message headers.
TEST_F(MailCall, CountsTheMessagesOfAPacketWithoutIndexes) {
  PacketBuilder builder;
  builder.bbs("My Test BBS", "MYBBS").user("SOME USER").conference(0, "Main");
  builder.message({.Subject = "One", .Text = "short"});
  // A thousand characters need 8 blocks of 128 bytes (7 hold only 896), so the count comes out at
  // 3 only if the reader skips the text by the length in the header instead of taking each block
  // for a message.
  builder.message({.Subject = "Two", .Text = std::string(1000, 'x')});
  builder.message({.Subject = "Three", .Text = "short"});
  TempDir work;
  builder.write(work.path());
  for (const auto& file : fs::directory_iterator(work.path()))
    if (file.path().extension() == ".ndx" || file.path().extension() == ".NDX") fs::remove(file.path());
  ASSERT_EQ(std::system(("cd " + work.path() + " && zip -jq packet.zip ./*").c_str()), 0);
  Put_mail_on_bbs(bbs, Read_file(work.file("packet.zip")));
  Bbs_server server(bbs);
  std::string line = Call_bbses({connection(server)}, "", questions).at(0).line;
  EXPECT_NE(line.find(" bytes, 3 messages)"), std::string::npos) << line;
}

// Two calls of one BBS at once (the screen's and cron's) never add to one part.
TEST_F(MailCall, ACallWaitsForNoOtherCallsPart) {
  std::string packet = Packet_bytes(3);
  Put_mail_on_bbs(bbs, packet);
  Write_file(download("MYBBS.qwk.part"), "");
  // The lock from flock belongs to this open file, not to the process. When the call opens the
  // part for itself it meets the lock as another program would, so one process can play both
  // calls.
  int other = ::open(download("MYBBS.qwk.part").c_str(), O_RDWR);
  ASSERT_GE(other, 0);
  ASSERT_EQ(::flock(other, LOCK_EX), 0);
  Bbs_server server(bbs);
  Call_outcome outcome = Call_bbses({connection(server)}, "", questions).at(0);
  // The call returns at once with this line instead of blocking until the lock is free; blocking
  // would hang the test, as the lock is released only after the checks.
  EXPECT_EQ(outcome.line, "MYBBS: Another call fetches the packet of MYBBS now");
  EXPECT_FALSE(outcome.reached);
  EXPECT_EQ(Read_file(download("MYBBS.qwk.part")), "");
  ::close(other);
}

TEST_F(MailCall, AWrongTypedPasswordIsAskedAgain) {
  bbs.id = "RETYPE";
  Bbs_server server(bbs);
  Connection without = connection(server);
  without.password = "";
  questions.password = "typo";
  EXPECT_EQ(Call_bbses({without}, "", questions).at(0).line, "RETYPE: Login incorrect for SomeUser on 127.0.0.1");
  // The rejected "typo" must not have been remembered: if it were, the second call would use it
  // again, fail to log in and leave the count of questions at 1.
  questions.password = "secret";
  EXPECT_EQ(Call_bbses({without}, "", questions).at(0).line, "RETYPE: No new mail");
  EXPECT_EQ(questions.password_asked, 2);
}
