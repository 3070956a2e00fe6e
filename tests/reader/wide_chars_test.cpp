// CJK characters take two columns on screen, and the wrap counts them so:
// no row of a message runs past column 80.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/char_width.h"
#include "host/cp437.h"
#include "host/video.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

std::string Repeat(const std::string& text, int n) {
  std::string result;
  for (int i = 0; i < n; ++i) result += text;
  return result;
}

const std::string Kan = "\xE6\xBC\xA2";  // 漢, as UTF-8

struct WrapCase {
  std::string Text;                // the message's first line
  std::vector<std::string> Shown;  // its rows on screen, then the next line's
};

const std::vector<WrapCase> Cases = {
    // A line of ideographs breaks after the 40th, at column 80.
    {Repeat(Kan, 50), {Repeat(Kan, 40), Repeat(Kan, 10), "end"}},
    // A row may end before an ideograph.
    {"Hello " + Repeat(Kan, 38), {"Hello " + Repeat(Kan, 37), Kan, "end"}},
    // A word beside them still breaks at its blank.
    {Repeat(Kan, 39) + " wordy", {Repeat(Kan, 39), "wordy", "end"}},
    // A line of 80 columns stays one row.
    {Repeat(Kan, 40), {Repeat(Kan, 40), "end"}},
};

}  // namespace

TEST(WideChars, CjkLinesWrapAtEightyColumns) {
  PacketBuilder p;
  p.conference(0, "Main");
  std::string headers;
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    p.message({.From = "PAT", .To = "ALL", .Subject = "Case " + std::to_string(i),
               .Text = Cases[i].Text + "\nend", .LineEnd = '\n'});
    char section[16];
    std::snprintf(section, sizeof section, "[%zx]\r\n", (2 * i + 1) * 128);
    headers += section + std::string("Utf8: true\r\n");
  }
  p.raw_file("HEADERS.DAT", headers);
  ReaderRun run(p);
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    run.keys().snap("message " + std::to_string(i));
    run.keys().type("<Enter>");
  }
  run.start();
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    const VideoMemory& s = run.snapshot("message " + std::to_string(i));
    for (std::size_t r = 0; r < Cases[i].Shown.size(); ++r)
      EXPECT_EQ(Screen_row(s, 5 + static_cast<int>(r)), Cases[i].Shown[r]) << "case " << i << " row " << r;
  }
}

// Each ideograph fills its cell and the next; what follows it on the row
// stands in the column after.
TEST(WideChars, AnIdeographTakesTwoCells) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "PAT", .To = "ALL", .Subject = "Cells",
             .Text = "\xE6\xBC\xA2\xE5\xAD\x97 ok\n" + Repeat(Kan, 41), .LineEnd = '\n'});
  p.raw_file("HEADERS.DAT", "[80]\r\nUtf8: true\r\n");
  ReaderRun run(p);
  run.keys().snap("message");
  run.start();
  const VideoMemory& s = run.snapshot("message");
  EXPECT_EQ(s.at(1, 5).Char, U'漢');
  EXPECT_EQ(s.at(2, 5).Char, WideTail);
  EXPECT_EQ(s.at(3, 5).Char, U'字');
  EXPECT_EQ(s.at(4, 5).Char, WideTail);
  EXPECT_EQ(s.at(5, 5).Char, U' ');
  EXPECT_EQ(s.at(6, 5).Char, U'o');
  EXPECT_EQ(s.at(7, 5).Char, U'k');
  EXPECT_EQ(s.at(79, 6).Char, U'漢');
  EXPECT_EQ(s.at(80, 6).Char, WideTail);
  EXPECT_EQ(s.at(1, 7).Char, U'漢');
  EXPECT_EQ(s.at(2, 7).Char, WideTail);
  EXPECT_EQ(s.at(3, 7).Char, U' ');
}

namespace {

// The cells `text` (UTF-8) fills from `column` of `row`: an ideograph its
// cell and WideTail in the next, every other character one cell.
void Expect_cells(const VideoMemory& screen, int column, int row, const std::string& text) {
  std::u32string cells;
  for (std::string_view rest = text; !rest.empty();) {
    char32_t c;
    rest.remove_prefix(Decode_utf8(rest, c));
    cells += c;
    if (Char_columns(c) == 2) cells += WideTail;
  }
  for (std::size_t i = 0; i < cells.size(); ++i) {
    const int at = column + static_cast<int>(i);
    ASSERT_LE(at, VideoColumns) << text;
    EXPECT_EQ(screen.at(at, row).Char, cells[i]) << "row " << row << " column " << at << ": " << Screen_row(screen, row);
  }
}

const std::string Hi = "\xE6\x97\xA5", Hon = "\xE6\x9C\xAC", Go = "\xE8\xAA\x9E", No = "\xE3\x81\xAE";  // 日本語の
const std::string Yamada = "\xE5\xB1\xB1\xE7\x94\xB0\xE5\xA4\xAA\xE9\x83\x8E";  // 山田太郎
const std::string Kenmei = "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE4\xBB\xB6\xE5\x90\x8D\xE3\x81\xA7\xE3\x81\x99";  // 日本語の件名です

}  // namespace

// Ideographs in the sender and subject of a UTF-8 message fill two cells
// each on the header rows and in the lists, and what follows them on the
// row stands where it does for any field of that many columns.
TEST(WideChars, HeaderFieldsGiveAnIdeographTwoCells) {
  PacketBuilder p;
  p.conference(0, "Main").user("JOHN SMITH");
  p.message({.From = "YAMADA", .To = "JOHN SMITH", .Subject = "Cut", .Text = "Hello"});
  p.raw_file("HEADERS.DAT", "[80]\r\nUtf8: true\r\nSender: " + Yamada + "\r\nSubject: " + Kenmei + Kenmei + "\r\n");
  ReaderRun run(p);
  run.keys().snap("message");
  run.keys().type("l");
  run.keys().snap("list");
  run.keys().type("<Esc>p");
  run.keys().snap("personal");
  run.keys().type("<Esc>r");
  run.keys().snap("dialog");
  run.keys().type("<Esc>");
  run.start();
  Expect_cells(run.snapshot("message"), 1, 3, " " + Yamada + " => JOHN SMITH");
  Expect_cells(run.snapshot("message"), 1, 4, " Subject: " + Kenmei + Kenmei);
  // The lists: the names at column 25, the subject where it always is, cut
  // in the middle of an ideograph, which leaves its stand-in; the frame at 80.
  Expect_cells(run.snapshot("list"), 25, 7, Yamada + " => JOHN SMITH        S: " + Kenmei + Hi + "?   \u2502");
  Expect_cells(run.snapshot("personal"), 25, 8, Yamada + " => JOHN SMITH         S: " + Kenmei + Hi + "?  \u2502");
  // The reply's brackets close where they always do.
  const VideoMemory& dialog = run.snapshot("dialog");
  Expect_cells(dialog, 22, DialogTop + 7, "[ " + Kenmei + Hi + Hon + Go + No + "? ]");
  Expect_cells(dialog, 22, DialogTop + 8, "[ " + Yamada + std::string(18, ' ') + "]");
}
