// The reader screen drawn from the reader state: header rows, text area,
// percentage and status row, read back from the cells.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/headless_backend.h"
#include "host/video.h"
#include "qwk/packet_model.h"
#include "reader/message_render.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

// The background is in the high four bits and the foreground in the low four: header colours 15 on
// 1 give 0x1F, message 7 on 0 gives 0x07, quote 14 on 0 gives 0x0E. They must agree with the
// colours SetUp puts in Config.
constexpr uint8_t HeaderAttr = 0x1F, NormalAttr = 0x07, QuoteAttr = 0x0E;

// The 80 characters of a row, as CP437 bytes.
std::string Row(int row) {
  // Trailing blanks are kept, so a comparison covers the full width. Columns count from 1 and
  // string indexes from 0: column 70 is substr(69).
  std::string s;
  for (int column = 1; column <= 80; ++column) s += Cp437_byte(Video.at(column, row).Char);
  return s;
}

// A string already n long or longer comes back unchanged. The comparison comes before the
// subtraction because the sizes are unsigned and a negative difference would wrap to a huge count.
std::string Pad(const std::string& s, std::size_t n) { return s + std::string(n > s.size() ? n - s.size() : 0, ' '); }

// Draws straight from the global state, with no packet loaded and no key loop. SetUp rebuilds the
// configuration, packet, flags and message view for each test, so the tests do not depend on their
// order.
struct ScreenTest : ::testing::Test {
  HeadlessBackend backend;

  void SetUp() override {
    Set_backend(&backend);
    Config = ConfigRecord{};
    Config.HeaderFg = 15;
    Config.HeaderBg = 1;
    Config.MessageFg = 7;
    Config.MessageBg = 0;
    Config.QuoteFg = 14;
    Config.InfoFg = 0;
    Config.InfoBg = 3;
    Set_screenmode(0);
    Config.TextTop = 5;
    Packet = PacketModel{};
    Packet.BbsName = "Test BBS";
    Packet.MessageCount = 1;
    MessageFlags.assign(1, 0);
    StatusText.clear();
    Reader.CurrentMessage = 0;
    MessageViewData& v = Reader.MessageView;
    v = MessageViewData{};
    v.Header.Status = ' ';
    v.Header.Conference = 17;
    v.Number = "42";
    v.Date = "02.01.99";
    v.Time = "12:00";
    v.From = "ANN";
    v.To = "JOHN SMITH";
    v.Reference = "-";
    v.AreaName = "Modems";
    v.ShownSubject = "Hello";
    v.PositionInArea = 1;
    v.AreaCount = 1;
    Set_text({"line"});
  }
  // The backend is a member of the fixture and goes away with it, so the global pointer to it must
  // be cleared first.
  void TearDown() override { Set_backend(nullptr); }

  // A rendered text as Load_message leaves it, without a packet.
  static void Set_text(const std::vector<std::string>& lines) {
    // Each line ends in the byte E3, and 2000 more of them follow as filler. TextEnd and LineCount
    // leave the filler out, yet a screen drawn past the last line still finds empty lines to show.
    std::string text;
    for (const auto& l : lines) text += l + "\xE3";
    Reader.TextEnd = static_cast<int32_t>(text.size());
    Reader.TextBuffer = text + std::string(2000, '\xE3');
    Reader.BufferSize = static_cast<int32_t>(Reader.TextBuffer.size());
    Reader.LineCount = static_cast<int32_t>(lines.size());
    Reader.TopLine = 0;
    Reader.TopOffset = 0;
    Color_lines();
  }
  static void Scroll_to(int32_t line) {
    Reader.TopLine = 0;
    Reader.TopOffset = 0;
    for (; Reader.TopLine < line; ++Reader.TopLine)
      Reader.TopOffset = static_cast<int32_t>(Reader.TextBuffer.find('\xE3', static_cast<std::size_t>(Reader.TopOffset))) + 1;
  }
};

struct PercentCase {
  int32_t Lines;
  int32_t TopLine;
  std::string Shown;
};

TEST_F(ScreenTest, Percentage) {
  const PercentCase cases[] = {
      {50, 0, "40%"},  {50, 19, "78%"}, {50, 30, "100%"}, {50, 45, "100%"},
      {160, 0, "13%"},  // 12.5 rounds up
      {160, 1, "13%"}, {3, 0, "100%"}, {0, 0, "100%"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines) + " lines from " + std::to_string(c.TopLine));
    Set_text(std::vector<std::string>(static_cast<std::size_t>(c.Lines), "x"));
    Reader.TopLine = 49;
    Draw_percent();  // leaves "100%" behind for the next one to cover
    Reader.TopLine = c.TopLine;
    Draw_percent();
    // Checks ten columns, 70 to 79, so digits left over from a longer figure would be seen.
    EXPECT_EQ(Row(1).substr(69, 10), Pad(c.Shown, 10));
    for (int column = 70; column <= 79; ++column) EXPECT_EQ(Video.at(column, 1).Attr, HeaderAttr);
  }
  EXPECT_EQ(Reader.LineCount, 1);  // an empty text counts as one line
}

TEST_F(ScreenTest, FirstRowLayout) {
  Packet.MessageCount = 5678;
  // The index is zero-based and the header counts from 1, so 1233 is shown as 1234.
  Reader.CurrentMessage = 1233;
  MessageFlags.assign(5678, 0);
  Reader.MessageView.PositionInArea = 12;
  Reader.MessageView.AreaCount = 345;
  Set_text({"a", "b", "c"});
  Draw_header();
  // The nested padding gives the fixed columns: the counters start at 33, the row count at 59 and
  // the percentage at 70.
  EXPECT_EQ(Row(1), Pad(Pad(Pad(" @ Test BBS", 32) + "msg 1234/5678 (12/345)", 58) + "3 rows", 69) + "100%" +
                        std::string(7, ' '));
}

struct NameCase {
  std::string Name;
  std::string Start;  // columns 1-36
};

// A long name is cut so that a blank parts it from "msg".
TEST_F(ScreenTest, BbsNameLeavesMsgAtColumn33) {
  const std::string forty = "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmn";
  // The leading " @ " takes three columns and the name at most 28, which ends at column 31 and
  // leaves 32 blank. A name of 28 is shown whole, and one of 29 loses its last letter.
  const NameCase cases[] = {
      {"Test BBS", Pad(" @ Test BBS", 32) + "msg "},
      {forty, " @ " + forty.substr(0, 28) + " msg "},
      {std::string(28, 'w'), " @ " + std::string(28, 'w') + " msg "},
      {std::string(29, 'x'), " @ " + std::string(28, 'x') + " msg "},
      {std::string(30, 'y'), " @ " + std::string(28, 'y') + " msg "},
      {std::string(64, 'z'), " @ " + std::string(28, 'z') + " msg "},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Name);
    Packet.BbsName = c.Name;
    Draw_header();
    EXPECT_EQ(Row(1).substr(0, 36), c.Start);
    // Nothing of a long name is left between the counters and the row count.
    EXPECT_EQ(Row(1).substr(45, 13), std::string(13, ' '));
  }
}

struct StatusCase {
  char Status;
  std::string Text;
};

TEST_F(ScreenTest, SecondRowStatus) {
  // The status byte tells both privacy and reading state. An unknown one such as '~' gets no text,
  // while the fields before it are drawn as usual.
  const StatusCase cases[] = {
      {' ', "(unread)"}, {'-', "(read)"}, {'+', "(private, unread)"}, {'*', "(private, read)"}, {'~', ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::string(1, c.Status));
    Reader.MessageView.Header.Status = c.Status;
    Draw_header();
    EXPECT_EQ(Row(2), Pad(" (17) Modems  #42   02.01.99  12:00   (-)  " + c.Text, 80));
  }
}

struct FlagCase {
  uint8_t Flags;
  uint8_t ShowRead;
  std::string Marks;  // columns 60-80
};

TEST_F(ScreenTest, ThirdRowBookmarks) {
  // Each mark has its own place: Read at column 60, Replied at 65, Marked at 73. A missing mark
  // leaves blanks and the others do not move up. ShowReadBookmark set to 0 hides Read even though
  // its flag is set.
  const FlagCase cases[] = {
      {FlagRead | FlagMarked, 0, Pad("", 13) + "Marked  "},
      {FlagRead | FlagMarked, 1, Pad("Read", 13) + "Marked  "},
      {FlagReplied, 1, Pad("     Replied", 21)},
      {FlagRead | FlagReplied | FlagMarked, 1, "Read Replied Marked  "},
      {0, 1, Pad("", 21)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.Flags));
    MessageFlags[0] = c.Flags;
    Config.ShowReadBookmark = c.ShowRead;
    Draw_header();
    EXPECT_EQ(Row(3), Pad(" ANN => JOHN SMITH", 59) + c.Marks);
  }
}

TEST_F(ScreenTest, HeaderRowsFillTheirColoursOverAnOldScreen) {
  // Fills the screen with a shaded glyph in a colour the header does not use, so a cell the
  // drawing misses can be recognised.
  for (int row = 1; row <= 25; ++row)
    for (int column = 1; column <= 80; ++column) Video.at(column, row) = Cp437_cell(0xB1, 0x70);
  StatusText = "Status here";
  Draw_header();
  EXPECT_EQ(Row(4), Pad(" Subject: Hello", 80));
  for (int row = 1; row <= 4; ++row)
    for (int column = 1; column <= 80; ++column) {
      // ASSERT ends the test at the first bad cell; with EXPECT a header that is not drawn would
      // report all 320 cells.
      ASSERT_EQ(Video.at(column, row).Attr, HeaderAttr) << column << "," << row;
      ASSERT_NE(Video.at(column, row).Char, Cp437Glyphs[0xB1]) << column << "," << row;
    }
  EXPECT_EQ(Row(25), Pad("Status here", 80));
  EXPECT_EQ(Video.at(1, 25).Attr, 0x30);
  EXPECT_EQ(Row(5), std::string(80, '\xB1'));  // the text area is not the header's
}

// The area name gives way, so the fields after it stay on the row.
TEST_F(ScreenTest, OverlongSecondRowCutsTheAreaName) {
  MessageViewData& v = Reader.MessageView;
  v.Header.Status = '+';
  v.Header.Conference = 4999;
  v.AreaName = std::string(31, 'A');
  v.Number = "1234567";
  v.Reference = "65531";
  Draw_header();
  // The number takes 8 columns and the fields after the name, with their blanks, take 58, so 80 -
  // 66 = 14 letters of the 31 remain. Uncut, the row would be 97 long.
  EXPECT_EQ(Row(2), " (4999) " + std::string(14, 'A') + "  #1234567   02.01.99  12:00   (65531)  (private, unread) ");
  EXPECT_EQ(Row(3).substr(0, 18), " ANN => JOHN SMITH");
}

TEST_F(ScreenTest, TextAreaShortMessageAndScrolledToTheEnd) {
  for (int row = 5; row <= 24; ++row)
    for (int column = 1; column <= 80; ++column) Video.at(column, row) = Cp437_cell(0xB1, 0x70);
  Set_text({"one", "> two", "three"});
  Clear_text_tail();
  Draw_text();
  EXPECT_EQ(Row(5), Pad("one", 80));
  EXPECT_EQ(Row(6), Pad("> two", 80));
  // Column 80 lies far behind the words, so this shows that the quote colour covers the full row.
  EXPECT_EQ(Video.at(80, 6).Attr, QuoteAttr);
  EXPECT_EQ(Row(7), Pad("three", 80));
  for (int row = 8; row <= 24; ++row) {
    EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(Video.at(40, row).Attr, NormalAttr) << row;
  }

  // 30 lines seen from line 25: five lines, then the empty lines below.
  std::vector<std::string> lines;
  for (int i = 0; i < 30; ++i) lines.push_back("line " + std::to_string(i));
  Set_text(lines);
  // Set_text puts the view back to the top, so scrolling has to come after it.
  Scroll_to(25);
  Draw_text();
  EXPECT_EQ(Screen_row(Video, 5), "line 25");
  EXPECT_EQ(Screen_row(Video, 9), "line 29");
  for (int row = 10; row <= 24; ++row) {
    EXPECT_EQ(Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(Video.at(1, row).Attr, NormalAttr) << row;
  }
  Draw_percent();
  EXPECT_EQ(Screen_row(Video, 1).substr(69), "100%");
}

}  // namespace

struct RowsCase {
  int32_t Lines;
  bool LongNumbers;     // "msg 65535/65535 (65535/65535)" reaches column 61
  std::string Columns;  // columns 50-71
};

// However many rows, the count ends before column 69: the percentage at 70
// keeps a blank before it.
TEST_F(ScreenTest, RowsCountNeverRunsIntoThePercentage) {
  // From column 59 "99999 rows" ends at 68. "100000 rows" would reach 69, so the word is dropped.
  // Long counters end at 61 and push the count right, but never past 68: seven digits fill 62 to
  // 68, and nine start at 60, over the last two characters of the counters.
  const RowsCase cases[] = {
      {99999, false, "         99999 rows 0% "},
      {100000, false, "         100000     0% "},
      {12345678, false, "         12345678   0% "},
      {99999, true, "65535/65535) 99999  0% "},
      {1000000, true, "65535/65535)1000000 0% "},
      {123456789, true, "65535/6553123456789 0% "},
  };
  for (const RowsCase& c : cases) {
    SCOPED_TRACE(std::to_string(c.Lines));
    // For counts above 200000 one line stands in, and the next statement sets LineCount by hand.
    // That avoids building a huge text, and it must follow Set_text, which sets LineCount itself.
    Set_text(std::vector<std::string>(static_cast<std::size_t>(c.Lines > 200000 ? 1 : c.Lines), "x"));
    Reader.LineCount = c.Lines;
    Packet.MessageCount = c.LongNumbers ? 65535 : 1;
    Reader.CurrentMessage = c.LongNumbers ? 65534 : 0;
    Reader.MessageView.PositionInArea = c.LongNumbers ? 65535 : 1;
    Reader.MessageView.AreaCount = c.LongNumbers ? 65535 : 1;
    Draw_header();
    EXPECT_EQ(Row(1).substr(49, 23), c.Columns);
  }
}

// BEL, BS, CR and LF from a stranger's packet are glyphs like any other
// byte: nothing rings and every field stays on its own row.
TEST_F(ScreenTest, ControlBytesInHeaderFieldsAreGlyphs) {
  const std::string controls = "\a\b\r\n";
  Packet.BbsName = "Ring" + controls;
  Reader.MessageView.AreaName = "Area" + controls;
  Reader.MessageView.From = "From" + controls;
  Reader.MessageView.To = "To" + controls;
  Reader.MessageView.ShownSubject = "A\r\nSubject" + controls + controls;
  // The text is drawn before the header, so a line feed or carriage return that moved header
  // output down would spoil rows 5 and 6, which are checked at the end.
  Draw_text();
  Draw_header();
  EXPECT_EQ(backend.beeps(), 0);
  EXPECT_EQ(Row(1).substr(0, 11), " @ Ring" + controls);
  EXPECT_EQ(Row(2).substr(0, 17), " (17) Area" + controls + "  #");
  EXPECT_EQ(Row(3).substr(0, 20), " From" + controls + " => To" + controls + " ");
  EXPECT_EQ(Row(4), Pad(" Subject: A\r\nSubject" + controls + controls, 80));
  EXPECT_EQ(Row(5), Pad("line", 80));
  EXPECT_EQ(Row(6), Pad("", 80));
}

// A message counts among the messages its conference's .ndx file lists,
// whatever conference its header names; a conference control.dat does not
// list is "Unknown", on the screen and in a saved file.
TEST(ReaderScreenHeader, PositionAndNameOfAMessageOutsideTheListedConferences) {
  PacketBuilder p;
  p.conference(0, "Main Board").conference(7, "Modems");
  p.message({}).message({}).message({.Conference = 5}).message({.Conference = 7}).message({.Conference = 7});
  // The first message's header names conference 7; 000.ndx lists it.
  std::string dat = p.messages_dat();
  // The first block of 128 bytes comes before the first message header, and bytes 123 and 124 of
  // that header hold the conference number, low byte first. Just messages.dat is replaced, so the
  // index files still list the message under conference 0.
  dat[128 + 123] = 7;
  dat[128 + 124] = 0;
  p.raw_file("messages.dat", dat);
  ReaderRun run(p);
  run.keys().snap("first");
  // The first Enter runs the save command and the next two move on to message 3. The second save
  // goes to the same message.txt, so both header lines are looked for in one file.
  run.keys().type("<Tab>save<Enter><Enter><Enter>");
  run.keys().snap("third");
  run.keys().type("<Tab>save<Enter>");
  run.start();
  const VideoMemory& first = run.snapshot("first");
  // The position comes from the index, first of the two messages in conference 0, while the name
  // on the next row comes from the header's conference 7.
  EXPECT_EQ(Screen_row(first, 1).substr(0, 45), Pad(" @ Test BBS", 32) + "msg 1/5 (1/2)");
  EXPECT_EQ(Screen_row(first, 2), " (7) Modems  #1   02.01.99  12:00   ()  (unread)");
  const VideoMemory& third = run.snapshot("third");
  EXPECT_EQ(Screen_row(third, 1).substr(0, 45), Pad(" @ Test BBS", 32) + "msg 3/5 (1/1)");
  EXPECT_EQ(Screen_row(third, 2), " (5) Unknown  #3   02.01.99  12:00   ()  (unread)");
  std::string saved = Read_file(run.home() + "/message.txt");
  EXPECT_NE(saved.find("\r\n(7) Modems  #1   02.01.99  12:00   ()  (unread)\r\n"), std::string::npos) << saved;
  EXPECT_NE(saved.find("\r\n(5) Unknown  #3   02.01.99  12:00   ()  (unread)\r\n"), std::string::npos) << saved;
}
