// The information files of a packet: the dialog's marks and choices, and
// the viewer's pages, keys and ANSI colours, on a loaded test packet.
#include <gtest/gtest.h>

#include "qwk/info_file_viewer.h"
#include "qwk/info_files_dialog.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

// Each line carries its own number, so a screen row tells which line of the text it shows.
std::string Numbered(int count) {
  std::string text;
  for (int i = 1; i <= count; ++i) text += "Line " + std::to_string(i) + "\r\n";
  return text;
}

// Three file names are declared but just HELLO gets contents, so a single packet gives the dialog
// both an included file and two that are absent.
PacketBuilder With_welcome(const std::string& welcome_text) {
  PacketBuilder p;
  p.conference(0, "Main").message({.Text = "Hello"});
  p.info_files("HELLO", "NEWS", "GOODBYE");
  p.raw_file("HELLO", welcome_text);
  return p;
}

// Opens the dialog on the packet with the keys given, as from the menus.
struct InfoRun {
  ReaderRun run;
  explicit InfoRun(const PacketBuilder& p) : run(p) { Set_screenmode(0); }
  // The keys go behind the keys and snapshots a test has already queued, so a test queues all but
  // its last keys first and reads the snapshots after this call. The dialog ends by returning or
  // by running out of script; both are fine here.
  void dialog(const std::string& keys) {
    ASSERT_TRUE(run.keys().type(keys));
    try {
      Info_files_dialog();
    } catch (const HeadlessInputEnded&) {
    }
  }
  const VideoMemory& snap(const std::string& name) { return run.snapshot(name); }
};

}  // namespace

TEST(InfoFiles, MarksTheFilesInThePacket) {
  InfoRun info(With_welcome(Numbered(10)));
  info.run.keys().snap("dialog");
  info.run.keys().type("<Down><Enter>");
  info.run.keys().snap("news");
  info.dialog("<Enter>");
  const VideoMemory& s = info.snap("dialog");
  EXPECT_NE(Screen_row(s, 7).find(" Info files "), std::string::npos);
  const char* entries[] = {"Welcome (included)", "News", "Goodbye", "New files"};
  for (int k = 0; k < 4; ++k) {
    std::string row = Screen_row(s, 8 + k);
    // The frame sign takes three bytes in UTF-8, so adding 4 skips it and the blank after it.
    EXPECT_EQ(row.substr(row.find("\u2502") + 4, 20).substr(0, std::string(entries[k]).size()), entries[k]) << k;
    // The low four bits are the foreground; the mask leaves the background out of the comparison.
    // Just the included entry has the highlight colour.
    EXPECT_EQ(s.at(31, 8 + k).Attr & 0x0F, k == 0 ? Config.WindowHighlight : Config.WindowFg) << k;
  }
  EXPECT_NE(Screen_text(info.snap("news")).find("File not included in this packet"), std::string::npos);
}

TEST(InfoFiles, NewFilesListIsIncludedWhenThePacketHasOne) {
  PacketBuilder p = With_welcome("x");
  p.raw_file("NEWFILES.DAT", "new files\r\n");
  InfoRun info(p);
  info.run.keys().snap("dialog");
  // End goes to the last entry, New files, and the space opens it as Enter would.
  info.run.keys().type("<End> ");
  info.run.keys().snap("viewer");
  info.dialog("<Esc>");
  EXPECT_NE(Screen_row(info.snap("dialog"), 11).find("New files (included)"), std::string::npos);
  EXPECT_EQ(Screen_row(info.snap("viewer"), 1), "new files");
}

TEST(InfoFiles, AShortScreenStaysAndEnterCloses) {
  std::string text = Numbered(8) + "\r\n" + "13 characters\r\n";
  InfoRun info(With_welcome(text));
  info.run.keys().type("<Enter>");
  info.run.keys().snap("viewer");
  // Eight lines, an empty one and a last one make 10 rows, which fit on a page, so none of these
  // keys may move the text.
  info.run.keys().type("<Down><End><PgDn>");
  info.run.keys().snap("after keys");
  info.dialog("<Enter>");
  const VideoMemory& s = info.snap("viewer");
  for (int i = 1; i <= 8; ++i) EXPECT_EQ(Screen_row(s, i), "Line " + std::to_string(i));
  EXPECT_EQ(Screen_row(s, 9), "");
  EXPECT_EQ(Screen_row(s, 10), "13 characters");
  for (int row = 11; row <= 25; ++row) EXPECT_EQ(Screen_row(s, row), "") << row;
  EXPECT_EQ(s.at(80, 10).Attr, 0x07);
  EXPECT_EQ(Screen_text(info.snap("after keys")), Screen_text(s));
}

TEST(InfoFiles, ALongFileScrollsWithinItsLines) {
  InfoRun info(With_welcome(Numbered(100)));
  struct Step {
    const char* keys;
    int first;
  };
  // The steps build on each other. A page is 24 lines, so PgDn goes from 2 to 26 and PgUp from 77
  // to 53. The last possible first line is 100 - 24 + 1 = 77, where End, Down and PgDn all stop.
  const Step steps[] = {{"<Enter>", 1}, {"<Down>", 2},  {"<PgDn>", 26}, {"<End>", 77}, {"<Down>", 77},
                        {"<PgDn>", 77}, {"<PgUp>", 53}, {"<Up>", 52},   {"<Home>", 1}, {"<PgUp>", 1}};
  // Everything is queued before the dialog runs, with one snapshot per step named by its index,
  // since the same keys occur more than once.
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    info.run.keys().type(steps[i].keys);
    info.run.keys().snap(std::to_string(i));
  }
  info.dialog("<Esc>");
  for (std::size_t i = 0; i < std::size(steps); ++i) {
    const Step& step = steps[i];
    const VideoMemory& s = info.snap(std::to_string(i));
    EXPECT_EQ(Screen_row(s, 1), "Line " + std::to_string(step.first)) << step.keys;
    EXPECT_EQ(Screen_row(s, 24), "Line " + std::to_string(step.first + 23)) << step.keys;
    EXPECT_EQ(Screen_row(s, 25), "") << step.keys;
  }
}

// A BBS screen in ANSI colours; the colours carry into the lines below and
// into a page that starts further down.
TEST(InfoFiles, AnsiColoursShowAsColours) {
  // ANSI and the screen attribute number colours differently: red is 31 here but 4 in the
  // attribute, so bright red is 0x0C, and blue background 44 gives 0x17.
  std::string text = "\x1b[2J\x1b[1;31mRed\x1b[0m plain \x1b[44mblue\r\n" "next\r\n";
  // The 33 at the end of each line colours the rest of its row, and the 0 at the start of the next
  // one clears it again.
  for (int i = 0; i < 30; ++i) text += "\x1b[0;32mgreen " + std::to_string(i) + "\x1b[33m\r\n";
  InfoRun info(With_welcome(text));
  info.run.keys().type("<Enter>");
  info.run.keys().snap("top");
  info.run.keys().type("<PgDn>");
  info.run.keys().snap("end");
  info.dialog("<Esc>");
  const VideoMemory& s = info.snap("top");
  EXPECT_EQ(Screen_row(s, 1), "Red plain blue");
  EXPECT_EQ(s.at(1, 1).Attr, 0x0C);
  EXPECT_EQ(s.at(5, 1).Attr, 0x07);
  EXPECT_EQ(s.at(11, 1).Attr, 0x17);
  EXPECT_EQ(s.at(80, 1).Attr, 0x17);  // the rest of the row in the colours at its end
  EXPECT_EQ(s.at(1, 2).Attr, 0x17);
  EXPECT_EQ(s.at(1, 3).Attr, 0x02);
  const VideoMemory& end = info.snap("end");
  EXPECT_EQ(Screen_row(end, 1), "green 6");
  EXPECT_EQ(end.at(1, 1).Attr, 0x02);
  EXPECT_EQ(end.at(20, 1).Attr, 0x06);
}

// A stranger's screen cannot draw outside the page or reach the terminal.
TEST(InfoFiles, AScreenCannotLeaveThePage) {
  // The first line holds a window title sequence ended by BEL, the second jumps beyond the far
  // corner and then up and right, and the third saves the position, goes down 50 rows and returns.
  std::string text = "\x1b]0;evil title\x07title\r\n" "\x1b[99;99HX\x1b[30A\x1b[10Cup\r\n" "\x1b[s\x1b[50Bdown\x1b[u\r\n";
  InfoRun info(With_welcome(text));
  info.run.keys().type("<Enter>");
  info.run.keys().snap("viewer");
  info.dialog("<Esc>");
  const VideoMemory& s = info.snap("viewer");
  // The title went nowhere; "up" went to the top row's end and wrapped.
  EXPECT_EQ(Screen_row(s, 1), "title" + std::string(74, ' ') + "u");
  // Position 99;99 is held to column 80 of row 24, the last row of the page.
  EXPECT_EQ(s.at(80, 24).Char, 'X');
  // Just the start is compared, because the X from the line before still stands at the end of this
  // row.
  EXPECT_EQ(Screen_row(s, 24).substr(0, 4), "down");
  EXPECT_EQ(Screen_row(s, 25), "");
}

TEST(InfoFiles, AFileGoneSinceTheCheckIsReported) {
  InfoRun info(With_welcome("x"));
  info.run.keys().snap("box");
  ASSERT_TRUE(info.run.keys().type("<Enter>"));
  try {
    // The viewer is called directly with a path that was not written, since the dialog offers no
    // such entry.
    Show_info_file(Config.TempDir.str() + "/GONE");
  } catch (const HeadlessInputEnded&) {
  }
  EXPECT_NE(Screen_text(info.snap("box")).find("File not found (" + Config.TempDir.str() + "/GONE)"),
            std::string::npos);
}

TEST(InfoFiles, LinesAreCutAt255AndEndAtTheEndOfFileMark) {
  // The 45 characters past the limit are dropped, not carried into a new line. A bare LF ends a
  // line as CR LF does, and the record behind the 0x1A is left out.
  std::vector<std::string> lines = Info_file_lines(std::string(300, 'a') + "\r\nb\n\r\nc\x1A" "SAUCE00 record");
  ASSERT_EQ(lines.size(), 4u);
  EXPECT_EQ(lines[0], std::string(255, 'a'));
  EXPECT_EQ(lines[1], "b");
  EXPECT_EQ(lines[2], "");
  EXPECT_EQ(lines[3], "c");
}

// From the reader's "Reader" menu, and the reader back whole afterwards.
TEST(InfoFiles, OpenedFromTheReaderMenu) {
  ReaderRun run(With_welcome("\x1b[1;33mWelcome!\r\n"));
  run.keys().snap("reader");
  run.keys().type("<Esc>i");
  run.keys().snap("dialog");
  run.keys().type("<Enter>");
  run.keys().snap("viewer");
  run.keys().type("<Esc>");
  run.keys().snap("back");
  // The script queued above is played here, so the snapshots exist from this point on.
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("dialog"), 8).find("Welcome (included)"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("viewer"), 1), "Welcome!");
  // Bold adds 8 to colour 6, which gives yellow, 0x0E.
  EXPECT_EQ(run.snapshot("viewer").at(1, 1).Attr, 0x0E);
  // A single Esc in the viewer leads back to the reader, with the dialog gone as well.
  EXPECT_EQ(Screen_text(run.snapshot("back")), Screen_text(run.snapshot("reader")));
}
