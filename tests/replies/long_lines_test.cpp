// Today's packets with lines wider than the screen, end to end: the reader
// shows them in whole words, and a reply quotes every word of them within
// the quote length, in the reply packet the BBS gets.
#include <gtest/gtest.h>

#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

#include "host/process.h"
#include "qwk/archivers.h"
#include "records/bbs_record.h"
#include "replies/write_reply.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "support/child_run.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/reply_messages.h"
#include "ui/screen.h"

namespace {

// 20 columns of address and 70 of filling: wider than an 80-column row, so it cannot be kept whole
// on screen or in a quote.
const std::string Url = "https://example.org/" + std::string(70, 'x');  // one word of 90 columns
const std::string Line81 = "We talked about food, water and shelter at the club, then the survivalist courses";
const std::string Line120 =
    "Nobody at the meeting had ever been on one of those weekends in the hills, so we asked the sysop to post the "
    "dates here.";
const std::string Line300 =
    "The first day is spent on maps and compasses, the second on fire and water, and the third on shelters made of "
    "branches and tarpaulin. Bring a hat and a good knife. The sign-up form is at " +
    Url + " and it ends on Friday.";

// Splits at blanks and line ends alike, so two texts broken into lines differently give the same
// list.
std::vector<std::string> Words(const std::string& text) {
  std::vector<std::string> words;
  std::istringstream in(text);
  for (std::string w; in >> w;) words.push_back(w);
  return words;
}

PacketBuilder Long_lines() {
  PacketBuilder p;
  p.user("JANE DOE").conference(0, "Main");
  p.message({.From = "JOHN SMITH", .To = "JANE DOE", .Subject = "Courses",
             .Text = Line81 + "\n" + Line120 + "\n" + Line300 + "\n"});
  std::string six;
  // Six lines of five rows each make 30 rows, more than the 20 that fit on the screen.
  for (int i = 0; i < 6; ++i) six += Line300 + "\n";
  p.message({.From = "JOHN SMITH", .To = "JANE DOE", .Subject = "Six", .Text = six});
  return p;
}

}  // namespace

TEST(LongLines, ShownInWholeWordsAndCountedAsShown) {
  // The rows and percentages below depend on these lengths, so a changed text stops the test here.
  ASSERT_EQ(Line81.size(), 81u);
  ASSERT_EQ(Line120.size(), 120u);
  ASSERT_EQ(Line300.size(), 300u);
  ReaderRun run(Long_lines());
  run.keys().snap("first");
  run.keys().type("<Right>");
  run.keys().snap("six");
  run.keys().type("<End>");
  run.keys().snap("end");
  run.start();
  // Two rows for the first line, two for the second and five for the third, 9 in all. The address
  // starts a row of its own and is cut at column 80; its last ten columns share a row with the
  // words after it.
  const std::vector<std::string> rows = {
      "We talked about food, water and shelter at the club, then the survivalist",
      "courses",
      "Nobody at the meeting had ever been on one of those weekends in the hills, so we",
      "asked the sysop to post the dates here.",
      "The first day is spent on maps and compasses, the second on fire and water, and",
      "the third on shelters made of branches and tarpaulin. Bring a hat and a good",
      "knife. The sign-up form is at",
      Url.substr(0, 80),
      Url.substr(80) + " and it ends on Friday.",
  };
  const VideoMemory& first = run.snapshot("first");
  // The text begins on screen row 5, below the message header.
  for (std::size_t k = 0; k < rows.size(); ++k) EXPECT_EQ(Screen_row(first, 5 + static_cast<int>(k)), rows[k]) << k;
  EXPECT_EQ(Screen_row(first, 5 + static_cast<int>(rows.size())), "");
  EXPECT_NE(Screen_row(first, 1).find("9 rows"), std::string::npos) << Screen_row(first, 1);

  // Six lines of 300 columns are 30 rows: 20 of them show at first, 67 %.
  const VideoMemory& six = run.snapshot("six");
  EXPECT_NE(Screen_row(six, 1).find("30 rows"), std::string::npos) << Screen_row(six, 1);
  // 20 of 30 rows is 66.7 percent, rounded to 67.
  EXPECT_EQ(Screen_row(six, 1).substr(69), "67%");
  const VideoMemory& end = run.snapshot("end");
  EXPECT_EQ(Screen_row(end, 1).substr(69), "100%");
  // The last of the six lines takes rows 19 to 23, so its first and fifth row are checked at both
  // ends.
  EXPECT_EQ(Screen_row(end, 23), rows[8]);
  EXPECT_EQ(Screen_row(end, 19), rows[4]);
}

// The quote keeps every word of the long lines, in order, each quoted line
// within the quote length with its prefix, in the message file of the packet.
TEST(LongLines, QuotedWithEveryWordInTheReplyPacket) {
  for (int length : {79, 40}) {
    SCOPED_TRACE(length);
    ReaderRun run(Long_lines());
    // Adds a line of the user's own, which has no quote prefix and is skipped when the quotes are
    // collected.
    Write_file(run.home() + "/ed.sh", "printf 'Typed by the user\\n' >> \"$1\"\n");
    Config.EditorCommand = "sh ed.sh";
    // Signature, tagline and header line are turned off, so that the reply holds little besides
    // the quote.
    Config.ReaderSig = "";
    Config.TaglineFile = "";
    Config.MarginInReplies = 0;
    Config.CutSpacesFromReplies = 1;
    Program.CurrentSigFile = "";
    BbsRecord.BbsReplyHeaderLine = "";
    BbsRecord.BbsMaxQuoteLength = static_cast<uint8_t>(length);
    Config.UploadDir = run.home() + "/upload";
    std::filesystem::create_directories(Config.UploadDir.str());
    PacketArchiveType = 1;
    run.keys().type("r<Enter><Tab>rep<Enter>");
    run.start();
    std::string rep = Config.UploadDir.str() + "/TESTBBS.rep";
    std::vector<PacketMessage> messages = Messages_of(Command_output("unzip -p " + Shell_quote(rep) + " TESTBBS.msg"));
    ASSERT_EQ(messages.size(), 1u);
    std::string quoted;
    std::istringstream lines(messages[0].Blocks);
    // In a QWK message the byte E3 ends a line, not a newline.
    for (std::string line; std::getline(lines, line, '\xE3');) {
      if (line.rfind("JS> ", 0) != 0) continue;
      // The limit includes the four columns of "JS> ", so a length of 40 leaves 36 for the text.
      EXPECT_LE(line.size(), static_cast<std::size_t>(length)) << line;
      // The blank keeps the last word of one quoted line apart from the first word of the next.
      quoted += line.substr(4) + " ";
    }
    // The 90-column word is cut into pieces that fit; together they are the word.
    std::vector<std::string> words;
    for (const std::string& w : Words(quoted)) {
      // True when the last word so far is an unfinished beginning of the address and this one
      // carries on exactly where it stops. At 36 columns of text the 90 need at least three
      // pieces, and each is joined to those before it.
      bool piece = !words.empty() && words.back() != Url && Url.rfind(words.back(), 0) == 0 &&
                   Url.compare(words.back().size(), w.size(), w) == 0;
      if (piece)
        words.back() += w;
      else
        words.push_back(w);
    }
    // Compares the words in order, so a lost, doubled or moved word fails.
    EXPECT_EQ(words, Words(Line81 + " " + Line120 + " " + Line300)) << quoted;
  }
}
