// The call's screens end to end on the headless backend: a call scripted
// here drives the progress window and asks the questions; the screen is
// read back between its steps, the summary window after it.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <cstdio>
#include <filesystem>
#include <string>
#include <vector>

#include "config/config_file.h"
#include "frame/mail_call_screen.h"
#include "host/backend.h"
#include "host/cp437.h"
#include "host/headless_backend.h"
#include "host/video.h"
#include "mailrun/connections.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/bbs_server.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

// The cells from `column` to the end of the row as UTF-8.
std::string At(const VideoMemory& screen, int row, int column) {
  std::string text;
  for (int c = column; c <= 80; ++c) Append_utf8(text, screen.at(c, row).Char);
  return text;
}

::testing::AssertionResult Starts_with(const std::string& text, const std::string& start) {
  if (text.compare(0, start.size(), start) == 0) return ::testing::AssertionSuccess();
  return ::testing::AssertionFailure() << "[" << text << "]";
}

std::string Repeat(const std::string& piece, int n) {
  std::string text;
  for (int i = 0; i < n; ++i) text += piece;
  return text;
}

const std::string Full = "\xE2\x96\x88", Light = "\xE2\x96\x91";  // the bar's cells

struct MailCallScreen : ::testing::Test {
  TempDir home;
  HeadlessBackend backend;
  std::string seen;  // every screen shown, as text

  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Set_default_values();
    Config.ProgramDir = home.path();
    Set_screenmode(0);
    Program.HelpContext = 10;
    backend.on_present([this](const VideoMemory& screen) { seen += Screen_text(screen); });
    std::string error;
    ASSERT_TRUE(Write_connections(home.file("connections.ini"),
                                  {{"MYBBS", "ftpes://bbs.example.org/", "SomeUser", ""},
                                   {"OTHER", "https://web.example.org/qwk", "me", ""}},
                                  error))
        << error;
  }
  void TearDown() override { Set_backend(nullptr); }
  void Type(const std::string& keys) { ASSERT_TRUE(backend.type(keys)) << keys; }
};

Call_progress Progress(Call_phase phase, const std::string& file, uint64_t done, uint64_t total, double rate,
                       int seconds = 0) {
  Call_progress p;
  p.id = "MYBBS";
  p.file = file;
  p.phase = phase;
  p.done = done;
  p.total = total;
  p.bytes_per_second = rate;
  p.seconds_waiting = seconds;
  return p;
}

}  // namespace

// Each phase of a call as the progress window shows it; the summary has a
// line per BBS and the screen under the call comes back.
TEST_F(MailCallScreen, ProgressWindowShowsEachPhaseThenTheSummary) {
  struct Case {
    Call_progress progress;
    std::string what, bar, numbers;
  };
  const std::vector<Case> cases = {
      {Progress(Call_phase::Connecting, "", 0, 0, 0), "Connecting to MYBBS...", "", ""},
      {Progress(Call_phase::Sending, "MYBBS.REP", 500, 1000, 2048), "Sending MYBBS.REP",
       Repeat(Full, 25) + Repeat(Light, 25) + " 50%", "500 of 1000 bytes   2.0 KB/s"},
      {Progress(Call_phase::Waiting_for_packet, "MYBBS.qwk", 0, 0, 0, 12), "Waiting for MYBBS to pack your mail...",
       "", "12 seconds"},
      {Progress(Call_phase::Fetching, "MYBBS.qwk", 3000, 4000, 700), "Fetching MYBBS.qwk",
       Repeat(Full, 37) + Repeat(Light, 13) + " 75%", "3000 of 4000 bytes   700 B/s"},
      {Progress(Call_phase::Fetching, "MYBBS.qwk", 3000000, 0, 1500000), "Fetching MYBBS.qwk",
       Repeat(Light, 50) + " ", "3000000 bytes   1.4 MB/s"},
  };
  Type("");
  backend.snap("summary");
  Type("<Enter>");
  Write_at(11, 14, "UNDER THE CALL");

  std::vector<std::string> titles, whats, bars, numbers, ways_out;
  std::vector<std::string> connected;
  bool cancelled = false;
  Mail_call_screen([&](const std::vector<Connection>& list, Call_questions& q) {
    for (const Connection& c : list) connected.push_back(c.id + " " + c.url);
    for (const Case& c : cases) {
      q.Show_progress(c.progress);
      const VideoMemory& s = backend.shown();
      titles.push_back(Screen_row(s, 8));
      whats.push_back(At(s, 10, 11));
      bars.push_back(At(s, 12, 11));
      numbers.push_back(At(s, 13, 11));
      ways_out.push_back(At(s, 15, 11));
      cancelled = cancelled || q.Cancelled();
    }
    return std::vector<Call_outcome>{
        {"MYBBS", true, "sent MYBBS.REP (1000 bytes), received 4000 bytes, 12 messages", {}},
        {"OTHER", false, "OTHER: Login incorrect for me on web.example.org", {}}};
  });

  EXPECT_EQ(connected, (std::vector<std::string>{"MYBBS ftpes://bbs.example.org/", "OTHER https://web.example.org/qwk"}));
  EXPECT_FALSE(cancelled);
  for (std::size_t i = 0; i < cases.size(); ++i) {
    EXPECT_NE(titles[i].find(" Calling MYBBS "), std::string::npos) << i;
    EXPECT_TRUE(Starts_with(whats[i], cases[i].what + "   ")) << i;
    EXPECT_TRUE(Starts_with(bars[i], cases[i].bar + "  ")) << i;
    EXPECT_TRUE(Starts_with(numbers[i], cases[i].numbers + "   ")) << i;
    EXPECT_TRUE(Starts_with(ways_out[i], "Esc cancels the call.  ")) << i;
  }
  const VideoMemory& summary = backend.snapshot("summary")->Screen;
  EXPECT_NE(Screen_row(summary, 7).find(" Mail run "), std::string::npos);
  EXPECT_NE(Screen_row(summary, 9).find("MYBBS: sent MYBBS.REP (1000 bytes), received 4000 bytes, 12 messages"), std::string::npos);
  EXPECT_NE(Screen_row(summary, 10).find("OTHER: Login incorrect for me on web.example.org"), std::string::npos);
  EXPECT_EQ(Screen_row(summary, 10).find("OTHER: OTHER"), std::string::npos);
  EXPECT_TRUE(Starts_with(At(summary, 14, 11), "UNDER THE CALL"));
  EXPECT_TRUE(backend.script_done());
}

// Esc during the wait for the packet: the call hears it at its next look
// and is cancelled from then on; the window says so.
TEST_F(MailCallScreen, EscCancelsTheCall) {
  Type("<Esc>");
  backend.snap("summary");
  Type("<Enter>");
  int looks = 0;
  bool still_cancelled = false;
  std::string way_out, what;
  Mail_call_screen([&](const std::vector<Connection>&, Call_questions& q) {
    for (; looks < 100; ++looks) {
      q.Show_progress(Progress(Call_phase::Waiting_for_packet, "MYBBS.qwk", 0, 0, 0, looks));
      if (q.Cancelled()) break;
    }
    way_out = At(backend.shown(), 15, 11);
    what = At(backend.shown(), 10, 11);
    still_cancelled = q.Cancelled();
    return std::vector<Call_outcome>{{"MYBBS", false, "Cancelled", {}}};
  });
  EXPECT_LT(looks, 100);
  EXPECT_TRUE(still_cancelled);
  EXPECT_TRUE(Starts_with(way_out, "Cancelling the call...  "));
  EXPECT_TRUE(Starts_with(what, "Waiting for MYBBS to pack your mail...  "));
  EXPECT_NE(Screen_row(backend.snapshot("summary")->Screen, 9).find("MYBBS: Cancelled"), std::string::npos);
}

// A certificate that does not verify: its fingerprint and the question;
// y trusts it, anything else does not. The progress window comes back.
TEST_F(MailCallScreen, TrustQuestionShowsTheFingerprint) {
  std::string fingerprint;
  for (int i = 0; i < 32; ++i) {
    char byte[4];
    std::snprintf(byte, sizeof byte, i ? ":%02X" : "%02X", i * 7);
    fingerprint += byte;
  }
  backend.snap("trust");
  Type("y");
  backend.snap("trust again");
  Type("<Enter>");
  backend.snap("summary");
  Type("<Enter>");
  std::vector<bool> answers;
  std::string after_question, below;
  Mail_call_screen([&](const std::vector<Connection>&, Call_questions& q) {
    q.Show_progress(Progress(Call_phase::Connecting, "", 0, 0, 0));
    answers.push_back(q.Trust_certificate("bbs.example.org", fingerprint));
    after_question = At(backend.shown(), 15, 11);
    below = At(backend.shown(), 17, 1);
    answers.push_back(q.Trust_certificate("bbs.example.org", fingerprint));
    return std::vector<Call_outcome>{{"MYBBS", true, "No new mail", {}}};
  });
  EXPECT_EQ(answers, (std::vector<bool>{true, false}));
  const VideoMemory& trust = backend.snapshot("trust")->Screen;
  EXPECT_NE(Screen_row(trust, 8).find(" Certificate "), std::string::npos);
  EXPECT_TRUE(Starts_with(At(trust, 10, 5), "The certificate of bbs.example.org does not verify against the"));
  EXPECT_TRUE(Starts_with(At(trust, 11, 5), "certificates of this system. Its SHA-256 fingerprint is:"));
  EXPECT_TRUE(Starts_with(At(trust, 12, 7), fingerprint.substr(0, 66) + "  "));
  EXPECT_TRUE(Starts_with(At(trust, 13, 7), fingerprint.substr(66) + "  "));
  EXPECT_TRUE(Starts_with(At(trust, 15, 5), "Trust this certificate for bbs.example.org? (y/N)"));
  EXPECT_TRUE(Starts_with(after_question, "Esc cancels the call."));
  EXPECT_EQ(below.find("\xE2\x94\x80"), std::string::npos);  // the question's frame is gone
  EXPECT_NE(Screen_row(backend.snapshot("summary")->Screen, 9).find("MYBBS: No new mail"), std::string::npos);
}

// The password is asked masked; it is never on screen. Esc gives none.
TEST_F(MailCallScreen, PasswordIsAskedMasked) {
  backend.snap("asked");
  Type("hunter2");
  backend.snap("typed");
  Type("<Enter><Esc>");
  backend.snap("summary");
  Type("<Enter>");
  std::string first = "unchanged", second = "unchanged";
  bool given_first = false, given_second = true;
  Mail_call_screen([&](const std::vector<Connection>&, Call_questions& q) {
    q.Show_progress(Progress(Call_phase::Connecting, "", 0, 0, 0));
    given_first = q.Ask_password("MYBBS", "SomeUser", first);
    given_second = q.Ask_password("MYBBS", "SomeUser", second);
    return std::vector<Call_outcome>{{"MYBBS", false, "Login incorrect for SomeUser on bbs.example.org", {}}};
  });
  EXPECT_TRUE(given_first);
  EXPECT_EQ(first, "hunter2");
  EXPECT_FALSE(given_second);
  EXPECT_EQ(second, "unchanged");
  const VideoMemory& asked = backend.snapshot("asked")->Screen;
  EXPECT_NE(Screen_row(asked, 9).find(" Password "), std::string::npos);
  EXPECT_TRUE(Starts_with(At(asked, 11, 12), "Password for SomeUser on MYBBS:"));
  EXPECT_TRUE(Starts_with(At(backend.snapshot("typed")->Screen, 12, 12), "******* "));
  EXPECT_EQ(seen.find("hunter2"), std::string::npos);
}

// The password of the second BBS is asked under a window that names it,
// not the BBS called before it.
TEST_F(MailCallScreen, PasswordOfTheNextBbsIsAskedUnderItsName) {
  backend.snap("asked");
  Type("<Esc>");
  backend.snap("summary");
  Type("<Enter>");
  std::string password;
  Mail_call_screen([&](const std::vector<Connection>&, Call_questions& q) {
    q.Show_progress(Progress(Call_phase::Connecting, "", 0, 0, 0));
    q.Ask_password("OTHER", "me", password);
    return std::vector<Call_outcome>{{"MYBBS", false, "No new mail", {}}, {"OTHER", false, "Cancelled", {}}};
  });
  const VideoMemory& asked = backend.snapshot("asked")->Screen;
  EXPECT_TRUE(Starts_with(At(asked, 11, 12), "Password for me on OTHER:"));
  EXPECT_NE(Screen_row(asked, DialogTop + 3).find(" Calling OTHER "), std::string::npos) << Screen_row(asked, DialogTop + 3);
  EXPECT_EQ(Screen_text(asked).find("MYBBS"), std::string::npos) << Screen_text(asked);
}

// Without connections, c says how to add one, from the list and from the
// screen of a home without packets; F1 in that window opens the call's help.
TEST(MailCallKey, WithoutConnectionsSaysHowToAddOne) {
  for (bool with_packet : {true, false}) {
    TempDir home;
    Prepare_home(home.path());
    if (with_packet) {
      ASSERT_TRUE(Archive_packet(Question_packet(), home.file("PACKET/TMUXBBS.000")));
    }
    HeadlessRun run(home.path());
    run.keys().type("c");
    run.keys().snap("told");
    run.keys().type("<F1>");
    run.keys().snap("help");
    run.keys().type("<Esc><Enter>");
    run.keys().snap("back");
    run.keys().type("<Esc>");
    EXPECT_EQ(run.start(), 0);
    const VideoMemory& told = run.snapshot("told");
    EXPECT_NE(Screen_row(told, 7).find(" Mail run "), std::string::npos) << with_packet;
    EXPECT_NE(Screen_row(told, 9).find("There is no BBS to call yet: press N in the packet manager"), std::string::npos) << with_packet;
    EXPECT_NE(Screen_row(told, 10).find("to add the connection of your BBS."), std::string::npos) << with_packet;
    EXPECT_NE(Screen_row(run.snapshot("help"), 4).find("THE MAIL RUN"), std::string::npos) << with_packet;
    EXPECT_NE(Screen_text(run.snapshot("back")).find("* Packet Manager *"), std::string::npos) << with_packet;
  }
}

// A line too long for the summary goes on indented; more lines than fit
// scroll, and the window closes at a key that does not scroll.
TEST_F(MailCallScreen, SummaryWrapsLongLinesAndScrolls) {
  backend.snap("top");
  Type("<End>");
  backend.snap("end");
  Type("<Enter>");
  Mail_call_screen([&](const std::vector<Connection>&, Call_questions&) {
    std::vector<Call_outcome> outcomes;
    outcomes.push_back({"MYBBS", true,
                        "MYBBS: Sent MYBBS.REP (1234 bytes); Received MYBBS.qwk (123456 bytes, 321 messages)", {}});
    for (int i = 1; i < 14; ++i) outcomes.push_back({"BBS" + std::to_string(i), true, "No new mail", {}});
    return outcomes;
  });
  const VideoMemory& top = backend.snapshot("top")->Screen;
  EXPECT_TRUE(Starts_with(At(top, 9, 4), "MYBBS: Sent MYBBS.REP (1234 bytes); Received MYBBS.qwk (123456 bytes, 321 "));
  EXPECT_TRUE(Starts_with(At(top, 10, 4), "  messages)   "));
  EXPECT_TRUE(Starts_with(At(top, 11, 4), "BBS1: No new mail   "));
  EXPECT_TRUE(Starts_with(At(top, 21, 4), "BBS11: No new mail   "));
  EXPECT_NE(Screen_row(top, 23).find("\xE2\x94\x94"), std::string::npos);  // the bottom of the frame
  const VideoMemory& end = backend.snapshot("end")->Screen;
  EXPECT_TRUE(Starts_with(At(end, 9, 4), "BBS1: No new mail   "));
  EXPECT_TRUE(Starts_with(At(end, 21, 4), "BBS13: No new mail   "));
  EXPECT_TRUE(backend.script_done());
}

// --- Calls of a real BBS server on 127.0.0.1, key c in the whole program ---

namespace {

// MYBBS's new mail: a zipped packet of `count` messages.
std::string Mybbs_packet(int count) {
  PacketBuilder packet;
  packet.bbs("My Test BBS", "MYBBS").user("SOME USER");
  packet.conference(0, "Main Board");
  for (int i = 0; i < count; ++i)
    packet.message({.From = "SYSOP", .To = "SOME USER", .Subject = "News " + std::to_string(i), .Text = "Hello"});
  TempDir work;
  EXPECT_TRUE(Archive_packet(packet, work.file("MYBBS.QWK")));
  return Read_file(work.file("MYBBS.QWK"));
}

struct BbsCall : ::testing::Test {
  TempDir home;
  Bbs_server_options bbs;
  std::string seen;  // every screen the run shows, as text

  void SetUp() override {
    Prepare_home(home.path());
    bbs.dir = home.file("bbs");
  }
  void Connect(const Bbs_server& server, const std::string& password) {
    std::string error;
    ASSERT_TRUE(Write_connections(home.file("connections.ini"), {{"MYBBS", server.url(), bbs.user, password}}, error))
        << error;
  }
  void Watch(HeadlessRun& run) {
    run.keys().on_present([this](const VideoMemory& screen) { seen += Screen_text(screen); });
  }
  bool Seen(const std::string& text) const { return seen.find(text) != std::string::npos; }
};

}  // namespace

// A whole call from the packet manager: the progress window, the reply
// packet sent and kept, the packet offered as d offers it, the summary, and
// the packet in the list.
TEST_F(BbsCall, CallSendsFetchesAndTheListShowsThePacket) {
  const std::string packet = Mybbs_packet(3);
  Put_mail_on_bbs(bbs, packet);
  Write_file(home.file("upload/MYBBS.REP"), "reply bytes");
  Bbs_server server(bbs);
  Connect(server, bbs.password);
  HeadlessRun run(home.path());
  Watch(run);
  run.keys().type("c");
  run.keys().snap("offer");
  run.keys().type("y");
  run.keys().snap("summary");
  run.keys().type("<Enter>");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  EXPECT_EQ(run.start(), 0);

  EXPECT_TRUE(Seen(" Calling MYBBS "));
  EXPECT_FALSE(Seen(bbs.password));
  EXPECT_NE(Screen_row(run.snapshot("offer"), 10).find("File: MYBBS.qwk Size: " + std::to_string(packet.size()) + " bytes."),
            std::string::npos);
  const std::string summary = Screen_text(run.snapshot("summary"));
  EXPECT_NE(summary.find(" Mail run "), std::string::npos);
  EXPECT_NE(summary.find("MYBBS: Sent MYBBS.REP (11 bytes); Received MYBBS.qwk (" + std::to_string(packet.size())),
            std::string::npos)
      << summary;
  EXPECT_TRUE(Starts_with(Screen_row(run.snapshot("list"), 8), "   MYBBS    000"));
  EXPECT_EQ(Read_file(bbs.dir + "/root/MYBBS.rep"), "reply bytes");
  EXPECT_FALSE(std::filesystem::exists(home.file("upload/MYBBS.REP")));
  EXPECT_FALSE(std::filesystem::is_empty(home.file("upload/sent")));
}

// Esc while the BBS packs: the call stops, no packet is left in the
// download directory, and the summary says it was cancelled.
TEST_F(BbsCall, EscWhileTheBbsPacksCancelsTheCall) {
  bbs.hold_packing = true;
  Put_mail_on_bbs(bbs, Mybbs_packet(1));
  Bbs_server server(bbs);
  Connect(server, bbs.password);
  HeadlessRun run(home.path());
  bool typed = false;
  run.keys().on_present([&](const VideoMemory& screen) {
    seen += Screen_text(screen);
    // The user sees the BBS pack, and presses Esc.
    if (!typed && Screen_text(screen).find("Waiting for MYBBS to pack your mail...") != std::string::npos) {
      typed = true;
      run.keys().type("<Esc>");
      run.keys().snap("summary");
      run.keys().type("<Enter>q");
    }
  });
  run.keys().type("c");
  EXPECT_EQ(run.start(), 0);
  ASSERT_TRUE(typed);
  EXPECT_TRUE(Seen("Cancelling the call..."));
  EXPECT_NE(Screen_text(run.snapshot("summary")).find("MYBBS: Cancelled"), std::string::npos)
      << Screen_text(run.snapshot("summary"));
  for (const auto& entry : std::filesystem::directory_iterator(home.file("download")))
    EXPECT_EQ(entry.path().filename().string().find(".qwk"), std::string::npos) << entry.path();
}

// A BBS with a certificate of its own: the fingerprint and the question in
// the first call; trusted, the next call asks nothing and gets through.
TEST_F(BbsCall, TrustedCertificateIsAskedOnce) {
  bbs.tls = true;
  Bbs_server server(bbs);
  Connect(server, bbs.password);
  {
    HeadlessRun run(home.path());
    Watch(run);
    run.keys().type("c");
    run.keys().snap("trust");
    run.keys().type("y");
    run.keys().snap("summary");
    run.keys().type("<Enter>q");
    EXPECT_EQ(run.start(), 0);
    const std::string trust = Screen_text(run.snapshot("trust"));
    EXPECT_NE(trust.find("The certificate of 127.0.0.1 does not verify against the"), std::string::npos) << trust;
    EXPECT_NE(trust.find("Trust this certificate for 127.0.0.1? (y/N)"), std::string::npos) << trust;
    EXPECT_NE(Screen_text(run.snapshot("summary")).find("MYBBS: No new mail"), std::string::npos)
        << Screen_text(run.snapshot("summary"));
  }
  EXPECT_TRUE(std::filesystem::exists(home.file("known_bbs")));
  seen.clear();
  HeadlessRun again(home.path());
  Watch(again);
  again.keys().type("c");
  again.keys().snap("summary");
  again.keys().type("<Enter>q");
  EXPECT_EQ(again.start(), 0);
  EXPECT_FALSE(Seen("Trust this certificate"));
  EXPECT_NE(Screen_text(again.snapshot("summary")).find("MYBBS: No new mail"), std::string::npos)
      << Screen_text(again.snapshot("summary"));
}

// Without a password in connections.ini or a netrc, the call asks for it,
// masked, and logs in with it.
TEST_F(BbsCall, MissingPasswordIsAskedMasked) {
  EnvSetting user_home("HOME", home.path().c_str());
  Bbs_server server(bbs);
  Connect(server, "");
  HeadlessRun run(home.path());
  Watch(run);
  run.keys().type("c");
  run.keys().snap("asked");
  run.keys().type(bbs.password);
  run.keys().snap("typed");
  run.keys().type("<Enter>");
  run.keys().snap("summary");
  run.keys().type("<Enter>q");
  EXPECT_EQ(run.start(), 0);
  EXPECT_NE(Screen_text(run.snapshot("asked")).find("Password for SomeUser on MYBBS:"), std::string::npos)
      << Screen_text(run.snapshot("asked"));
  EXPECT_NE(Screen_text(run.snapshot("typed")).find(std::string(bbs.password.size(), '*')), std::string::npos);
  EXPECT_NE(Screen_text(run.snapshot("summary")).find("MYBBS: No new mail"), std::string::npos)
      << Screen_text(run.snapshot("summary"));
  EXPECT_FALSE(Seen(bbs.password));
}

// A connections.ini that others may read while it holds a password: c
// says why it calls nobody.
TEST(MailCallKey, RefusedConnectionsFileIsSaid) {
  TempDir home;
  Prepare_home(home.path());
  Write_file(home.file("connections.ini"), "[MYBBS]\nurl = ftp://127.0.0.1:1/\nuser = SomeUser\npassword = secret\n");
  ASSERT_EQ(::chmod(home.file("connections.ini").c_str(), 0640), 0);
  HeadlessRun run(home.path());
  run.keys().type("c");
  run.keys().snap("told");
  run.keys().type("<Enter>q");
  EXPECT_EQ(run.start(), 0);
  const std::string told = Screen_text(run.snapshot("told"));
  EXPECT_NE(told.find(" Mail run "), std::string::npos) << told;
  EXPECT_NE(told.find("connections.ini holds passwords but others may read it (0640): chmod 600"), std::string::npos)
      << told;
  EXPECT_EQ(told.find("Calling MYBBS"), std::string::npos);
}
