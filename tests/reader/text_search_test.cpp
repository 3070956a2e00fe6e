// The text search through the reader: which message "z" finds, with its
// options and operators, and where the view lands in a long message.
#include <gtest/gtest.h>

#include "qwk/packet_model.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

PacketBuilder Pets() {
  PacketBuilder p;
  p.conference(0, "Main");
  const char* texts[] = {
      "nothing here",          "I have a cat and a bird", "dogs and Cats", "a dog only", "concat cat,\nnext",
      "the cat\nline end",     "cat at start",            "the dog and the cat",
  };
  for (const char* text : texts) p.message({.Subject = "Pets", .Text = text});
  p.message({.From = "JOE", .To = "SYSOP", .Text = "plain"});
  p.message({.Text = "A long line of text before the word sm\x94rg\x86sbord appears"});
  return p;
}

// What one search left: the message shown, its top line, and whether the
// "not found" notice came up.
struct Outcome {
  int32_t Message;
  int32_t TopLine;
  bool NotFound;
};

// Runs each command line from the Tab dialog; a key after each one closes
// a notice and does nothing in the reader.
std::vector<Outcome> Run_searches(ReaderRun& run, const std::vector<std::string>& keys) {
  std::vector<Outcome> outcomes;
  for (const std::string& k : keys) {
    run.keys().type(k);
    run.keys().call([&run, &outcomes] {
      bool notice = Screen_text(run.screen()).find("Text string not found.") != std::string::npos;
      outcomes.push_back({Reader.CurrentMessage, Reader.TopLine, notice});
    });
    run.keys().type("x");
  }
  run.start();
  return outcomes;
}

Outcome One_search(int32_t from, const std::string& line) {
  ReaderRun run(Pets());
  Reader.CurrentMessage = from;
  auto outcomes = Run_searches(run, {"<Tab>" + line + "<Enter>"});
  return outcomes.empty() ? Outcome{-2, 0, false} : outcomes[0];
}

}  // namespace

TEST(TextSearch, FindsTheNextMessageWithTheText) {
  struct Case {
    int32_t From;
    const char* Line;
    int32_t Found;  // -1: "Text string not found."
  };
  const Case cases[] = {
      {0, "z cat", 1},           {1, "z cat", 2},           {1, "z cat /C", 4},        {0, "z Cat /c", 2},
      {1, "z /W cat", 5},        {5, "z /W cat", 6},        {0, "z cat AND dog", 2},   {2, "z cat AND dog", 7},
      {0, "z cat and dog", 2},   {2, "z cat OR dog", 3},    {3, "z bird OR cat", 4},   {0, "z joe => sysop", 8},
      {0, "z Pets", 1},          {0, "z zebra", -1},        {9, "z cat", -1},          {0, "z /W /NW cats", 2},
      {0, "z SMÖRGÅSBORD", 9},   {0, "z smörgåsbord /C", 9}, {0, "z Smörgåsbord /C", -1},
      // Names match in any case, the subject only as written when case counts.
      {0, "z joe /C", 8},        {0, "z pets /C", -1},      {0, "z Pets /C", 1},
  };
  for (const Case& c : cases) {
    Outcome o = One_search(c.From, c.Line);
    EXPECT_EQ(o.NotFound, c.Found < 0) << c.Line << " from " << c.From;
    EXPECT_EQ(o.Message, c.Found < 0 ? c.From : c.Found) << c.Line << " from " << c.From;
  }
  EXPECT_EQ(Config.SearchCaseSensitive, 0);  // the options hold for one search
  EXPECT_EQ(Config.SearchWholeWords, 0);
}

// "z" alone and the key n go on from the message found last.
TEST(TextSearch, ContinuesTheLastSearch) {
  ReaderRun run(Pets());
  auto o = Run_searches(run, {"<Tab>z<Enter>", "<Tab>z cat<Enter>", "<Tab>z<Enter>", "n", "z<Enter>"});
  ASSERT_EQ(o.size(), 5u);
  EXPECT_EQ(o[0].Message, 0);  // nothing to continue: only the screen comes back
  EXPECT_FALSE(o[0].NotFound);
  EXPECT_EQ(o[1].Message, 1);
  EXPECT_EQ(o[2].Message, 2);
  EXPECT_EQ(o[3].Message, 4);
  EXPECT_EQ(o[4].Message, 5);  // the search dialog offers the last text
  EXPECT_EQ(Program.LastSearchText.str(), "cat");
}

TEST(TextSearch, PassesOverReadMessagesWhenTheyAreSkipped) {
  ReaderRun run(Pets());
  Config.SkipReadMessages = 1;
  MessageFlags[1] = FlagRead;
  auto o = Run_searches(run, {"<Tab>z bird OR cat<Enter>"});
  ASSERT_EQ(o.size(), 1u);
  EXPECT_EQ(o[0].Message, 2);
}

// 1200 messages over three conferences, the needle in the texts of a few
// and the subject of one; messages.dat holds the conferences' messages in
// turns when `interleave` is set, so the 411th message (the second
// conference's 11th) lies before the 351st in the file.
PacketBuilder Needles(bool interleave) {
  PacketBuilder p;
  p.conference(1, "One").conference(2, "Two").conference(3, "Three").interleave_conferences(interleave);
  for (int i = 0; i < 1200; ++i) {
    TestMessage m;
    m.Conference = static_cast<uint16_t>(1 + i / 400);
    m.Text = "hay " + std::to_string(i);
    if (i == 3 || i == 350 || i == 410 || i == 530 || i == 800 || i == 1199) m.Text += " and a needle";
    if (i == 1000) m.Subject = "Needle";
    p.message(m);
  }
  return p;
}

TEST(TextSearch, FindsTheSameMessagesWhereverThePacketHoldsThem) {
  for (bool interleave : {false, true}) {
    for (bool skip : {false, true}) {
      SCOPED_TRACE(std::string(interleave ? "interleaved" : "in order") + (skip ? ", read ones skipped" : ""));
      ReaderRun run(Needles(interleave));
      Config.SkipReadMessages = skip ? 1 : 0;
      if (skip) MessageFlags[350] = MessageFlags[800] = FlagRead;
      const bool turns = Packet.MessageIndex[410].Block < Packet.MessageIndex[350].Block;
      EXPECT_EQ(turns, interleave);
      auto o = Run_searches(run, std::vector<std::string>(skip ? 6 : 8, "<Tab>z needle<Enter>"));
      std::vector<int32_t> found;
      for (const Outcome& outcome : o) found.push_back(outcome.NotFound ? -1 : outcome.Message);
      const std::vector<int32_t> all = {3, 350, 410, 530, 800, 1000, 1199, -1};
      const std::vector<int32_t> unread = {3, 410, 530, 1000, 1199, -1};
      EXPECT_EQ(found, skip ? unread : all);
    }
  }
}

// With "Locate searches" on, a match deep in the text brings its line to
// the top, or the line before when the match starts a line; the long first
// line shows as three lines. A match in the subject leaves the view alone.
TEST(TextSearch, LocatesTheMatchInALongMessage) {
  PacketBuilder p;
  p.conference(0, "Main").message({});
  auto long_text = [](const std::string& line_60) {
    std::string text = std::string(200, 'w') + "\n";
    for (int k = 1; k < 100; ++k) text += (k == 60 ? line_60 : "line " + std::to_string(k)) + "\n";
    return text;
  };
  p.message({.Subject = "A needle subject", .Text = long_text("line 60")});
  p.message({.Text = long_text("find the needle here")});
  p.message({.Text = long_text("needle at the start")});
  p.message({.Text = "needle"});
  ReaderRun run(p);
  Config.SearchLocate = 1;
  std::vector<std::string> rows;
  run.keys().type("<Tab>z needle<Enter>");
  run.keys().call([&run, &rows] { rows.push_back(Screen_row(run.screen(), 5)); });
  for (int k = 0; k < 3; ++k) {
    run.keys().type("n");
    run.keys().call([&run, &rows] { rows.push_back(Screen_row(run.screen(), 5)); });
  }
  run.start();
  ASSERT_EQ(rows.size(), 4u);
  EXPECT_EQ(rows[0], std::string(80, 'w'));
  EXPECT_EQ(rows[1], "find the needle here");
  EXPECT_EQ(rows[2], "line 59");
  EXPECT_EQ(rows[3], "needle");
  EXPECT_EQ(Reader.CurrentMessage, 4);
}

// A match in a line wider than the screen lands on the row it is shown in,
// the words of the line kept whole.
TEST(TextSearch, LocatesTheMatchInALineBrokenBetweenWords) {
  std::string text;
  for (int k = 1; k < 100; ++k) text += (k == 60 ? std::string(77, 'a') + " the needle here" : "line " + std::to_string(k)) + "\n";
  PacketBuilder p;
  p.conference(0, "Main").message({.Text = "nothing here"}).message({.Text = text});
  ReaderRun run(p);
  Config.SearchLocate = 1;
  std::vector<std::string> rows;
  run.keys().type("<Tab>z needle<Enter>");
  run.keys().call([&run, &rows] {
    rows.push_back(Screen_row(run.screen(), 5));
    rows.push_back(Screen_row(run.screen(), 6));
  });
  run.start();
  ASSERT_EQ(rows.size(), 2u);
  EXPECT_EQ(rows[0], "the needle here");
  EXPECT_EQ(rows[1], "line 61");
}

namespace {

// A packet of one message before the one to search, then `text`.
PacketBuilder One_after(const std::string& text) {
  PacketBuilder p;
  p.conference(0, "Main").message({.Text = "nothing here"}).message({.Text = text});
  return p;
}

}  // namespace

// The search reads a message in ANSI colour as the reader shows it: its
// text without the colour sequences, unless "ansi" shows them.
TEST(TextSearch, FindsTheTextOfAColouredMessageWithoutItsColourCodes) {
  const std::string coloured = "a \x1b[31mred \x1b[1;33mline\x1b[0m here\nplain";
  struct Case {
    const char* Keys;
    bool Found;
  };
  const Case cases[] = {
      {"<Tab>z red line<Enter>", true},
      {"<Tab>z /W red line here<Enter>", true},
      {"<Tab>z 33m<Enter>", false},
      {"<Tab>z [31m<Enter>", false},
      {"<Tab>ansi<Enter><Tab>z 33m<Enter>", true},
  };
  for (const Case& c : cases) {
    ReaderRun run(One_after(coloured));
    Reader.AnsiOff = 0;  // "ansi" holds for the program run
    auto o = Run_searches(run, {c.Keys});
    ASSERT_EQ(o.size(), 1u) << c.Keys;
    EXPECT_EQ(o[0].Message, c.Found ? 1 : 0) << c.Keys;
    EXPECT_EQ(o[0].NotFound, !c.Found) << c.Keys;
  }
  Reader.AnsiOff = 0;
}

// "Locate searches" brings the line of the match to the top of the text
// area in a message in ANSI colour, in one whose net header lines are
// taken out, in one with kludge lines at the top and in an ANSI picture
// (its rows indented by cursor moves), as in a plain message.
TEST(TextSearch, LocatesTheMatchInTheTextAsShown) {
  enum TextKind { Plain, Colour, Kludges, Picture };
  auto text = [](TextKind kind, int headers) {
    std::string t;
    if (kind == Kludges)
      t = "@MSGID: <5f3a.1.general@bbs.example.org>\n@VIA: HUB/NODE/ANOTHER/HOP/AND/ONE/MORE/HOP/TO/GO\n"
          "@TZ: 1000\n@REPLYTO: someone.with.a.long.name@mail.example.org\n\n";
    if (kind == Picture) t = "\x1b[2J";
    for (int k = 0; k < headers; ++k) t += (k % 2 ? "Path: a!b!c!d!e!f!g\n" : "Newsgroups: alt.test.group\n");
    for (int k = 1; k < 100; ++k) {
      std::string line = k == 60 ? "find the needle here" : "line " + std::to_string(k);
      if (kind == Colour) line = "\x1b[1;3" + std::to_string(k % 8) + "m" + line + "\x1b[0m";
      if (kind == Picture && k != 60) line = "\x1b[12C" + line;
      t += line + "\n";
    }
    return t;
  };
  struct Case {
    const char* Name;
    TextKind Kind;
    int Headers;
    uint8_t Strip;
    const char* Next;  // the row below the match
  };
  const Case cases[] = {
      {"plain", Plain, 0, 0, "line 61"},
      {"coloured", Colour, 0, 0, "line 61"},
      {"net headers stripped", Plain, 40, 1, "line 61"},
      {"coloured, net headers stripped", Colour, 40, 1, "line 61"},
      {"kludge lines", Kludges, 0, 0, "line 61"},
      {"picture", Picture, 0, 0, "            line 61"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.Name);
    ReaderRun run(One_after(text(c.Kind, c.Headers)));
    Reader.AnsiOff = 0;
    Config.SearchLocate = 1;
    BbsRecord.BbsStripNetHeaders = c.Strip;
    std::vector<std::string> rows;
    run.keys().type("<Tab>z needle<Enter>");
    run.keys().call([&run, &rows] {
      rows.push_back(Screen_row(run.screen(), 5));
      rows.push_back(Screen_row(run.screen(), 6));
    });
    run.start();
    ASSERT_EQ(rows.size(), 2u);
    EXPECT_EQ(rows[0], "find the needle here");
    EXPECT_EQ(rows[1], c.Next);
    EXPECT_EQ(Reader.CurrentMessage, 1);
  }
}

// The search reads the text the screen shows: kludge lines at the top are
// header data, not text, and a picture is searched as it is drawn.
TEST(TextSearch, FindsOnlyTheTextAsShown) {
  const struct {
    const char* Text;
    const char* Keys;
    bool Found;
  } cases[] = {
      {"@MSGID: <5f3a.1.general@bbs.example.org>\n@TZ: 1000\nHello", "<Tab>z example.org<Enter>", false},
      {"@MSGID: <5f3a.1.general@bbs.example.org>\n@TZ: 1000\nHello", "<Tab>z 1000<Enter>", false},
      {"@MSGID: <5f3a.1.general@bbs.example.org>\n@TZ: 1000\nHello", "<Tab>z hello<Enter>", true},
      // "A" moved over by the cursor and written over with "B".
      {"\x1b[2JxxA\x1b[1DB yy", "<Tab>z xxA<Enter>", false},
      {"\x1b[2JxxA\x1b[1DB yy", "<Tab>z xxB yy<Enter>", true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(c.Text) + " " + c.Keys);
    ReaderRun run(One_after(c.Text));
    Reader.AnsiOff = 0;
    auto o = Run_searches(run, {c.Keys});
    ASSERT_EQ(o.size(), 1u);
    EXPECT_EQ(o[0].NotFound, !c.Found);
  }
}
