// Saving the shown message to a text file and viewing text files, end to
// end on the headless backend: the bytes of the saved file, and the viewer's
// screen with its limits and scrolling.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "reader/reader_state.h"
#include "state/config_record.h"
#include "support/env_setting.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"
#include "ui/screen.h"

namespace {

PacketBuilder Two_messages() {
  PacketBuilder p;
  p.conference(0, "Main Board").conference(7, "Modems");
  p.message({.From = "ann smith", .To = "ALL", .Subject = "First", .Text = "Line one\nLine two"});
  p.message({.Conference = 7, .From = "BOB", .To = "ANN SMITH", .Subject = "Second", .Number = "345",
             .Reference = "0", .Date = "12-31-98", .Time = "23:59", .Status = "~", .Text = "Reply text"});
  return p;
}

// Each saved block begins with an empty line, which sets it apart from the block before it when
// saves append. That line, the BBS, conference, names and subject lines and the empty line after
// them make the six header lines. The sender, given as "ann smith", is expected in capitals.
const std::string First_saved =
    "\r\nBBS: Test BBS\r\n(0) Main Board  #1   02.01.99  12:00   ()  (unread)\r\n"
    "ANN SMITH => ALL\r\nSubject: First\r\n\r\nLine one\r\nLine two\r\n";
// Dates as the reader shows them (day first by default). Status "~" has no
// status word; reference 0 reads "-".
const std::string Second_saved =
    "\r\nBBS: Test BBS\r\n(7) Modems  #345   31.12.98  23:59   (-)  \r\n"
    "BOB => ANN SMITH\r\nSubject: Second\r\n\r\nReply text\r\n";

std::string Numbered(int count, int digits = 5) {
  std::string text;
  for (int i = 1; i <= count; ++i) {
    std::string n = std::to_string(i);
    // The number must not have more digits than asked for: the subtraction is unsigned and would
    // wrap to a huge length. The calls here stay within it, 9300 in five digits and 30 in two.
    text += "Line " + std::string(static_cast<std::size_t>(digits) - n.size(), '0') + n + "\n";
  }
  return text;
}

}  // namespace

// The whole key script, with its snapshot points, is queued first; start() then plays it, so
// snapshots and files can be checked only after it returns.
TEST(SaveMessage, TwiceAppendsWithTheSixHeaderLines) {
  ReaderRun run(Two_messages());
  run.keys().type("s");
  run.keys().snap("prompt");
  run.keys().type("out.txt<Enter>");
  run.keys().snap("saved");
  // The first Enter leaves the short first message for the second, so the same file name receives
  // two different blocks.
  run.keys().type("<Enter>sout.txt<Enter>");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("prompt"), DialogTop + 4).find("Save message to file:"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("saved"), 25), "Message saved to out.txt");
  EXPECT_EQ(Screen_row(run.snapshot("saved"), 5), "Line one");
  // Comparing the whole file shows both that the second save kept the first block and that nothing
  // was written between or after them.
  EXPECT_EQ(Read_file(run.home() + "/out.txt"), First_saved + Second_saved);
}

TEST(SaveMessage, CommandWithoutANameWritesMessageTxt) {
  ReaderRun run(Two_messages());
  run.keys().type("<Tab>save<Enter>");
  run.keys().snap("saved");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("saved"), 25), "Message saved to message.txt");
  EXPECT_EQ(Read_file(run.home() + "/message.txt"), First_saved);
}

// A file name is the whole rest of the command line, blanks inside it too;
// a ";" of a macro line still ends the command.
TEST(SaveMessage, TheNameIsTheRestOfTheLine) {
  struct Case {
    const char* keys;
    const char* file;
    const char* status;
  };
  // Blanks around the name are dropped while those inside it stay, doubled ones included. The
  // third case enters the name in the save dialog instead of the command line. In the last one the
  // echo after the ";" has replaced the save notice by the time of the snapshot.
  const Case cases[] = {
      {"<Tab>save my notes.txt<Enter>", "my notes.txt", "Message saved to my notes.txt"},
      {"<Tab>save   two  blanks.txt  <Enter>", "two  blanks.txt", "Message saved to two  blanks.txt"},
      {"smy notes.txt<Enter>", "my notes.txt", "Message saved to my notes.txt"},
      {"<Tab>save my notes.txt;echo next<Enter>", "my notes.txt", "next"},
  };
  // Three cases write "my notes.txt" and a save appends, so the exact comparison below needs a new
  // run for each case, with a home directory that does not hold the file yet.
  for (const Case& c : cases) {
    ReaderRun run(Two_messages());
    run.keys().type(c.keys);
    run.keys().snap("saved");
    run.start();
    EXPECT_EQ(Screen_row(run.snapshot("saved"), 25), c.status) << c.keys;
    EXPECT_EQ(Read_file(run.home() + "/" + c.file), First_saved) << c.keys;
    // A name cut at its first blank would leave a file called "my" or "two" behind.
    EXPECT_FALSE(std::filesystem::exists(run.home() + "/my")) << c.keys;
    EXPECT_FALSE(std::filesystem::exists(run.home() + "/two")) << c.keys;
  }
}

TEST(SaveMessage, FileErrorSavesNothing) {
  ReaderRun run(Two_messages());
  run.keys().type("<Tab>save nodir/x.txt<Enter>");
  run.keys().snap("error");
  // This key goes to the error dialog and closes it; the next snapshot then finds the dialog's row
  // blank.
  run.keys().type("x");
  run.keys().snap("after");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("error"), DialogTop + 4).find("File error!"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("after"), 25), "There are no messages addressed to you.");
  EXPECT_EQ(Screen_row(run.snapshot("after"), DialogTop + 4), "");
}

TEST(SaveMessage, InTheUsersCharset) {
  PacketBuilder p;
  p.conference(0, "Main");
  // Byte 84 is "ä" in CP437. A UTF-8 user's file holds two bytes for each of them, while in the C
  // locale the byte is saved unchanged.
  p.message({.Subject = "K\x84si", .Text = "Hyv\x84\x84 p\x84iv\x84\x84"});
  {
    // The locale has to be set before the reader is created and started. Each half has a scope of
    // its own, so this setting and its run are gone before the next pair is made.
    EnvSetting utf8("LC_ALL", "C.UTF-8");
    ReaderRun run(p);
    run.keys().type("<Tab>save<Enter>");
    run.start();
    std::string saved = Read_file(run.home() + "/message.txt");
    EXPECT_NE(saved.find("Subject: Käsi\r\n\r\nHyvää päivää\r\n"), std::string::npos) << saved;
  }
  {
    EnvSetting plain("LC_ALL", "C");
    ReaderRun run(p);
    run.keys().type("<Tab>save<Enter>");
    run.start();
    std::string saved = Read_file(run.home() + "/message.txt");
    EXPECT_NE(saved.find("Hyv\x84\x84 p\x84iv\x84\x84\r\n"), std::string::npos) << saved;
  }
}

// A message in another charset is saved in its own characters for a UTF-8
// user, and as the screen's CP437 letters for another.
TEST(SaveMessage, OwnCharactersForAUtf8User) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.Subject = "Papers", .Text = "driver\xE2\x80\x99s licence \xE2\x80\x94 \xD0\x9F\xD1\x80\xD0\xB8 \xC3\xB1"});
  {
    EnvSetting utf8("LC_ALL", "C.UTF-8");
    ReaderRun run(p);
    run.keys().type("<Tab>save<Enter>");
    run.start();
    std::string saved = Read_file(run.home() + "/message.txt");
    EXPECT_NE(saved.find("\r\ndriver’s licence — При ñ\r\n"), std::string::npos) << saved;
  }
  {
    EnvSetting plain("LC_ALL", "C");
    ReaderRun run(p);
    run.keys().type("<Tab>save<Enter>");
    run.start();
    std::string saved = Read_file(run.home() + "/message.txt");
    // Characters without a CP437 letter fall back: the curly apostrophe and the long dash to their
    // ASCII likenesses, each Cyrillic letter to "?". The "ñ" exists in CP437, as byte A4.
    EXPECT_NE(saved.find("\r\ndriver's licence - ??? \xA4\r\n"), std::string::npos) << saved;
  }
}

// A message in CP866 saved for a UTF-8 user: its sender and subject in
// their own letters too, as the header rows show them.
TEST(SaveMessage, HeaderFieldsInTheirOwnCharactersForAUtf8User) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "PAT", .Subject = "Cut", .Text = "\x8F\xE0\xA8\xA2\xA5\xE2"});
  // The section name is the hexadecimal offset of the message's header in messages.dat: 80 is 128,
  // just past the first block. The sender and subject given here must win over "PAT" and "Cut"
  // from the message header.
  p.raw_file("HEADERS.DAT", "[80]\r\nX-FTN-CHRS: CP866 2\r\nSender: \x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2\r\n"
                            "Subject: \x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\r\n");
  EnvSetting utf8("LC_ALL", "C.UTF-8");
  ReaderRun run(p);
  run.keys().type("<Tab>save<Enter>");
  run.start();
  std::string saved = Read_file(run.home() + "/message.txt");
  EXPECT_NE(saved.find("\r\nИван Петров => ALL\r\nSubject: Привет мир\r\n\r\nПривет\r\n"), std::string::npos) << saved;
}

// The lines a save writes after its six header lines, for the first message of p.
std::string Saved_lines(const PacketBuilder& p) {
  ReaderRun run(p);
  run.keys().type("<Tab>save<Enter>");
  run.start();
  std::string saved = Read_file(run.home() + "/message.txt");
  // The search for the empty line starts at the subject, the last header line with text. If either
  // is missing the result is npos, and the whole file is returned so that the failed comparison
  // shows it.
  std::size_t text = saved.find("\r\n\r\n", saved.find("Subject: "));
  return text == std::string::npos ? saved : saved.substr(text + 4);
}

// The blanks that fill a message's last block are no part of its text, even
// where they run past 80 columns; blanks that end a line before the last stay.
TEST(SaveMessage, TheBlanksFillingTheLastBlockAreNotSaved) {
  struct Case {
    const char* Name;
    std::string Text;  // "\n" for the line end, blanks fill the last block
    std::string Saved;
  };
  // The first text has 23 bytes, so 105 blanks follow "Last" and run past column 80. The fourth
  // fills its block exactly and gets no blanks. In the last, 75 letters, a blank and "whole" would
  // need 81 columns, so the line breaks before "whole" and the blank at the break is dropped.
  const Case cases[] = {
      {"short last line", "Blanks end this   \nLast", "Blanks end this   \r\nLast\r\n"},
      {"last line ended", "One\nTwo\n", "One\r\nTwo\r\n"},
      {"a block and a bit", std::string(130, 'x'), std::string(80, 'x') + "\r\n" + std::string(50, 'x') + "\r\n"},
      {"a whole block", std::string(127, 'y') + "z", std::string(80, 'y') + "\r\n" + std::string(47, 'y') + "z\r\n"},
      {"a long line in whole words", std::string(75, 'w') + " whole words\n",
       std::string(75, 'w') + "\r\nwhole words\r\n"},
  };
  for (const Case& c : cases) {
    // The text as given, without the line end the builder would add to it.
    std::string text = c.Text;
    // In messages.dat a line ends with the byte E3, not with a newline.
    for (char& ch : text)
      if (ch == '\n') ch = '\xE3';
    // The outer remainder keeps a text that already fills its blocks from getting another 128
    // blanks: 130 bytes get 126, 128 bytes get none.
    text.append((128 - text.size() % 128) % 128, ' ');
    TestMessage m{.Text = c.Text};
    // The 18 characters and 110 blanks make up the 128-byte first block. The block count in the
    // message header includes the header itself, so a text of 130 bytes, padded to 256, gives 3.
    std::string dat = std::string("Produced by a test").append(110, ' ') +
                      Qwk_header_block(m, 0, static_cast<int>(1 + text.size() / 128)) + text;
    PacketBuilder p;
    p.conference(0, "Main").message(m).raw_file("messages.dat", dat);
    EXPECT_EQ(Saved_lines(p), c.Saved) << c.Name;
  }
}

TEST(ViewTextFile, ShowsTheFileOverTheWholeScreenAndGivesTheMessageBack) {
  ReaderRun run(Two_messages());
  Write_file(run.home() + "/notes.txt", "> a quote\r\nplain line\r\n");
  run.keys().type("<Tab>view notes.txt<Enter>");
  run.keys().snap("view");
  run.keys().type("<Esc>");
  run.keys().snap("back");
  run.start();
  const VideoMemory& v = run.snapshot("view");
  EXPECT_EQ(Screen_row(v, 1), "* File: < notes.txt >");
  EXPECT_EQ(Screen_row(v, 2), "> a quote");
  EXPECT_EQ(Screen_row(v, 3), "plain line");
  // The viewer's text area runs from row 2 through row 25, so the row that carries notices under a
  // message belongs to the file here.
  EXPECT_EQ(Screen_row(v, 25), "");
  // A text file has no quotes: every line in the message colour.
  EXPECT_EQ(v.at(1, 2).Attr, Config.MessageFg + 16 * Config.MessageBg);
  const VideoMemory& b = run.snapshot("back");
  EXPECT_EQ(Screen_row(b, 4), " Subject: First");
  EXPECT_EQ(Screen_row(b, 5), "Line one");
  // The viewer uses a larger text area than a message does; if its values stayed in Config after
  // Esc, the message would be laid out wrongly.
  EXPECT_EQ(Config.TextTop, 5);
  EXPECT_EQ(Config.TextRows, 20);
}

TEST(ViewTextFile, TheNameIsTheRestOfTheLine) {
  ReaderRun run(Two_messages());
  Write_file(run.home() + "/my notes.txt", "With a blank in its name\n");
  // A decoy: a name cut at the first blank would open this file and show its text.
  Write_file(run.home() + "/my", "Only the first word\n");
  run.keys().type("<Tab>view my notes.txt<Enter>");
  run.keys().snap("view");
  run.keys().type("<Esc>");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("view"), 1), "* File: < my notes.txt >");
  EXPECT_EQ(Screen_row(run.snapshot("view"), 2), "With a blank in its name");
}

TEST(ViewTextFile, LimitsAndScrolling) {
  ReaderRun run(Two_messages());
  // 11 bytes a line, about 100 KB: lines load while their start + 80 stays
  // below 59,392, that is the first 5392 lines.
  Write_file(run.home() + "/big.txt", Numbered(9300));
  // This file has 32 lines: the wide one, "short" and 30 numbered ones. The wide line is cut at
  // column 80, not continued on the next row.
  Write_file(run.home() + "/wide.txt", std::string(120, 'w') + "\nshort\n" + Numbered(30, 2));
  run.keys().type("<Tab>view big.txt<Enter>");
  run.keys().snap("top");
  run.keys().type("<End>");
  run.keys().snap("end");
  run.keys().type("<PgUp>");
  run.keys().snap("pgup");
  run.keys().type("<Home><Enter>");
  run.keys().snap("enter pages");
  run.keys().type("<Esc><Tab>view wide.txt<Enter>");
  run.keys().snap("wide");
  run.keys().type("<End>");
  run.keys().snap("wide end");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("top"), 2), "Line 00001");
  EXPECT_EQ(Screen_row(run.snapshot("top"), 25), "Line 00024");
  const VideoMemory& end = run.snapshot("end");
  EXPECT_EQ(Screen_row(end, 2), "Line 05370");
  EXPECT_EQ(Screen_row(end, 24), "Line 05392");
  EXPECT_EQ(Screen_row(end, 25), "");  // one filler line below the last
  EXPECT_EQ(Screen_row(run.snapshot("pgup"), 2), "Line 05347");
  EXPECT_EQ(Screen_row(run.snapshot("enter pages"), 2), "Line 00024");
  EXPECT_EQ(Screen_row(run.snapshot("wide"), 2), std::string(80, 'w'));
  EXPECT_EQ(Screen_row(run.snapshot("wide"), 3), "short");
  // The last 23 of the 32 lines start with the tenth, which is the eighth numbered one.
  EXPECT_EQ(Screen_row(run.snapshot("wide end"), 2), "Line 08");
  EXPECT_EQ(Screen_row(run.snapshot("wide end"), 24), "Line 30");
  EXPECT_EQ(Screen_row(run.snapshot("wide end"), 25), "");
}

TEST(ViewTextFile, OnlyCompleteLinesOfTheFirstBytes) {
  ReaderRun run(Two_messages());
  // Lines of 2000 bytes: the file's first 59,392 bytes hold 29 of them.
  std::string text;
  // Lines from L10 on take 2001 bytes, so 29 lines end at byte 58,020 and the thirtieth would end
  // at 60,021. It starts early enough to be loaded but is not complete within the first 59,392
  // bytes, so it is dropped.
  for (int i = 1; i <= 40; ++i) text += "L" + std::to_string(i) + std::string(1997, '.') + "\n";
  Write_file(run.home() + "/long.txt", text);
  run.keys().type("<Tab>view long.txt<Enter><End>");
  run.keys().snap("end");
  run.start();
  const VideoMemory& end = run.snapshot("end");
  EXPECT_EQ(Screen_row(end, 24).substr(0, 4), "L29.");
  EXPECT_EQ(Screen_row(end, 25), "");
}

TEST(ViewTextFile, Utf8AndCodePageFilesShowTheirLetters) {
  ReaderRun run(Two_messages());
  Write_file(run.home() + "/utf8.txt", "Hyvää päivää, € 5\n");
  Write_file(run.home() + "/dos.txt", "Hyv\x84\x84 p\x84iv\x84\x84\r\n");
  run.keys().type("<Tab>view utf8.txt<Enter>");
  run.keys().snap("utf8");
  run.keys().type("<Esc><Tab>view dos.txt<Enter>");
  run.keys().snap("dos");
  run.start();
  // The screen has CP437 letters: "ä" is among them, the euro sign is not and becomes "?".
  EXPECT_EQ(Screen_row(run.snapshot("utf8"), 2), "Hyvää päivää, ? 5");
  EXPECT_EQ(Screen_row(run.snapshot("dos"), 2), "Hyvää päivää");
}

TEST(ViewTextFile, TheDialogAndAMissingFile) {
  ReaderRun run(Two_messages());
  Write_file(run.home() + "/notes.txt", "Noted\n");
  run.keys().type("v");
  run.keys().snap("dialog");
  // Enter on an empty name closes the dialog and opens nothing; the message stays on the screen.
  run.keys().type("<Enter>");
  run.keys().snap("empty");
  run.keys().type("vnotes.txt<Enter>");
  run.keys().snap("view");
  // Esc leaves the viewer first, so that "v" reaches the reader and opens the dialog again.
  run.keys().type("<Esc>vnone.txt<Enter>");
  run.keys().snap("missing");
  run.start();
  const VideoMemory& d = run.snapshot("dialog");
  EXPECT_NE(Screen_row(d, DialogTop + 2).find(" View textfile "), std::string::npos);
  EXPECT_NE(Screen_row(d, DialogTop + 4).find("Enter filename:"), std::string::npos);
  EXPECT_NE(Screen_row(d, DialogTop + 7).find("[alt-b] - browse"), std::string::npos);
  EXPECT_EQ(Screen_row(run.snapshot("empty"), 5), "Line one");
  EXPECT_EQ(Screen_row(run.snapshot("empty"), DialogTop + 4), "");
  EXPECT_EQ(Screen_row(run.snapshot("view"), 2), "Noted");
  const VideoMemory& m = run.snapshot("missing");
  EXPECT_EQ(Screen_row(m, 25), "Error: File not found.");
  EXPECT_EQ(Screen_row(m, 5), "Line one");
  EXPECT_EQ(Screen_row(m, 4), " Subject: First");
}

// A message in ANSI colours lends the screen to a file without its colours,
// and has them back afterwards.
TEST(ViewTextFile, AColouredMessageKeepsItsColoursToItself) {
  PacketBuilder p;
  p.conference(0, "Main Board");
  p.message({.From = "A", .To = "ALL", .Subject = "Col", .Text = "\x1b[1;31mred words\x1b[0m\nmore"});
  ReaderRun run(p);
  Write_file(run.home() + "/notes.txt", "plain file\r\nplain line\r\n");
  // Taken before any key is pressed, this is the reference for the colours the message must have
  // again after the viewer closes.
  run.keys().snap("message");
  run.keys().type("<Tab>view notes.txt<Enter>");
  run.keys().snap("view");
  run.keys().type("<Esc>");
  run.keys().snap("back");
  run.start();
  const VideoMemory& v = run.snapshot("view");
  EXPECT_EQ(Screen_row(v, 2), "plain file");
  // Ten columns cover every letter of "plain file", so a colour left over in a single cell would
  // show.
  for (int column = 1; column <= 10; ++column)
    EXPECT_EQ(v.at(column, 2).Attr, Config.MessageFg + 16 * Config.MessageBg) << column;
  const VideoMemory& before = run.snapshot("message");
  const VideoMemory& back = run.snapshot("back");
  EXPECT_EQ(Screen_row(back, 5), "red words");
  EXPECT_EQ(back.at(1, 5).Attr, before.at(1, 5).Attr);
  // Without this check the comparison above would also pass if the message had never been shown in
  // colour at all.
  EXPECT_NE(back.at(1, 5).Attr, Config.MessageFg + 16 * Config.MessageBg);
}
