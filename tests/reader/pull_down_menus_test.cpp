// The reader's pull-down menus end to end on the headless backend: the bar
// and the menus as drawn, moving between menus and items, hotkeys, the
// position kept between openings, and the Setup dialogs.
#include <gtest/gtest.h>

#include "host/video.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/help_hook.h"
#include "ui/screen.h"

namespace {

PacketBuilder One_message() {
  PacketBuilder p;
  p.conference(0, "Main Board");
  p.message({.Subject = "First", .Text = "Hello"});
  return p;
}

// Default menu colours: black on light grey, hotkeys red; the open title
// and the current item exchange foreground and background.
constexpr uint8_t Plain = 0x70, Hotkey = 0x74, CurrentPlain = 0x07, CurrentHotkey = 0x04;

// The open menu is the one whose title is drawn exchanged.
int Open_menu(const VideoMemory& s) {
  for (int j = 0; j < 4; ++j)
    if ((s.at(18 * j + 4, 3).Attr & 0x70) == 0) return j;
  return -1;
}

// The current item of the open menu, by the background of its label.
int Current_item(const VideoMemory& s) {
  int m = Open_menu(s);
  for (int i = 0; i < 13 && 6 + i <= 25; ++i)
    if ((s.at(18 * m + 4, 6 + i).Attr & 0x70) == 0 && s.at(18 * m + 4, 6 + i).Char != ' ') return i;
  return -1;
}

int Recorded_topic = -1;

}  // namespace

TEST(PullDownMenus, BarAndReaderMenuAsDrawn) {
  ReaderRun run(One_message());
  run.keys().type("<Esc>");
  run.keys().snap("open");
  run.start();
  const VideoMemory& s = run.snapshot("open");
  EXPECT_EQ(Screen_row(s, 2), "┌" + [] { std::string l; for (int i = 0; i < 78; ++i) l += "─"; return l; }() + "┐");
  EXPECT_EQ(Screen_row(s, 3), "│ Reader            Message           Functions         Setup                  │");
  EXPECT_EQ(Screen_row(s, 6), " │ Close packet  ALT-X │");
  EXPECT_EQ(Screen_row(s, 12), " │ Parser          TAB │");
  EXPECT_EQ(Screen_row(s, 15), " │ Exit to Dos   ALT-D │");
  EXPECT_EQ(Screen_row(s, 16).substr(0, 7), " └─");
  EXPECT_EQ(Screen_row(s, 17), "");
  // Title and item 0 current, their first letters the hotkeys.
  EXPECT_EQ(s.at(3, 3).Attr, CurrentHotkey);
  EXPECT_EQ(s.at(4, 3).Attr, CurrentPlain);
  EXPECT_EQ(s.at(21, 3).Attr, Hotkey);
  EXPECT_EQ(s.at(22, 3).Attr, Plain);
  EXPECT_EQ(s.at(4, 6).Attr, CurrentHotkey);
  EXPECT_EQ(s.at(5, 6).Attr, CurrentPlain);
  // "Parser" has its hotkey on the a, "CD-player" on the l.
  EXPECT_EQ(s.at(4, 12).Attr, Plain);
  EXPECT_EQ(s.at(5, 12).Attr, Hotkey);
  EXPECT_EQ(s.at(8, 13).Attr, Hotkey);
}

TEST(PullDownMenus, OtherMenusAsDrawn) {
  ReaderRun run(One_message());
  run.keys().type("<A-2>");
  run.keys().snap("message");
  run.keys().type("<Right>");
  run.keys().snap("functions");
  run.keys().type("<Right>");
  run.keys().snap("setup");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("message"), 6).substr(19), "│ List messages      L │");
  EXPECT_EQ(Screen_row(run.snapshot("message"), 15).substr(19), "│ Save message       S │");
  EXPECT_EQ(Screen_row(run.snapshot("functions"), 18).substr(37), "│ Rot-13          ALT-T │");
  EXPECT_EQ(run.snapshot("functions").at(44, 18).Attr, Hotkey);  // the "1"
  EXPECT_EQ(Screen_row(run.snapshot("setup"), 6).substr(55), "│ Set screen mode    │");
  EXPECT_EQ(Screen_row(run.snapshot("setup"), 15).substr(55), "│ Strings..          │");
  EXPECT_EQ(run.snapshot("setup").at(62, 8).Attr, Hotkey);  // the t of "tagline"
}

TEST(PullDownMenus, MovingBetweenMenusAndItems) {
  struct Case {
    const char* keys;
    int menu, item;
  };
  const Case cases[] = {
      {"<Esc><Down><Down><Esc><Esc>", 0, 2},  // the position is kept
      {"<Esc><Left>", 3, 0},
      {"<A-4><Down><Right>", 0, 0},
      {"<A-3><Up>", 2, 12},  // highlighted, not chosen
      {"<A-1><Up>", 0, 9},
      {"<A-1><End><Down>", 0, 0},
      {"<A-3><PgDn>", 2, 12},
      {"<A-3><End><Home>", 2, 0},
      {"<Esc><A-f>", 2, 0},
      {"<Esc><A-s>", 3, 0},
      {"<Esc><Down><A-r>", 0, 1},  // already open: nothing
      {"<Esc><A-m>", 1, 0},
      {"<Esc><A-3>", 2, 0},
      {"<Esc>q", 0, 0},  // no hotkey of this menu
      {"<Esc><Down><Down><Esc><A-2>", 1, 0},
  };
  for (const Case& c : cases) {
    ReaderRun run(One_message());
    run.keys().type(c.keys);
    run.keys().snap("menu");
    run.start();
    const VideoMemory& s = run.snapshot("menu");
    EXPECT_EQ(Open_menu(s), c.menu) << c.keys;
    EXPECT_EQ(Current_item(s), c.item) << c.keys;
  }
}

TEST(PullDownMenus, HotkeysChooseAtOnce) {
  ReaderRun run(One_message());
  run.keys().type("<A-2>s");
  run.keys().snap("message s");
  run.keys().type("<Esc><A-3>1");
  run.keys().snap("functions 1");
  run.keys().type("<Esc>I");
  run.keys().snap("functions I");
  run.start();
  // s is "Save message", not "Select area" whose hotkey is its a.
  EXPECT_NE(Screen_row(run.snapshot("message s"), DialogTop + 4).find("│  Save message to file:"), std::string::npos);
  const VideoMemory& rot = run.snapshot("functions 1");
  EXPECT_EQ(Screen_row(rot, 5), "Uryyb");
  EXPECT_EQ(Screen_row(rot, 3), " SYSOP => ALL");  // the menus are gone, the header back
  // I is the filter list, run through its command word.
  EXPECT_NE(Screen_row(run.snapshot("functions I"), DialogTop + 2).find("Filters"), std::string::npos);
}

TEST(PullDownMenus, CloseAndExit) {
  {
    ReaderRun run(One_message());
    run.keys().type("<Esc><Enter>");
    EXPECT_TRUE(run.start());
    EXPECT_EQ(Program.QuitRequested, 0);
  }
  {
    ReaderRun run(One_message());
    run.keys().type("<Esc>e");
    EXPECT_TRUE(run.start());
    EXPECT_EQ(Program.QuitRequested, 1);
    Program.QuitRequested = 0;
  }
}

TEST(PullDownMenus, HelpTopicPerMenu) {
  ReaderRun run(One_message());
  Set_help_handler([](int topic) { Recorded_topic = topic; });
  run.keys().type("<Esc><F1>");
  run.keys().call([] { EXPECT_EQ(Recorded_topic, 40); });
  run.keys().type("<Left><F1>");
  run.keys().call([] { EXPECT_EQ(Recorded_topic, 43); });
  run.start();
  EXPECT_EQ(Recorded_topic, 43);
}

TEST(PullDownMenus, ScreenModeDialog) {
  ReaderRun run(One_message());
  Config.ReaderScreenMode = 0;  // a configuration of before the "window" mode
  run.keys().type("<A-4><Enter>");
  run.keys().snap("dialog");
  run.keys().type("   ");
  run.keys().snap("three spaces");
  run.keys().type(" ");
  run.keys().snap("four spaces");
  run.keys().type("<Esc>");
  run.keys().snap("escaped");
  run.keys().type("<A-4>m  <Enter>");
  run.keys().snap("80x50");
  run.start();
  const VideoMemory& d = run.snapshot("dialog");
  EXPECT_NE(Screen_row(d, DialogTop + 4).find("Screenmode: 80x25"), std::string::npos);
  EXPECT_NE(Screen_row(d, DialogTop + 5).find("<space> toggles * <enter> accepts"), std::string::npos);
  EXPECT_NE(Screen_row(run.snapshot("three spaces"), DialogTop + 4).find("Screenmode: window"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("four spaces"), DialogTop + 4), Screen_row(d, DialogTop + 4));
  EXPECT_EQ(run.snapshot("escaped").Rows, 25);
  EXPECT_EQ(Screen_row(run.snapshot("escaped"), 5), "Hello");
  const VideoMemory& big = run.snapshot("80x50");
  EXPECT_EQ(big.Rows, 50);
  EXPECT_EQ(Config.ReaderScreenMode, 2);
  EXPECT_EQ(Config.TextRows, 45);
  EXPECT_EQ(Screen_row(big, 5), "Hello");
  Set_screenmode(0);
  Config.ReaderScreenMode = 0;
}

TEST(PullDownMenus, SignatureAndTaglineFiles) {
  ReaderRun run(One_message());
  BbsRecord.BbsSigFile = "old.sig";
  Config.TaglineFile = "";
  run.keys().type("<A-4>s");
  run.keys().snap("signature");
  run.keys().type("<BS><BS><BS>txt<Enter>");
  run.keys().type("<A-4>t");
  run.keys().snap("tagline");
  run.keys().type("tags.txt<Enter>");
  run.start();
  const VideoMemory& s = run.snapshot("signature");
  EXPECT_EQ(Screen_row(s, DialogTop + 4).substr(4, 46), "│ Enter your signature file for current bbs:");
  EXPECT_EQ(Screen_row(s, DialogTop + 5).substr(4, 11), "│ old.sig");
  EXPECT_NE(Screen_row(s, DialogTop + 7).find("[alt-b] - browse"), std::string::npos);
  EXPECT_NE(Screen_row(run.snapshot("tagline"), DialogTop + 4).find("Enter your tagfile file:"), std::string::npos);
  EXPECT_EQ(BbsRecord.BbsSigFile.str(), "old.txt");
  EXPECT_EQ(Program.CurrentSigFile.str(), "old.txt");
  EXPECT_EQ(Config.TaglineFile.str(), "tags.txt");
}
