// The reader's key loop end to end on the headless backend: paging,
// scrolling, next and previous, the skip rule and filters, autoscroll and
// the screensaver with a tick source the test advances.
#include <gtest/gtest.h>

#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

std::string Numbered_lines(int count, const std::string& prefix = "Line ") {
  std::string text;
  for (int i = 1; i <= count; ++i) text += prefix + std::to_string(i) + "\n";
  return text;
}

// Message 1 is alone in conference 0, while 2 and 3 share conference 1, so the first header reads
// "msg 1/3 (1/1)". The second message has 50 lines, more than a screen holds; the one-line
// messages around it let Enter move straight on.
PacketBuilder Three_messages() {
  PacketBuilder p;
  p.conference(0, "Main Board").conference(1, "Modems");
  p.message({.Conference = 0, .From = "ALICE", .Subject = "First", .Text = "One"});
  p.message({.Conference = 1, .From = "BOB", .Subject = "Second", .Text = Numbered_lines(50)});
  p.message({.Conference = 1, .From = "CAROL", .Subject = "Third", .Text = "Three"});
  return p;
}

}  // namespace

TEST(ReaderLoop, ShowsTheFirstMessageAndGreets) {
  ReaderRun run(Three_messages());
  // No key comes before this snapshot, so the greeting is still on the status row when it is
  // taken.
  run.keys().snap("start");
  run.start();
  const VideoMemory& s = run.snapshot("start");
  EXPECT_EQ(Screen_row(s, 1), " @ Test BBS                     msg 1/3 (1/1)             1 rows     100%");
  EXPECT_EQ(Screen_row(s, 3), " ALICE => ALL");
  EXPECT_EQ(Screen_row(s, 4), " Subject: First");
  EXPECT_EQ(Screen_row(s, 5), "One");
  EXPECT_EQ(Screen_row(s, 25), "There are no messages addressed to you.");
}

// Paging through the 50-line second message with 20 text rows: the first
// text row and the percentage after each key.
TEST(ReaderLoop, PagingAndScrolling) {
  struct Step {
    const char* keys;
    const char* first_row;
    const char* percent;
  };
  const Step steps[] = {
      {"<Enter>", "Line 1", "40%"},   {"<PgDn>", "Line 20", "78%"}, {"<Down>", "Line 21", "80%"},
      {"<Up>", "Line 20", "78%"},     {"<End>", "Line 32", "100%"}, {"<Down>", "Line 32", "100%"},
      {"<PgUp>", "Line 13", "64%"},   {"<PgUp>", "Line 1", "40%"},  {"<Up>", "Line 1", "40%"},
      {"<PgDn><PgDn>", "Line 39", "100%"}, {"<Home>", "Line 1", "40%"}, {" ", "Line 20", "78%"},
  };
  ReaderRun run(Three_messages());
  // Keys are only queued here and run inside start(), so the snapshots are checked in a second
  // loop. The steps share one session and each begins where the one before it stopped: adding or
  // moving a step changes what the later ones must expect.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    run.keys().type(steps[i].keys);
    run.keys().snap(std::to_string(i));
  }
  run.start();
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const VideoMemory& s = run.snapshot(std::to_string(i));
    EXPECT_EQ(Screen_row(s, 5), steps[i].first_row) << "after step " << i << " " << steps[i].keys;
    // Index 69 is column 70, where the percentage begins.
    EXPECT_EQ(Screen_row(s, 1).substr(69), steps[i].percent) << "after step " << i;
  }
}

TEST(ReaderLoop, NextAndPreviousAtTheEnds) {
  ReaderRun run(Three_messages());
  // At either end the reader stays where it is: "-" on the first message, and Enter or space on
  // the last one, although its text is already shown in full.
  run.keys().type("-");
  run.keys().snap("minus on first");
  run.keys().type("<Right><Right>");
  run.keys().snap("last");
  run.keys().type("<Enter> ");
  run.keys().snap("enter and space on last");
  run.keys().type("<Left>");
  run.keys().snap("left");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("minus on first"), 4), " Subject: First");
  EXPECT_EQ(Screen_row(run.snapshot("last"), 4), " Subject: Third");
  EXPECT_EQ(Screen_row(run.snapshot("enter and space on last"), 4), " Subject: Third");
  EXPECT_EQ(Screen_row(run.snapshot("left"), 4), " Subject: Second");
  // Leaving a message marks it read and records it, most recent first.
  EXPECT_EQ(MessageFlags[0] & FlagRead, FlagRead);
  // The history holds zero-based message indexes: 2 is "Third", left last by <Left>, and 1 is
  // "Second", left before that by the second <Right>.
  EXPECT_EQ(Program.MessageHistory[0], 2);
  EXPECT_EQ(Program.MessageHistory[1], 1);
}

TEST(ReaderLoop, LeftAndRightNeedTheirSetting) {
  ReaderRun run(Three_messages());
  // The same <Right> moves to the next message in the test above, where this setting is not
  // touched, so it is this line that keeps the first message on the screen.
  Config.LeftRightKeys = 0;
  run.keys().type("<Right>");
  run.keys().snap("right");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("right"), 4), " Subject: First");
}

TEST(ReaderLoop, SkipReadPassesOverReadMessagesButShowsTheLast) {
  PacketBuilder p;
  p.conference(0, "Main");
  for (int i = 1; i <= 5; ++i) p.message({.Subject = "S" + std::to_string(i)});
  ReaderRun run(p);
  Config.SkipReadMessages = 1;
  // The flags are zero-based, so S2, S3 and S5 start as read. S3 is also marked, which does not
  // save it from being skipped.
  MessageFlags[1] = FlagRead;
  MessageFlags[2] = FlagRead | FlagMarked;
  MessageFlags[4] = FlagRead;
  // Filters are not consulted while read messages are skipped.
  BbsFilters = {BbsFilter{1, {}}};
  BbsFilters[0].Text = "S4";
  // The number of filters is kept in the BBS record, apart from the list itself, so a test that
  // sets up a filter has to set both.
  BbsRecord.BbsFilterCount = 1;
  run.keys().type("<Enter>");
  run.keys().snap("first enter");
  run.keys().type("<Enter>");
  run.keys().snap("second enter");
  // Leaving S1 and S4 has marked them read, so going back from S5 finds no unread message and
  // stops at the first. Without the skip rule two steps back would show S3.
  run.keys().type("--");
  run.keys().snap("back");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("first enter"), 4), " Subject: S4");
  EXPECT_EQ(Screen_row(run.snapshot("second enter"), 4), " Subject: S5");
  EXPECT_EQ(Screen_row(run.snapshot("back"), 4), " Subject: S1");
}

TEST(ReaderLoop, FiltersSkipMessages) {
  struct Case {
    uint8_t type;
    const char* filter;
    const char* shown_after_enter;  // subject of the message Enter shows
  };
  // Messages: 1 JOE => ALL "Hi", 2 JOE => SYSOP "Re: Hello", 3 ANN => SYSOP "Hello", 4 ANN => ALL "End".
  const Case cases[] = {
      {2, "=> SYSOP", "End"},      {2, "joe => sysop", "Hello"}, {2, "JOE", "Hello"},
      {2, "JOE =>", "Hello"},      {1, "Hello", "End"},          {1, "hello", "Re: Hello"},
  };
  for (const Case& c : cases) {
    PacketBuilder p;
    p.conference(0, "Main");
    p.message({.From = "JOE", .To = "ALL", .Subject = "Hi"});
    p.message({.From = "JOE", .To = "SYSOP", .Subject = "Re: Hello"});
    p.message({.From = "ANN", .To = "SYSOP", .Subject = "Hello"});
    p.message({.From = "ANN", .To = "ALL", .Subject = "End"});
    ReaderRun run(p);
    // With stripping off the header shows the subject as it was sent, so "Re: Hello" and "Hello"
    // can be told apart in the snapshot.
    Config.StripRe = 0;  // the filter strips the prefix itself
    BbsFilters = {BbsFilter{c.type, {}}};
    BbsFilters[0].Text = c.filter;
    BbsRecord.BbsFilterCount = 1;
    run.keys().type("<Enter>");
    run.keys().snap("next");
    run.start();
    std::string subject = Screen_row(run.snapshot("next"), 4);
    if (std::string(c.filter) == "JOE") {
      // "JOE" is compared with the key "JOE =>" and never matches.
      EXPECT_EQ(subject, " Subject: Re: Hello") << c.filter;
    } else {
      EXPECT_EQ(subject, std::string(" Subject: ") + c.shown_after_enter) << c.filter;
    }
  }
}

// The 60-line example: 20 text rows, 5 rows to wait, a step every 9 ticks.
TEST(ReaderLoop, AutoscrollStepsThroughAMessageAndMovesOn) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Long", .Text = Numbered_lines(60)});
  p.message({.Subject = "After"});
  ReaderRun run(p);
  Config.AutoscrollDelay = 5;
  Config.AutoscrollRows = 5;
  run.keys().type("c");
  // The callbacks fill both vectors by reference while start() runs, so they must outlive that
  // call. The entry at index i is the state after step i + 1.
  std::vector<std::pair<int32_t, int32_t>> seen;  // (TopLine, AutoscrollRow) after each step
  std::vector<int32_t> message;
  for (int step = 1; step <= 65; ++step) {
    // Nine ticks make exactly one step at a delay of 5, so every callback sees the result of a
    // single step.
    run.keys().ticks(9);
    run.keys().call([&] {
      seen.push_back({Reader.TopLine, Reader.AutoscrollRow});
      message.push_back(Reader.CurrentMessage);
    });
    if (step == 64) run.keys().snap("step 64");
  }
  run.start();
  // Stops the test here if a callback did not run, since the lines below index up to entry 64.
  ASSERT_EQ(seen.size(), 65u);
  EXPECT_EQ(seen[18].first, 0);   // step 19: the first screen still stands
  EXPECT_EQ(seen[19].first, 1);   // step 20: the first line scrolls away
  EXPECT_EQ(seen[20].second, 21);
  EXPECT_EQ(seen[21].second, 23);  // step 22: re-synchronised from 21 to 22, then counted
  EXPECT_EQ(seen[21].first, 3);
  EXPECT_EQ(seen[58].first, 40);
  EXPECT_EQ(seen[59].first, 41);  // step 60: the view has reached its end
  EXPECT_EQ(message[63], 0);
  // After step 22 the row counter is one ahead of the step number, so step 64 stands on row 65.
  // That is the 60 lines plus the 5 rows to wait, and the step after it leaves the message.
  EXPECT_EQ(message[64], 1);      // step 65: the next message
  EXPECT_EQ(Screen_row(run.snapshot("step 64"), 25), "Autoscrolling on row 65");
}

TEST(ReaderLoop, AutoscrollDelaysAndTheSwitch) {
  struct Case {
    int delay;
    int ticks_per_step;
  };
  // Both cases come to 1.8 ticks per unit of delay: 10 gives 18 ticks and 5 gives 9.
  for (Case c : {Case{10, 18}, Case{5, 9}}) {
    PacketBuilder p;
    p.conference(0, "Main");
    p.message({.Text = Numbered_lines(40)});
    ReaderRun run(p);
    Config.AutoscrollDelay = static_cast<uint8_t>(c.delay);
    Config.TextRows = 20;
    run.keys().type("c");
    int32_t before = -1, after = -1;
    // Stops one tick short and then adds the last one, which pins the step to the exact tick: the
    // row is 0 before it and 1 after it.
    run.keys().ticks(c.ticks_per_step - 1);
    run.keys().call([&] { before = Reader.AutoscrollRow; });
    run.keys().ticks(1);
    run.keys().call([&] { after = Reader.AutoscrollRow; });
    run.start();
    EXPECT_EQ(before, 0) << c.delay;
    EXPECT_EQ(after, 1) << c.delay;
  }
  // With a delay of 0 the switch stays off.
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({});
  ReaderRun run(p);
  Config.AutoscrollDelay = 0;
  run.keys().type("c");
  run.keys().call([] { EXPECT_EQ(Reader.AutoscrollOn, 0); });
  run.start();
}

TEST(ReaderLoop, ScreensaverComesAfterTheDelayAndGoesOnAKey) {
  ReaderRun run(Three_messages());
  Config.ScreensaverDelayMinutes = 1;
  // The delay is held in minutes and in ticks, 1092 to the minute, and the test sets both. After
  // 1091 ticks the message still stands; tick 1092 blanks the screen.
  Program.ScreensaverDelayTicks = 1092;
  run.keys().ticks(1091);
  run.keys().snap("before");
  run.keys().ticks(1);
  run.keys().snap("saver");
  run.keys().type("x");
  run.keys().snap("back");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("before"), 5), "One");
  const VideoMemory& saver = run.snapshot("saver");
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(Screen_row(saver, row), "") << row;
  // The mask keeps the background bits of the attribute, so the check proves black cells and not
  // just blanks on some other colour.
  EXPECT_EQ(saver.at(1, 5).Attr & 0x70, 0);  // black
  EXPECT_EQ(Screen_row(run.snapshot("back"), 5), "One");
  EXPECT_EQ(Screen_row(run.snapshot("back"), 4), " Subject: First");
}

TEST(ReaderLoop, NoScreensaverWithoutDelay) {
  ReaderRun run(Three_messages());
  Config.ScreensaverDelayMinutes = 0;
  Program.ScreensaverDelayTicks = 0;
  // Far longer than any one-minute delay: over 91 minutes at 1092 ticks each.
  run.keys().ticks(100000);
  run.keys().snap("later");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("later"), 5), "One");
}

// The reader sleeps until the screensaver or the next autoscroll step is
// due, and with neither until a key comes: it never wakes just to look.
TEST(ReaderLoop, IdleSleepsUntilSomethingIsDue) {
  struct Case {
    int saver_minutes;
    bool autoscroll;
    int first_wait, after_five_ticks;
  };
  // A wait is counted at 55 for each tick left, and -1 is a wait without limit. With both timers
  // running the nearer one decides, so the last case gives 9 ticks and not 1092. Five ticks later
  // 4 are left, or 1087 for the screensaver alone.
  for (Case c : {Case{0, false, -1, -1}, Case{1, false, 1092 * 55, 1087 * 55}, Case{0, true, 9 * 55, 4 * 55},
                 Case{1, true, 9 * 55, 4 * 55}}) {
    PacketBuilder p;
    p.conference(0, "Main");
    p.message({.Text = Numbered_lines(40)});
    ReaderRun run(p);
    Config.ScreensaverDelayMinutes = static_cast<uint8_t>(c.saver_minutes);
    Program.ScreensaverDelayTicks = c.saver_minutes * 1092;
    Config.AutoscrollDelay = 5;
    if (c.autoscroll) run.keys().type("c");
    std::size_t first = 0;
    // Notes how many waits there have been by now, so entry first - 1 is the wait during which
    // this callback came. The next entry is the wait the ticks end, and first + 1 the one after
    // the five ticks.
    run.keys().call([&] { first = run.keys().waits().size(); });
    run.keys().ticks(5);
    run.keys().snap("idle");
    run.start();
    const std::vector<int>& waits = run.keys().waits();
    // Guards the two index reads below, the higher of which is first + 1.
    ASSERT_GE(waits.size(), first + 2) << c.saver_minutes;
    EXPECT_EQ(waits[first - 1], c.first_wait) << c.saver_minutes << c.autoscroll;
    EXPECT_EQ(waits[first + 1], c.after_five_ticks) << c.saver_minutes << c.autoscroll;
  }
}

TEST(ReaderLoop, GreetingCountsMessagesAddressedToTheUser) {
  struct Case {
    int to_user;
    const char* greeting;
  };
  // With 751 messages to the user both counters end at 0 and the greeting says there are none, as
  // if nothing had been found.
  for (Case c : {Case{1, "There is 1 message addressed to you."}, Case{2, "There are 2 messages addressed to you."},
                 Case{751, "There are no messages addressed to you."}}) {
    PacketBuilder p;
    p.conference(0, "Main");
    for (int i = 0; i < c.to_user; ++i) p.message({.To = "john smith"});
    // Written by the user and not to him: it adds one to PersonalTotal but nothing to
    // PersonalCount, so two addressed messages give 2 and 3.
    p.message({.From = "JOHN SMITH", .To = "ALL"});
    ReaderRun run(p);
    run.keys().snap("start");
    run.start();
    EXPECT_EQ(Screen_row(run.snapshot("start"), 25), c.greeting);
    EXPECT_EQ(Reader.PersonalCount, c.to_user > 750 ? 0 : c.to_user);
    EXPECT_EQ(Reader.PersonalTotal, c.to_user > 750 ? 0 : c.to_user + 1);  // the name in any case
  }
}

TEST(ReaderLoop, KeysWithShiftCtrlAndAlt) {
  ReaderRun run(Three_messages());
  // Macro 0 would belong to F1, but that key opens the help. Its text must never show up: the
  // status row still reads "macro two" after F1.
  Config.FunctionKeyMacros[0] = "echo never";
  Config.FunctionKeyMacros[1] = "echo macro two";
  run.keys().type("J");
  run.keys().snap("shift-j");
  run.keys().type("<Esc>");
  run.keys().type("<C-j>");
  run.keys().snap("ctrl-j");
  run.keys().type("<F2>");
  run.keys().snap("f2");
  run.keys().type("<F1><Esc>");  // help, closed again
  run.keys().snap("f1");
  run.keys().type("<A-j>");
  run.keys().snap("alt-j");
  run.keys().type("<A-x>");
  // Alt-X closes the packet without asking to leave the program, so start() returns true and
  // QuitRequested stays 0.
  EXPECT_TRUE(run.start());
  EXPECT_NE(Screen_row(run.snapshot("shift-j"), 9).find("│  Jump to message (1-3):"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("ctrl-j"), 9), "");
  EXPECT_EQ(Screen_row(run.snapshot("f2"), 25), "macro two");
  EXPECT_EQ(Screen_row(run.snapshot("f1"), 25), "macro two");
  EXPECT_EQ(run.keys().suspends(), 1);  // Alt-J ran the shell
  EXPECT_EQ(Program.QuitRequested, 0);
}
