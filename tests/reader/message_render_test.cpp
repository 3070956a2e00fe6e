// Rendering messages of a real messages.dat: the lines and colours the
// reader gets, the header strings, and what reaches the screen.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "host/headless_backend.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "reader/message_render.h"
#include "reader/reader_state.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/headless_run.h"
#include "support/packet_builder.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

// Writes small packets to a temporary directory, renders one message through Load_message and
// compares the results with tables of cases. The fixture resets the global Config, Packet, Reader
// and BbsRecord before each test, and its Load builds messages.dat and the index together, then
// renders. The tests afterwards read the wrapped text, the line colours, the header strings and
// the screen from those globals. Settings that affect rendering must therefore be assigned before
// Load, and they stay in force for later cases of the same test.
constexpr uint8_t Normal = 0x17, Quote = 0x1E, Tagline = 0x1B, Special = 0x1A;

// "\n" stands for the E3h line end; nothing else is added.
std::string Q(const std::string& text) {
  std::string out = text;
  std::replace(out.begin(), out.end(), '\n', '\xE3');
  return out;
}

// Fills up to a multiple of 128 with blanks: 6 bytes get 122 of them. A text that is already a
// multiple, the empty one included, gets none, which the last test relies on.
std::string Padded(const std::string& raw) {
  std::string out = raw;
  if (out.size() % 128) out.append(128 - out.size() % 128, ' ');
  return out;
}

// The last line gets its line end too, so a joined text never leaves an unterminated line.
std::string Join(const std::vector<std::string>& lines) {
  std::string out;
  for (const auto& l : lines) out += l + "\n";
  return out;
}

struct RenderTest : ::testing::Test {
  HeadlessBackend backend;
  TempDir dir;

  // The globals outlive a test, so each field a test may change is put back here.
  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.HeaderFg = 15;
    Config.HeaderBg = 1;
    // These numbers make up the four attributes above, background in the high half: 1 and 7 give
    // 0x17, 1 and 14 give 0x1E. Changing one side alone turns the letters of Classes into question
    // marks.
    Config.MessageFg = 7;
    Config.MessageBg = 1;
    Config.QuoteFg = 14;
    Config.TaglineFg = 11;
    Config.SpecialFg = 10;
    Config.InfoFg = 0;
    Config.InfoBg = 3;
    Set_screenmode(0);
    // Assigned after Set_screenmode, so 5 holds whatever that call does. The screen checks count
    // on row 5 being the first text row.
    Config.TextTop = 5;
    BbsRecord = BbsRecordData{};
    Program.EliteMode = 0;
    Packet = PacketModel{};
    Packet.BbsName = "Test BBS";
    Packet.UserName = "JOHN SMITH";
    // Only numbers 0 and 17 are listed; the area test uses 20 as one the table lacks.
    Packet.ConferenceTable = {Conference{0, {}}, Conference{17, {}}};
    Packet.ConferenceTable[0].Name = "Main Board";
    Packet.ConferenceTable[1].Name = "Modems";
    MessageFlags.clear();
    Reader.Rot13Mode = 0;
    Reader.MessageView = MessageViewData{};
    StatusText.clear();
  }
  // The backend is a member of the fixture and is destroyed with it, so the global pointer must
  // not outlast the test.
  void TearDown() override {
    Reader.MessagesFile.close();
    Set_backend(nullptr);
  }

  // Writes messages.dat (texts as given, blank-padded to whole blocks),
  // builds the index, opens the file and renders message `current`.
  // `keep` cuts messages.dat to that many bytes.
  void Load(const std::vector<TestMessage>& messages, int current = 0, long keep = -1) {
    // The packet block, 128 bytes, comes before the first message.
    std::string dat = Padded("Produced by a test");
    Packet.MessageIndex.clear();
    // Load runs many times in one test, so the index and the counts start afresh; otherwise
    // messages of the previous case would be added in.
    Packet.ConferenceMessageCounts.fill(0);
    for (std::size_t i = 0; i < messages.size(); ++i) {
      std::string text = Padded(Q(messages[i].Text));
      // Blocks count from 1. With only the packet block written, 128 / 128 + 1 gives 2 for the
      // first header; after a message with one text block the next header is block 4.
      int32_t block = static_cast<int32_t>(dat.size() / 128) + 1;
      // The count handed over includes the header itself, so a text of one block makes 2.
      dat += Qwk_header_block(messages[i], static_cast<int>(i), static_cast<int>(1 + text.size() / 128));
      dat += text;
      Packet.MessageIndex.push_back({block, messages[i].Conference});
      ++Packet.ConferenceMessageCounts[messages[i].Conference];
    }
    // Cut only after the index is complete, so the index can still point at blocks the file has
    // lost.
    if (keep >= 0) dat.resize(static_cast<std::size_t>(keep));
    Write_file(dir.file("messages.dat"), dat);
    Packet.MessageCount = static_cast<uint16_t>(messages.size());
    MessageFlags.assign(messages.size(), 0);
    // A failed ASSERT leaves only this function, not the calling test, and it needs the function
    // to return void.
    ASSERT_TRUE(Reader.MessagesFile.open(dir.file("messages.dat"), DosFile::Mode::Read));
    Reader.CurrentMessage = current;
    Load_message();
  }
  void Load_text(const std::string& text) {
    TestMessage m;
    m.Text = text;
    Load({m});
  }

  // The LineCount lines of TextBuffer, trailing blanks cut.
  static std::vector<std::string> Lines() {
    // Cuts the buffer at its E3h bytes, LineCount times. This relies on each counted line being
    // closed by an E3h, the last one as well.
    std::vector<std::string> lines;
    std::size_t start = 0;
    for (int32_t j = 0; j < Reader.LineCount; ++j) {
      std::size_t end = Reader.TextBuffer.find('\xE3', start);
      std::string line = Reader.TextBuffer.substr(start, end - start);
      // For a line of blanks alone, find_last_not_of gives npos, and npos + 1 is 0, so the whole
      // line is erased and compares equal to "".
      line.erase(line.find_last_not_of(' ') + 1);
      lines.push_back(line);
      start = end + 1;
    }
    return lines;
  }
  // Turns the colour of each counted line into a letter, so that a case can state its colours as a
  // string. An attribute outside the four becomes a question mark and fails the comparison.
  static std::string Classes() {
    std::string out;
    for (int32_t j = 0; j < Reader.LineCount; ++j) {
      uint8_t a = Reader.LineColors[static_cast<std::size_t>(j)];
      out += a == Normal ? 'N' : a == Quote ? 'Q' : a == Tagline ? 'T' : a == Special ? 'S' : '?';
    }
    return out;
  }
  // The E3h bytes from TextEnd on: the empty lines below the text.
  static long Tail_lines() {
    // TextEnd is an offset into TextBuffer. The tests ask for at least TextRows + 1 of these line
    // ends, even when the message itself is empty.
    return std::count(Reader.TextBuffer.begin() + Reader.TextEnd, Reader.TextBuffer.end(), '\xE3');
  }
};

struct LinesCase {
  const char* Name;
  std::string Text;
  std::vector<std::string> Expected;
};

// A row of exactly 80 followed by its line end yields no empty line in between, and empty lines at
// the end are dropped while those inside stay. A text of NULs still counts as one empty line.
TEST_F(RenderTest, WrapsTabsAndTrailingLines) {
  const std::string a200(200, 'a');
  const LinesCase cases[] = {
      {"200 characters", a200 + "\n", {std::string(80, 'a'), std::string(80, 'a'), std::string(40, 'a')}},
      {"exactly 80 then a break", std::string(80, 'b') + "\nx\n", {std::string(80, 'b'), "x"}},
      {"tab is one blank", "a\tb\n", {"a b"}},
      {"trailing empty lines", "Hello\n\n\n", {"Hello"}},
      {"empty lines inside", "a\n\nb\n", {"a", "", "b"}},
      {"last line unterminated", "Hello\nWorld", {"Hello", "World"}},
      {"only NUL bytes", std::string(128, '\0'), {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load_text(c.Text);
    EXPECT_EQ(Lines(), c.Expected);
    EXPECT_EQ(Reader.TextBuffer.find('\t'), std::string::npos);
    EXPECT_GE(Tail_lines(), Config.TextRows + 1);
  }
  // The text area shows the wrapped lines.
  Load_text(a200 + "\n");
  // The 200 letters wrap to 80, 80 and 40 and take rows 5, 6 and 7, which leaves row 8 empty.
  EXPECT_EQ(Screen_row(Video, 5), std::string(80, 'a'));
  EXPECT_EQ(Screen_row(Video, 7), std::string(40, 'a'));
  EXPECT_EQ(Screen_row(Video, 8), "");
}

// Lines longer than the screen break at the last blank that leaves at most
// 80 columns; only a word longer than a row is cut.
TEST_F(RenderTest, LongLinesBreakBetweenWords) {
  const std::string url = "https://example.org/" + std::string(70, 'x');  // one word of 90
  // The first text is 81 characters long, one too many, so it breaks at the blank after 73. Blanks
  // at a break vanish: "dd" starts its row without them. The word of 90 starts a new row, is cut
  // at 80, and its last 10 characters share a row with "tail".
  const LinesCase cases[] = {
      {"a word across column 80", "We talked about food, water and shelter at the club, then the survivalist courses\n",
       {"We talked about food, water and shelter at the club, then the survivalist", "courses"}},
      {"a blank right after column 80", std::string(80, 'b') + " next\n", {std::string(80, 'b'), "next"}},
      {"blanks at the break", std::string(78, 'c') + "    dd\n", {std::string(78, 'c'), "dd"}},
      {"a word longer than a row", "short " + url + " tail\n", {"short", url.substr(0, 80), url.substr(80) + " tail"}},
      {"blanks after the last word", std::string(70, 'a') + " " + std::string(20, 'b') + "    \nnext\n",
       {std::string(70, 'a'), std::string(20, 'b'), "next"}},
      {"a short line with blanks beyond column 80", "short" + std::string(100, ' ') + "\nnext\n", {"short", "", "next"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load_text(c.Text);
    EXPECT_EQ(Lines(), c.Expected);
  }
}

struct StripCase {
  const char* Name;
  uint8_t Strip;
  std::string Text;
  std::vector<std::string> Expected;
};

// A line goes only if its name matches whole up to the colon, in either case, and its line end
// stands before offset 2000. With stripping on, an unterminated last line is dropped as well.
TEST_F(RenderTest, NetHeaderLines) {
  // 199 lines of 9 characters end at offset 1990; the next line's E3h
  // stands at 1997 (before 2000), the one after it at 2005.
  std::vector<std::string> filler(199, "123456789");
  std::string near_2000 = Join(filler) + "From: z\nFrom: w\n";
  std::vector<std::string> kept_near = filler;
  kept_near.push_back("From: w");
  // Thirty lines of 80 bytes put "Path: a!b" at offset 2411, or 2400 once the 11 bytes of the
  // Subject line are gone. Both are past the limit, so it stays while the Subject line goes.
  std::vector<std::string> long_body(30, std::string(79, 'x'));
  std::vector<std::string> kept_late = long_body;
  kept_late.push_back("Path: a!b");

  // In the unterminated cases "World" is followed by 43 fill blanks, 48 columns in all.
  const StripCase cases[] = {
      {"path at the top", 1, "Path: a!b\nHello\n", {"Hello"}},
      {"from in the middle of the body", 1, "Hello\nFrom: x\nWorld\n", {"Hello", "World"}},
      {"names in any case", 1, "x-mailer: Foo\nmessage-id: <1@x>\nHello\n", {"Hello"}},
      {"not a header name", 1, "Paths: a\nFromage\n", {"Paths: a", "Fromage"}},
      {"switched off", 0, "Path: a!b\nHello\n", {"Path: a!b", "Hello"}},
      // The last line and the blanks after it stay below 80 columns, so no wrap ends it.
      {"unterminated last line dropped", 1, std::string(79, 'a') + "\nWorld", {std::string(79, 'a')}},
      {"unterminated last line kept without stripping", 0, std::string(79, 'a') + "\nWorld",
       {std::string(79, 'a'), "World"}},
      {"line ending before 2000 goes, after stays", 1, near_2000, kept_near},
      {"after offset 2000 stays", 1, "Subject: x\n" + Join(long_body) + "Path: a!b\n", kept_late},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    BbsRecord.BbsStripNetHeaders = c.Strip;
    Load_text(c.Text);
    EXPECT_EQ(Lines(), c.Expected);
  }
}

struct ScandCase {
  const char* Name;
  std::string Marks;  // special bytes put into the first line
  bool TwoBlocks;     // 2 blocks: 252 visible characters, else 125
  uint8_t Action;
  uint8_t Fix;
  bool Notice;
  bool Converted;
};

TEST_F(RenderTest, ScandinavianDetection) {
  const ScandCase cases[] = {
      {"ISO above 0.5 %, notify", "\xE4\xF6", true, 1, 0, true, false},
      {"ISO above 0.5 %, convert", "\xE4\xE4", true, 2, 0, false, true},
      {"ISO above 0.5 %, fix on", "\xE4\xF6", true, 1, 1, false, true},
      {"ISO below 0.5 %", "\xE4", true, 1, 0, false, false},
      {"ISO below 0.5 %, convert", "\xF6", true, 2, 0, false, false},
      {"7-bit: five braces, two bars", "{{{{{||", true, 1, 0, true, false},
      {"7-bit: four braces, one bar", "{{{{|", false, 2, 0, false, true},
      {"7-bit: only three braces", "{{{|", false, 1, 0, false, false},
      {"7-bit: bars outnumber braces", "{{{{|||||", false, 1, 0, false, false},
      {"7-bit: no bar", "{{{{{", false, 1, 0, false, false},
      {"7-bit: below 2.5 %", "{{{{|", true, 1, 0, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Config.AutoScandAction = c.Action;
    BbsRecord.BbsFixScand = c.Fix;
    // Lines of 79 characters: 3 of them fill 2 blocks with 252 visible
    // characters; 1 of 79 and 1 of 20 fill one block with 125.
    std::string first = c.Marks + std::string(79 - c.Marks.size(), 'x');
    // The marks replace letters of the 79 instead of adding to them, so the total stays the same
    // and only the share of marks varies.
    std::string text = c.TwoBlocks ? Join({first, std::string(79, 'y'), std::string(79, 'y')})
                                   : Join({first, std::string(20, 'y')});
    Load_text(text);
    EXPECT_EQ(Screen_row(Video, 25), c.Notice ? "Ä/Ö conversion needed" : "");
    // When no mark is left the search gives npos, the largest size_t, so the comparison is false.
    // A mark found beyond TextEnd does not count either.
    bool raw_left = Reader.TextBuffer.find_first_of("\xE4\xF6{|") < static_cast<std::size_t>(Reader.TextEnd);
    EXPECT_EQ(raw_left, !c.Converted);
    if (c.Converted) {
      // The marks open the text, so its first byte is the first mark converted. The conversion
      // table itself is pinned by the next test.
      EXPECT_EQ(Reader.TextBuffer.substr(0, 1), Fix_scand_chars(c.Marks.substr(0, 1)));
    }
  }
}

TEST_F(RenderTest, ScandConversionOfTextAndHeader) {
  // ISO and 7-bit forms meet in the same CP437 byte: E4h and "{" both give 84h, D6h and the
  // backslash both give 99h. Other characters pass through.
  EXPECT_EQ(Fix_scand_chars("\xE4{\xF6|\xC4[\xD6\\x"), "\x84\x84\x94\x94\x8E\x8E\x99\x99x");
  BbsRecord.BbsFixScand = 1;
  TestMessage m;
  m.From = "m{tt{";
  m.To = "p|ll|";
  m.Subject = "S[d\\";
  m.Text = "[\\]\n";
  Load({m});
  // Names are upper-cased besides being converted, so "{" ends as 8Eh, not 84h. The subject keeps
  // its case, as its small "d" shows.
  EXPECT_EQ(Reader.MessageView.From.str(), "M\x8ETT\x8E");
  EXPECT_EQ(Reader.MessageView.To.str(), "P\x99LL\x99");
  EXPECT_EQ(Reader.MessageView.Subject.str(), "S\x8E" "d\x99");
  EXPECT_EQ(Reader.MessageView.ShownSubject.str(), "S\x8E" "d\x99");
  EXPECT_EQ(Lines(), std::vector<std::string>{"\x8E\x99]"});
}

struct FieldCase {
  std::string Reference;
  std::string Subject;
  uint8_t StripRe;
  std::string ShownReference;
  std::string ShownSubject;
};

// A numeric reference is shown as an unsigned 16-bit value: -5 becomes 65536 - 5 = 65531, and
// -65536 becomes 0, which shows as "-". Text that is no number, or empty, is left as it is.
// StripRe takes off a single prefix, so "Re: Re: Hello" keeps one.
TEST_F(RenderTest, HeaderFields) {
  const FieldCase cases[] = {
      {"-5", "Hi", 0, "65531", "Hi"},
      {"0", "Hi", 0, "-", "Hi"},
      {"-65536", "Hi", 0, "-", "Hi"},
      {"1234", "Hi", 0, "1234", "Hi"},
      {"", "Hi", 0, "", "Hi"},
      {"12ab", "Hi", 0, "12ab", "Hi"},
      {"1", "Re: Re: Hello", 1, "1", "Re: Hello"},
      {"1", "R: x", 1, "1", "x"},
      {"1", "RE:x", 1, "1", "x"},
      {"1", "Re: x", 0, "1", "Re: x"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Reference + " / " + c.Subject);
    Config.StripRe = c.StripRe;
    TestMessage m;
    m.Reference = c.Reference;
    m.Subject = c.Subject;
    m.To = "john smith";
    m.From = "Ann";
    Load({m});
    EXPECT_EQ(Reader.MessageView.Reference.str(), c.ShownReference);
    EXPECT_EQ(Reader.MessageView.Subject.str(), c.ShownSubject);
    EXPECT_EQ(Reader.MessageView.ShownSubject.str(), c.ShownSubject);
    EXPECT_EQ(Reader.MessageView.To.str(), "JOHN SMITH");
    EXPECT_EQ(Reader.MessageView.From.str(), "ANN");
  }
}

// The packet's date has the month first; the European form swaps the first two parts and uses
// dots. The same message is loaded twice because the setting takes effect while rendering.
TEST_F(RenderTest, DayFirstDate) {
  TestMessage m;
  m.Date = "12-31-99";
  Config.EuropeanDates = 1;
  Load({m});
  EXPECT_EQ(Reader.MessageView.Date.str(), "31.12.99");
  Config.EuropeanDates = 0;
  Load({m});
  EXPECT_EQ(Reader.MessageView.Date.str(), "12-31-99");
}

struct KludgeCase {
  const char* Name;
  std::string Text;
  uint8_t StripRe;
  std::string Shown;
};

// The long subject is looked for in the first six lines, and only if the text begins with FFh; the
// line holding it needs no FFh of its own. A final N is cut off unless the value has just two
// characters, and 100 characters are cut to 68. Without a find, the header's subject is shown.
TEST_F(RenderTest, SubjectKludge) {
  const KludgeCase cases[] = {
      {"final N removed, blanks kept", "\xFF@SUBJECT: A long subject   N\nBody\n", 0, " A long subject   "},
      {"cut to 68", "\xFF@SUBJECT:" + std::string(100, 'x') + "\n", 0, std::string(68, 'x')},
      {"two characters keep their N", "\xFF@SUBJECT: N\n", 0, " N"},
      {"reply prefix with StripRe", "\xFF@SUBJECT:Re: Topic\n", 1, "Topic"},
      {"found on the sixth line", "\xFF@MSGID: 1\na\nb\nc\nd\n@SUBJECT: Six\n", 0, " Six"},
      {"not on the seventh", "\xFF@MSGID: 1\na\nb\nc\nd\ne\n@SUBJECT: Seven\n", 0, "Header"},
      {"not without FFh first", "@SUBJECT: No\n", 0, "Header"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Config.StripRe = c.StripRe;
    TestMessage m;
    m.Subject = "Header";
    m.Text = c.Text;
    Load({m});
    EXPECT_EQ(Reader.MessageView.ShownSubject.str(), c.Shown);
    EXPECT_EQ(Reader.MessageView.Subject.str(), "Header");
    EXPECT_EQ(Reader.TextBuffer.substr(0, 1), c.Text.substr(0, 1));  // the kludge line stays
  }
  Load_text("\xFF@SUBJECT: Shown\n");
  // Two blanks follow the colon: one belongs to the label and one is the kludge value's own, which
  // is not trimmed.
  EXPECT_EQ(Screen_row(Video, 4), " Subject:  Shown");
}

struct ColorCase {
  const char* Name;
  std::vector<std::string> Lines;
  std::string Classes;
};

// Quote marks are accepted after one blank or two letters, not after two blanks or four letters,
// and smileys are no quotes. Only "-- " and "--- " at the line start carry their colour on to the
// lines below; there quotes keep their own colour and empty lines stay normal.
TEST_F(RenderTest, LineClasses) {
  // Puts n plain lines above the tail, since separators and taglines count only near the end of a
  // message. In the ten-line case the "-x" with five lines below it is coloured, the one with six
  // below it is not.
  auto with_filler = [](int n, std::vector<std::string> tail) {
    std::vector<std::string> v(static_cast<std::size_t>(n), "text");
    v.insert(v.end(), tail.begin(), tail.end());
    return v;
  };
  const ColorCase cases[] = {
      {"quotes", {"  > x", " > x", "AB> x", "ABCD> x", ":-)", ": x", " :x", ":(", "x"}, "NQQNNQQNN"},
      {"signature and all after it",
       with_filler(8, {"-- ", "Name", "> quoted", "", "Town"}), "NNNNNNNNSSQNS"},
      {"two hyphens with text", with_filler(8, {"--text", "after"}), "NNNNNNNNSN"},
      {"indented separator", with_filler(8, {"  -- ", "after"}), "NNNNNNNNSN"},
      {"three hyphens", with_filler(8, {"--- ", "after"}), "NNNNNNNNSS"},
      {"four hyphens", with_filler(8, {"----", "after"}), "NNNNNNNNSN"},
      {"separator higher up", [&] {
         std::vector<std::string> v = {"-- "};
         v.insert(v.end(), 10, "text");
         return v;
       }(), "NNNNNNNNNNN"},
      {"near the end is the last seven", {"a", "a", "a", "-x", "-x", "a", "a", "a", "a", "a"}, "NNNNSNNNNN"},
      {"taglines", {"... early", "a", "a", "a", "a", "a", "a", "a", "... Tagline", ".....", " ... x", "...."},
       "NNNNNNNNTNNN"},
      {"decorations", {"[Box]", "[open", "<tag>", "*star*", "*x", "a", "a", "a", "a", "a", "a", "___", "~~~ x", "~~~~"},
       "SNSSNNNNNNNSSN"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Load_text(Join(c.Lines));
    // Checked before the classes, so a text that wrapped or lost a line is reported as that and
    // not as a wrong colour.
    ASSERT_EQ(Reader.LineCount, static_cast<int32_t>(c.Lines.size()));
    EXPECT_EQ(Classes(), c.Classes);
    // LineColors carries 50 entries beyond the last line, all in the normal colour, for rows below
    // the text.
    ASSERT_EQ(Reader.LineColors.size(), c.Lines.size() + 50);
    EXPECT_TRUE(std::all_of(Reader.LineColors.begin() + Reader.LineCount, Reader.LineColors.end(),
                            [](uint8_t a) { return a == Normal; }));
  }
  // The screen shows each row in its line's colour.
  Load_text(Join({"> quoted", "plain"}));
  // Columns 1 and 80 are both checked because the colour fills the whole row, past the end of the
  // words.
  EXPECT_EQ(Video.at(1, 5).Attr, Quote);
  EXPECT_EQ(Video.at(80, 5).Attr, Quote);
  EXPECT_EQ(Video.at(1, 6).Attr, Normal);
}

struct ModeCase {
  uint8_t Elite;
  uint8_t Rot13;
  std::string Text;
  std::string Shown;
};

// Elite mode turns small e and o into 3 and 0, lowers capital vowels, and raises small b, d, f, g
// and l, while small a, c, u and y stay. Rot13 moves letters by 13 within their case, n to a, and
// leaves digits and punctuation. The subject is untouched in both modes.
TEST_F(RenderTest, EliteAndRot13) {
  const ModeCase cases[] = {
      {1, 0, "Hello!", "H3LL0\xAD"},
      {1, 0, "AEIOUY acuy BDFG bdfg", "aeiouy acuy BDFG BDFG"},
      {0, 1, "Hello, World 42", "Uryyb, Jbeyq 42"},
      {0, 1, "nopqrstuvwxyzABC", "abcdefghijklmNOP"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Text);
    Program.EliteMode = c.Elite;
    Reader.Rot13Mode = c.Rot13;
    TestMessage m;
    m.Subject = "Secret";
    m.Text = c.Text + "\n";
    Load({m});
    EXPECT_EQ(Lines(), std::vector<std::string>{c.Shown});
    EXPECT_EQ(Reader.MessageView.ShownSubject.str(), "Secret");
  }
}

struct BeepCase {
  std::string UserName;
  std::string To;
  uint8_t BeepOn;
  int Beeps;
};

// The receiver is compared without regard to case. Two empty names are equal but must not beep, or
// a packet without a user name would beep on messages that name no receiver.
TEST_F(RenderTest, PersonalBeep) {
  const BeepCase cases[] = {
      {"JOHN SMITH", "john smith", 1, 1},
      {"JOHN SMITH", "ALL", 1, 0},
      {"JOHN SMITH", "JOHN SMITH", 0, 0},
      {"", "", 1, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.UserName + "/" + c.To);
    Packet.UserName = c.UserName;
    Config.BeepOnPersonals = c.BeepOn;
    TestMessage m;
    m.To = c.To;
    // The backend's count runs on through the cases, so only the difference belongs to this load.
    int before = backend.beeps();
    Load({m});
    EXPECT_EQ(backend.beeps() - before, c.Beeps);
  }
}

TEST_F(RenderTest, PositionInAreaAndAreaName) {
  std::vector<TestMessage> messages(6);
  for (int i = 0; i < 3; ++i) messages[static_cast<std::size_t>(i)].Conference = 0;
  messages[3].Conference = 17;
  messages[4].Conference = 17;
  messages[5].Conference = 20;  // not listed in control.dat
  // Index 3 is the first of the two messages in conference 17, hence position 1 of 2; index 2
  // below is the last of three in conference 0. The index 99 used later falls back to 5, the only
  // message of conference 20.
  Load(messages, 3);
  EXPECT_EQ(Reader.MessageView.PositionInArea, 1);
  EXPECT_EQ(Reader.MessageView.AreaCount, 2);
  EXPECT_EQ(Reader.MessageView.AreaName.str(), "Modems");
  Load(messages, 2);
  EXPECT_EQ(Reader.MessageView.PositionInArea, 3);
  EXPECT_EQ(Reader.MessageView.AreaCount, 3);
  EXPECT_EQ(Reader.MessageView.AreaName.str(), "Main Board");
  // An unlisted area is "Unknown"; past the end is the last message.
  Load(messages, 99);
  EXPECT_EQ(Reader.CurrentMessage, 5);
  EXPECT_EQ(Reader.MessageView.AreaName.str(), "Unknown");
  EXPECT_EQ(Reader.MessageView.PositionInArea, 1);
  EXPECT_EQ(Reader.MessageView.AreaCount, 1);
}

struct OutsideCase {
  const char* Name;
  std::string Blocks;  // the header's block count text
  long Keep;           // bytes of messages.dat kept, -1 all
  std::vector<std::string> Expected;
};

// A count that claims more than the file holds yields the text that is there: "50" still gives
// "Hello". The cut at 200 falls inside the header, which spans bytes 128 to 255, and the cut at
// 128 removes it. A message without readable text still has one empty line and the empty lines
// below it.
TEST_F(RenderTest, CountsAndOffsetsOutsideTheFile) {
  // messages.dat: packet block, header block, one text block = 384 bytes.
  const OutsideCase cases[] = {
      {"block count past the end", "50", -1, {"Hello"}},
      {"block count not a number", "abc", -1, {""}},
      {"block count negative", "-3", -1, {""}},
      {"no text blocks", "1", -1, {""}},
      {"text cut short", "", 256 + 8, {"Hello"}},
      {"header cut short", "", 200, {""}},
      {"header missing", "", 128, {""}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    TestMessage m;
    m.Blocks = c.Blocks;
    m.Text = "Hello\n";
    Load({m}, 0, c.Keep);
    EXPECT_EQ(Lines(), c.Expected);
    EXPECT_GE(Tail_lines(), Config.TextRows + 1);
  }
  // An index entry beyond the file.
  Packet.MessageIndex[0].Block = 100000;
  // Called directly, since Load would rebuild the index and undo the changed entry.
  Load_message();
  EXPECT_EQ(Reader.TextEnd, 0);
  EXPECT_EQ(Screen_row(Video, 5), "");
}

TEST_F(RenderTest, HugeMessageRenderedWhole) {
  std::vector<std::string> lines;
  for (int i = 0; i < 3000; ++i) lines.push_back((i % 2 ? "> quote " : "text ") + std::to_string(i));
  Load_text(Join(lines));
  ASSERT_EQ(Reader.LineCount, 3000);
  EXPECT_EQ(Lines(), lines);
  ASSERT_EQ(Reader.LineColors.size(), 3050u);
  // Odd numbers are quotes, so the last two lines must differ in colour; a shift by one line
  // anywhere above would show here.
  EXPECT_EQ(Reader.LineColors[2998], Normal);
  EXPECT_EQ(Reader.LineColors[2999], Quote);
  EXPECT_GE(Tail_lines(), Config.TextRows + 1);

  // One line with no breaks at all: the wrap adds a byte per 80, more than
  // the blocks' own room, and every line is still there.
  Load_text(std::string(399990, 'x'));
  // The 399990 letters and 10 fill blanks make 400000 bytes, exactly 5000 rows of 80. The last row
  // holds 70 letters and the 10 blanks, which Lines cuts off.
  EXPECT_EQ(Reader.LineCount, 5000);
  EXPECT_EQ(Lines()[4998], std::string(80, 'x'));
  EXPECT_EQ(Lines().back(), std::string(70, 'x'));
  EXPECT_GE(Tail_lines(), Config.TextRows + 1);
}

TEST_F(RenderTest, ThreeLineMessageOnTheScreen) {
  // Put on row 25 before the load, so the empty row checked below proves that rendering clears it.
  Show_status("old status");
  TestMessage m;
  m.Text = "one\ntwo\nthree\n";
  Load({m});
  EXPECT_EQ(Screen_row(Video, 5), "one");
  EXPECT_EQ(Screen_row(Video, 7), "three");
  for (int row = 8; row <= 24; ++row) {
    EXPECT_EQ(Screen_row(Video, row), "") << row;
    // ASSERT stops at the first wrong cell; EXPECT could report up to 80 failures for each of the
    // 17 rows.
    for (int column = 1; column <= 80; ++column) ASSERT_EQ(Video.at(column, row).Attr, Normal) << column << "," << row;
  }
  // Offset 69 is column 70. All three lines fit on the screen, so the position reads 100% at once.
  EXPECT_EQ(Screen_row(Video, 1).substr(69), "100%");
  EXPECT_EQ(Screen_row(Video, 25), "");  // any earlier status text is cleared
  EXPECT_EQ(Reader.TopLine, 0);
  EXPECT_EQ(Reader.AutoscrollRow, 0);
}

}  // namespace

// A text that fills its last block to the brim has no fill blank after it:
// its last letter still belongs to the text.
TEST_F(RenderTest, TextFillingItsLastBlockKeepsItsLastLetter) {
  // 80 + 1 + 47 bytes are exactly 128, so Padded adds nothing and the final "b" is the last byte
  // of the file.
  Load_text(std::string(80, 'a') + "\n" + std::string(47, 'b'));
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(80, 'a'), std::string(47, 'b')}));
  // The same 128 bytes, but the last is a blank of the text itself: all 46 letters must stay, and
  // Lines trims the blank.
  Load_text(std::string(80, 'a') + "\n" + std::string(46, 'b') + " ");
  EXPECT_EQ(Lines(), (std::vector<std::string>{std::string(80, 'a'), std::string(46, 'b')}));
}
