// Colour codes of BBS packages (Ctrl-A, @X, heart, pipe) colour a message's
// text as ANSI colour does; prose that only looks like a code stays text.
#include <gtest/gtest.h>

#include <cstddef>
#include <fstream>
#include <iterator>

#include "reader/command_interpreter.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

PacketBuilder One_message(const std::string& text) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Colours", .Text = text});
  return p;
}

const CommandWord OpenWords[] = {
    {"t_packet", [](const std::string&, const std::string&) { Packet_setup(); }},
};

uint8_t On_message_bg(int fg) { return static_cast<uint8_t>(fg | (Config.MessageBg << 4)); }

}  // namespace

TEST(BbsColourCodes, EachKindColoursItsText) {
  struct Case {
    std::string Text, Shown;
    int Column;
    int Attr;  // -1: on the message's background
    int Fg;  // -1: the message's own
  };
  const Case cases[] = {
      {"a \x01rred", "a red", 3, -1, 4},
      {"a \x01h\x01" "bblue", "a blue", 3, -1, 9},
      {"a \x01y\x01" "4on blue", "a on blue", 3, 0x16, 0},
      {"a \x01" "4blue\x01nback", "a blueback", 7, -1, -1},
      {"a @X1Eyellow on blue", "a yellow on blue", 3, 0x1E, 0},
      {"a @X0Cred @X00@X0Agreen@XFFred", "a red greenred", 12, 0x0C, 0},
      {"a \x03" "4white on blue", "a white on blue", 3, 0x1F, 0},
      {"a \x03" "7blue", "a blue", 3, -1, 9},
      {"a |12red", "a red", 3, -1, 12},
      {"a |17on blue", "a on blue", 3, 0x17, 0},
      {"|07p|15AULIE|1142|07o", "pAULIE42o", 2, -1, 15},
      {"|07p|15AULIE|1142|07o", "pAULIE42o", 7, -1, 11},
  };
  for (const Case& c : cases) {
    ReaderRun run(One_message(c.Text));
    run.start();
    EXPECT_EQ(Screen_row(run.screen(), 5), c.Shown) << c.Text;
    const uint8_t want = c.Attr >= 0 ? static_cast<uint8_t>(c.Attr) : On_message_bg(c.Fg >= 0 ? c.Fg : Config.MessageFg);
    EXPECT_EQ(run.screen().at(c.Column, 5).Attr, want) << c.Text;
    EXPECT_EQ(run.screen().at(1, 5).Attr, On_message_bg(Config.MessageFg)) << c.Text;
  }
}

// What only looks like a code is prose and shows as it is written.
TEST(BbsColourCodes, ProseThatLooksLikeACodeStaysText) {
  const char* texts[] = {
      "text/menu/[sub|dir]info.*",  "@X00 saves the current color", "@x1f is not a code",
      "|99 bottles and |7 more",    "a lone code at the end \x01",  "heart \x03x here",
      "email@XYZ.com",
  };
  for (const char* text : texts) {
    ReaderRun run(One_message(text));
    run.start();
    std::string shown = text;
    if (shown.back() == '\x01') shown.replace(shown.size() - 1, 1, "☺");
    if (shown.find('\x03') != std::string::npos) shown.replace(shown.find('\x03'), 1, "♥");
    EXPECT_EQ(Screen_row(run.screen(), 5), shown) << text;
    for (int x = 1; x <= static_cast<int>(std::string_view(text).size()); ++x)
      EXPECT_EQ(run.screen().at(x, 5).Attr, On_message_bg(Config.MessageFg)) << text << " at " << x;
  }
}

// Codes that move the cursor, clear the screen or pause are dropped; a
// Ctrl-A "Z" ends the text; "ansi" shows the codes as they came.
TEST(BbsColourCodes, CursorAndClearCodesAreDropped) {
  ReaderRun run(One_message("\x01Lclear\x01[ \x01>text\x01p\x01' here\x01\"menu.asc\nnext\x01Zgone"));
  run.keys().snap("shown");
  run.keys().type("<Tab>ansi<Enter>");
  run.keys().snap("raw");
  run.start();
  Reader.AnsiOff = 0;
  const VideoMemory& shown = run.snapshot("shown");
  EXPECT_EQ(Screen_row(shown, 5), "clear text here");
  EXPECT_EQ(Screen_row(shown, 6), "next");
  EXPECT_EQ(Screen_row(shown, 7), "");
  EXPECT_EQ(Screen_row(run.snapshot("raw"), 5).rfind("☺Lclear☺[ ☺>text", 0), 0u);
}

// The search reads the text as shown, without its colour codes.
TEST(BbsColourCodes, SearchFindsTheTextWithoutTheCodes) {
  struct Case {
    const char* Keys;
    bool Found;
  };
  const Case cases[] = {
      {"<Tab>z red line here<Enter>", true},
      {"<Tab>z |15<Enter>", false},
      {"<Tab>z @X0C<Enter>", false},
  };
  for (const Case& c : cases) {
    PacketBuilder p;
    p.conference(0, "Main").message({.Text = "nothing here"});
    p.message({.Text = "a \x01rred |15line@X0C here\x03" "1 \x01Lplain"});
    ReaderRun run(p);
    int32_t message = -1;
    bool notice = false;
    run.keys().type(c.Keys);
    run.keys().call([&] {
      message = Reader.CurrentMessage;
      notice = Screen_text(run.screen()).find("Text string not found.") != std::string::npos;
    });
    run.keys().type("x");
    run.start();
    EXPECT_EQ(message, c.Found ? 1 : 0) << c.Keys;
    EXPECT_EQ(notice, !c.Found) << c.Keys;
  }
}

// Each kind can be turned off for the BBS on the packet setup screen; the
// open message then shows that kind as text, the others still colour.
TEST(BbsColourCodes, EachKindTurnsOffForTheBbs) {
  struct Case {
    int Ups;  // from the screen's last line
    const char* Line;
    uint8_t Bit;
    const char* Shown;
  };
  const Case cases[] = {
      {3, "Ctrl-A colour codes (B) : off", 1, "a ☺rb c d"},
      {2, "@X colour codes (B)     : off", 2, "a b @X0Cc d"},
      {1, "Heart colour codes (B)  : off", 4, "a b c ♥1d"},
      {0, "Pipe colour codes (B)   : off", 8, "|12a b c d"},
  };
  for (const Case& c : cases) {
    ReaderRun run(One_message("|12a \x01rb @X0Cc \x03" "1d"));
    Add_command_words(OpenWords);
    BbsRecord.BbsColourCodesOff = 0;
    run.keys().snap("all on");
    run.keys().type("<Tab>t_packet<Enter><End>");
    for (int k = 0; k < c.Ups; ++k) run.keys().type("<Up>");
    run.keys().type("<Enter>");
    run.keys().snap("setting");
    run.keys().type("<Esc>");
    run.keys().snap("message");
    run.start();
    EXPECT_EQ(Screen_row(run.snapshot("all on"), 5), "a b c d");
    EXPECT_NE(Screen_row(run.snapshot("setting"), DialogTop + 2 + 13 + 3 - c.Ups).find(c.Line), std::string::npos)
        << c.Line;
    EXPECT_EQ(Screen_row(run.snapshot("message"), 5), c.Shown) << c.Line;
    EXPECT_EQ(BbsRecord.BbsColourCodesOff, c.Bit);
    ASSERT_EQ(Save_bbs_record(run.home() + "/TEST.inf"), 0);
    std::ifstream inf(run.home() + "/TEST.inf", std::ios::binary);
    std::string record((std::istreambuf_iterator<char>(inf)), std::istreambuf_iterator<char>());
    ASSERT_GT(record.size(), offsetof(BbsRecordData, BbsColourCodesOff));
    EXPECT_EQ(static_cast<uint8_t>(record[offsetof(BbsRecordData, BbsColourCodesOff)]), c.Bit) << c.Line;
  }
  BbsRecord.BbsColourCodesOff = 0;
}
