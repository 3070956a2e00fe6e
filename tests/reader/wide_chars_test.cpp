// CJK characters take two columns on screen, and the wrap counts them so:
// no row of a message runs past column 80.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "host/video.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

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
