// Choosing a message from the message list and finding one by its text, in
// a real terminal.
#include <gtest/gtest.h>

#include <string>

#include "host/process.h"
#include "support/home_setup.h"
#include "support/temp_dir.h"
#include "support/tmux_pane.h"

namespace {

// The home with one packet of three messages in two conferences, and the
// program started on it.
struct FindHome {
  TempDir home;
  std::string script;
  FindHome() {
    Prepare_home(home.path(), [] {});
    PacketBuilder packet;
    packet.bbs("Tmux Find BBS", "FINDBBS").user("JOHN SMITH");
    packet.conference(0, "Main Board").conference(4, "Modems");
    packet.message({.From = "ANNA", .Subject = "Hello", .Text = "Nothing to see"});
    packet.message({.Conference = 4, .From = "BERT", .Subject = "Init strings", .Text = "Try ATZ first"});
    packet.message({.Conference = 4, .From = "CARL", .Subject = "Speed", .Text = "My modem hangs"});
    // A constructor cannot use ASSERT_TRUE, so a failed store is only reported here and the test
    // body still runs.
    EXPECT_TRUE(Archive_packet(packet, home.file("PACKET/FINDBBS.000")));
    // The echo shows the exit status once the program ends, and the sleep keeps the pane alive
    // long enough to read it.
    script = "TERM=xterm-256color " + Shell_quote(ZANTREL_BINARY) + "; echo \"rc=$?\"; sleep 30";
  }
};

// A failed ASSERT returns from this helper only, so the tests call it last.
void Close_and_quit(TmuxPane& pane) {
  pane.send_keys({"M-d"});
  ASSERT_EQ(pane.wait_for({"rc=0"}), 0) << pane.capture();
}

}  // namespace

TEST(TmuxFind, MessageListChoosesAMessage) {
  FindHome h;
  TmuxPane pane(h.home.path(), h.script);
  ASSERT_TRUE(pane.open_packet("Hello")) << pane.capture();
  pane.send_keys({"l"});
  ASSERT_EQ(pane.wait_for({"Message list"}), 0) << pane.capture();
  std::string list = pane.capture();
  EXPECT_NE(list.find("#3 (4 Modems)         CARL => ALL"), std::string::npos) << list;
  // The list opens on #1, so two steps down reach #3, CARL's message.
  pane.send_keys({"Down", "Down", "Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Speed"}), 0) << pane.capture();
  EXPECT_EQ(pane.capture().find("Message list"), std::string::npos);
  Close_and_quit(pane);
}

TEST(TmuxFind, SearchFindsTheTextAndThenNothingMore) {
  FindHome h;
  TmuxPane pane(h.home.path(), h.script);
  ASSERT_TRUE(pane.open_packet("Hello")) << pane.capture();
  pane.send_keys({"z"});
  ASSERT_EQ(pane.wait_for({"Search text:"}), 0) << pane.capture();
  // Only #3 has "modem" in its text. BERT's message #2 sits in the conference "Modems" and is
  // passed over, so a conference name does not count as a match.
  pane.send_keys({"modem", "Enter"});
  ASSERT_EQ(pane.wait_for({"Subject: Speed"}), 0) << pane.capture();
  pane.send_keys({"n"});
  ASSERT_EQ(pane.wait_for({"Text string not found."}), 0) << pane.capture();
  // The key only closes the notice; the message found before must still be on the screen.
  pane.send_keys({"x"});
  ASSERT_EQ(pane.wait_for({"My modem hangs"}), 0) << pane.capture();
  Close_and_quit(pane);
}
