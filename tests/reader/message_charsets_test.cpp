// Messages in today's charsets show their own characters: tagged UTF-8, the
// 8-bit charsets a charset line names, and UTF-8 that comes untagged or
// tagged CP437; CP437 mail shows as it always did.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "records/message_flags.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "ui/screen.h"

namespace {

struct CharsetCase {
  const char* Section;  // the message's HEADERS.DAT lines; empty: none
  const char* Text;     // its bytes in messages.dat
  const char* Shown;    // the first text row, as UTF-8
};

const std::vector<CharsetCase> Cases = {
    {"Utf8: true\r\n", "se\xC3\xB1or \xE2\x82\xAC" "5 \xE2\x80\x9C" "comillas\xE2\x80\x9D \xE2\x80\x94 "
                       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82",
     "señor €5 “comillas” — Привет"},
    {"Utf8 = false\r\nX-FTN-CHRS: CP866 2\r\n", "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0", "Привет мир"},
    {"Utf8 = false\r\nX-FTN-CHRS: LATIN-1 2\r\n", "se\xF1or \xE9t\xE9", "señor été"},
    {"X-FTN-CHRS: LATIN-9 2\r\n", "\xA4uro \xA6\xA8", "€uro Šš"},
    {"X-FTN-CHRS: KOI8-R 2\r\n", "\xF0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2", "Привет мир"},
    {"X-FTN-CHRS: CP850 2\r\n", "\xB5ngel \xA5u", "Ángel Ñu"},
    // Gateways tag UTF-8 mail CP437, or tag it not at all.
    {"Utf8 = false\r\nX-FTN-CHRS: CP437 2\r\n", "driver\xE2\x80\x99s licence", "driver’s licence"},
    {"", "Gr\xC3\xBC\xC3\x9F" "e \xE2\x80\x94 \xE2\x80\x9Chi\xE2\x80\x9D", "Grüße — “hi”"},
    // Kana begin with E3h, the QWK line end, where the text is UTF-8.
    {"Utf8: true\r\n", "\xE6\x97\xA5\xE6\x9C\xAC\xE8\xAA\x9E\xE3\x81\xAE\xE3\x83\x86\xE3\x82\xAD\xE3\x82\xB9\xE3\x83\x88",
     "日本語のテキスト"},
    // CP437 stays CP437, tagged or not.
    {"", "se\xA4or \xB3 \xC9\xCD\xBB", "señor │ ╔═╗"},
    {"Utf8 = false\r\nX-FTN-CHRS: CP437 2\r\n", "\xE1\xE0 \xB0\xB1\xB2", "ßα ░▒▓"},
};

}  // namespace

TEST(MessageCharsets, EachMessageShowsItsOwnCharacters) {
  PacketBuilder p;
  p.conference(0, "Main");
  std::string headers;
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    p.message({.From = "PAT", .To = "ALL", .Subject = "Case " + std::to_string(i), .Text = Cases[i].Text});
    // One text block each: the headers sit at blocks 2, 4, 6, ...
    char section[16];
    std::snprintf(section, sizeof section, "[%zx]\r\n", (2 * i + 1) * 128);
    if (*Cases[i].Section) headers += section + std::string(Cases[i].Section);
  }
  p.raw_file("HEADERS.DAT", headers);
  ReaderRun run(p);
  for (std::size_t i = 0; i < Cases.size(); ++i) {
    run.keys().snap("message " + std::to_string(i));
    run.keys().type("<Enter>");
  }
  run.start();
  for (std::size_t i = 0; i < Cases.size(); ++i)
    EXPECT_EQ(Screen_row(run.snapshot("message " + std::to_string(i)), 5), Cases[i].Shown) << "case " << i;
}

// A message that says Utf8 may end its lines with LF, as a BBS writes a
// UTF-8 packet, or with E3h where no character begins; a CR before an LF
// is part of the line end.
TEST(MessageCharsets, Utf8TextEndsItsLinesWithLfOrE3h) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "PAT", .To = "ALL", .Subject = "Lines",
             .Text = "se\xC3\xB1or\nline two\r\nthird \xE3\x81\xAE\xE3" "fourth", .LineEnd = '\n'});
  p.raw_file("HEADERS.DAT", "[80]\r\nUtf8 = true\r\n");
  ReaderRun run(p);
  run.keys().snap("message");
  run.start();
  const VideoMemory& s = run.snapshot("message");
  EXPECT_EQ(Screen_row(s, 5), "señor");
  EXPECT_EQ(Screen_row(s, 6), "line two");
  EXPECT_EQ(Screen_row(s, 7), "third の");
  EXPECT_EQ(Screen_row(s, 8), "fourth");
}

// Header fields of a message in another charset show their own characters
// on the header rows and in the message list, as its text does; names are
// upper-cased as ever, letters past ASCII as they are.
TEST(MessageCharsets, HeaderFieldsShowTheirOwnCharacters) {
  const struct {
    const char* Section;
    const char* Row3;
    const char* Row4;
    const char* List;  // the message list's line, from its From
    const char* Dialog;  // the reply's subject and receiver in their brackets
  } cases[] = {
      {"X-FTN-CHRS: CP866 2\r\nSender: \x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2\r\nSubject: \x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\r\n",
       " Иван Петров => ALL", " Subject: Привет мир", "Иван Петров => ALL            S: Привет мир",
       "[ Привет мир                ]|[ Иван Петров               ]"},
      {"Utf8 = false\r\nX-FTN-CHRS: LATIN-1 2\r\nSender: \xDE\xF3runn \xCDsdal\r\n"
       "Subject: S\xE3o Paulo, \xD8resund, \xDE\xF3r\r\n",
       " ÞóRUNN ÍSDAL => ALL", " Subject: São Paulo, Øresund, Þór", "ÞóRUNN ÍSDAL => ALL           S: São Paulo, Øresund,",
       "[ São Paulo, Øresund, Þór   ]|[ ÞóRUNN ÍSDAL              ]"},
      {"Utf8: true\r\nSubject: se\xC3\xB1or \xE2\x82\xAC" "5 \xE2\x80\x9C" "comillas\xE2\x80\x9D \xE2\x80\x94 "
       "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n",
       " PAT => ALL", " Subject: señor €5 “comillas” — Привет", "PAT => ALL                    S: señor €5 “comillas”",
       "[ señor €5 “comillas” — При ]|[ PAT                       ]"},
      // Long fields of UTF-8 that come untagged.
      {"Sender: Zo\xC3\xAB \xC3\x85ngstr\xC3\xB6m\r\nSubject: Gr\xC3\xBC\xC3\x9F" "e aus K\xC3\xB6ln \xE2\x80\x94 "
       "\xE2\x80\x9Challo\xE2\x80\x9D\r\n",
       " ZOë ÅNGSTRÖM => ALL", " Subject: Grüße aus Köln — “hallo”",
       "ZOë ÅNGSTRÖM => ALL           S: Grüße aus Köln — “h",
       // The reply goes out in CP437, as its message's text is: the subject as it will be sent.
       "[ Grüße aus Köln - \"hallo\"  ]|[ ZOë ÅNGSTRÖM              ]"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Row4);
    PacketBuilder p;
    p.conference(0, "Main");
    p.message({.From = "PAT", .To = "ALL", .Subject = "Cut", .Text = "Hello"});
    p.raw_file("HEADERS.DAT", std::string("[80]\r\n") + c.Section);
    ReaderRun run(p);
    run.keys().snap("message");
    run.keys().type("l");
    run.keys().snap("list");
    run.keys().type("<Esc>r");
    run.keys().snap("dialog");
    run.keys().type("<Esc>");
    run.start();
    EXPECT_EQ(Screen_row(run.snapshot("message"), 3), c.Row3);
    const std::string dialog = std::string(c.Dialog);
    const std::size_t bar = dialog.find('|');
    EXPECT_NE(Screen_row(run.snapshot("dialog"), DialogTop + 7).find(dialog.substr(0, bar)), std::string::npos)
        << Screen_row(run.snapshot("dialog"), DialogTop + 7);
    EXPECT_NE(Screen_row(run.snapshot("dialog"), DialogTop + 8).find(dialog.substr(bar + 1)), std::string::npos)
        << Screen_row(run.snapshot("dialog"), DialogTop + 8);
    EXPECT_EQ(Screen_row(run.snapshot("message"), 4), c.Row4);
    const std::string list = Screen_row(run.snapshot("list"), 7);
    EXPECT_NE(list.find(c.List), std::string::npos) << list;
  }
}

namespace {

// text, as UTF-8, padded with blanks to `columns` characters.
std::string Padded(const std::string& text, std::size_t columns) {
  std::size_t chars = 0;
  for (unsigned char b : text) chars += (b & 0xC0) != 0x80;
  return text + std::string(columns > chars ? columns - chars : 0, ' ');
}

}  // namespace

// The personal, marked and history lists show the long fields of a message
// in another charset in their own characters, cut to their columns as
// ever, with the fields to their right where they always were.
TEST(MessageCharsets, ListsShowHeaderFieldsInTheirOwnCharacters) {
  PacketBuilder p;
  p.conference(0, "Main").user("JOHN SMITH");
  p.message({.From = "IVAN", .To = "JOHN SMITH", .Subject = "Cut", .Text = "Hello"});
  p.message({.From = "PETR", .To = "JOHN SMITH", .Subject = "Cut", .Text = "Hello"});
  p.message({.From = "PAT", .To = "JOHN SMITH", .Subject = "Plain", .Text = "Hello"});
  p.raw_file("HEADERS.DAT",
             "[80]\r\nX-FTN-CHRS: CP866 2\r\nSender: \x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2\r\n"
             "Subject: \x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0\r\n"
             "[180]\r\nUtf8: true\r\nSender: \xD0\x9F\xD0\xB5\xD1\x82\xD1\x80 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2\r\n"
             "Subject: se\xC3\xB1or \xE2\x82\xAC" "5 \xE2\x80\x9C" "comillas\xE2\x80\x9D \xE2\x80\x94 "
             "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82\r\n");
  ReaderRun run(p);
  MessageFlags[0] = MessageFlags[1] = FlagMarked;
  run.keys().type("p");
  run.keys().snap("personal");
  run.keys().type("<Esc>m");
  run.keys().snap("marked");
  run.keys().type("<Esc><Enter><Enter>h");  // leaves the first two
  run.keys().snap("history");
  run.keys().type("<Esc>");
  run.start();

  const std::string ivan = "Иван Петров => JOHN SMITH", petr = "Петр Иванов => JOHN SMITH";
  // The personal and marked lists: the names at column 25, the subject at 56.
  const std::string entry1 = "│ " + Padded(Padded("#1 (0 Main)", 22) + Padded(ivan, 31) + "S: Привет мир", 77) + "│";
  const std::string entry2 =
      "│ " + Padded(Padded("#2 (0 Main)", 22) + Padded(petr, 31) + "S: señor €5 “comillas”", 77) + "│";
  const std::string entry3 =
      "│ " + Padded(Padded("#3 (0 Main)", 22) + Padded("PAT => JOHN SMITH", 31) + "S: Plain", 77) + "│";
  // The history: the names at column 25, the subject cut to 18 at 56.
  const std::string left2 = " │ " + Padded(Padded("2 (0 Main)", 21) + Padded(petr, 31) + "S: señor €5 “comillas", 74) + "│";
  const std::string left1 = " │ " + Padded(Padded("1 (0 Main)", 21) + Padded(ivan, 31) + "S: Привет мир", 74) + "│";
  const struct {
    const char* Snap;
    int Row;
    const std::string& Shown;
  } rows[] = {
      {"personal", 8, entry1}, {"personal", 9, entry2}, {"personal", 10, entry3},
      {"marked", 8, entry1},   {"marked", 9, entry2},   {"history", 8, left2},
      {"history", 9, left1},
  };
  for (const auto& r : rows)
    EXPECT_EQ(Screen_row(run.snapshot(r.Snap), r.Row), r.Shown) << r.Snap << " row " << r.Row;
}

// Names and subjects that only the header block holds (no long field) are
// read in the message's charset wherever they show, in the cells of their
// stand-ins: a KOI8-R and a Latin-1 message, tagged by HEADERS.DAT lines
// that give no field, and one of untagged UTF-8 whose subject the 25th
// byte cuts in the middle of a letter.
TEST(MessageCharsets, HeaderBlockFieldsShowTheirOwnCharactersEverywhere) {
  PacketBuilder p;
  p.conference(0, "Main").user("JOHN SMITH");
  p.message({.From = "\xE9\xD7\xC1\xCE \xF0\xC5\xD4\xD2\xCF\xD7", .To = "JOHN SMITH",
             .Subject = "\xF0\xD2\xC9\xD7\xC5\xD4 \xCD\xC9\xD2", .Text = "Hello"});
  p.message({.From = "Jos\xE9 S\xE4vstr\xF6m", .To = "JOHN SMITH", .Subject = "se\xF1or \xE9t\xE9", .Text = "Hello"});
  p.message({.From = "Zo\xC3\xAB", .To = "JOHN SMITH",
             .Subject = "\xD0\x9F\xD1\x80\xD0\xB8\xD0\xB2\xD0\xB5\xD1\x82 \xD0\xB2\xD1\x81\xD0\xB5\xD0\xBC "
                        "\xD0\xB4\xD1\x80\xD1\x83\xD0\xB7\xD1\x8C\xD1\x8F\xD0\xBC",
             .Text = "Hello"});
  p.raw_file("HEADERS.DAT", "[80]\r\nX-FTN-CHRS: KOI8-R 2\r\n[180]\r\nUtf8 = false\r\nX-FTN-CHRS: LATIN-1 2\r\n");
  ReaderRun run(p);
  run.keys().snap("message 1");
  run.keys().type("r");
  run.keys().snap("reply");
  run.keys().type("<Esc><Enter>");
  run.keys().snap("message 2");
  run.keys().type("<Enter>");
  run.keys().snap("message 3");
  run.keys().type("l");
  run.keys().snap("list");
  run.keys().type("<Esc>p");
  run.keys().snap("personal");
  run.keys().type("<Esc>t");
  run.keys().snap("writers");
  run.keys().type("<Esc>u");
  run.keys().snap("subjects");
  run.keys().type("<Esc>");
  run.start();
  const struct {
    const char* Snap;
    int Row;
    const char* Shown;  // a part of the row, the columns between its fields as they are
  } places[] = {
      {"message 1", 3, " Иван Петров => JOHN SMITH"},
      {"message 1", 4, " Subject: Привет мир"},
      {"message 2", 3, " JOSé SÄVSTRÖM => JOHN SMITH"},
      {"message 2", 4, " Subject: señor été"},
      {"message 3", 3, " ZOë => JOHN SMITH"},
      {"message 3", 4, " Subject: Привет всем д"},
      {"reply", DialogTop + 7, "[ Привет мир                ]"},
      {"reply", DialogTop + 8, "[ Иван Петров               ]"},
      {"list", 7, "│ #1 (0 Main)           Иван Петров => JOHN SMITH     S: Привет мир          ☼ │"},
      {"list", 8, "│ #2 (0 Main)           JOSé SÄVSTRÖM => JOHN SMITH   S: señor été           ☼ │"},
      {"list", 9, "│ #3 (0 Main)           ZOë => JOHN SMITH             S: Привет всем д         │"},
      {"personal", 8, "│ #1 (0 Main)           Иван Петров => JOHN SMITH      S: Привет мир           │"},
      {"personal", 9, "│ #2 (0 Main)           José Sävström => JOHN SMITH    S: señor été            │"},
      {"personal", 10, "│ #3 (0 Main)           Zoë => JOHN SMITH              S: Привет всем д        │"},
      {"writers", 8, "│ Иван Петров                         1 │"},
      {"writers", 9, "│ JOSé SÄVSTRÖM                       1 │"},
      {"writers", 10, "│ ZOë                                 1 │"},
      {"subjects", 8, "│ Привет мир                          1 │"},
      {"subjects", 9, "│ señor été                           1 │"},
      {"subjects", 10, "│ Привет всем д                       1 │"},
  };
  for (const auto& place : places) {
    const std::string row = Screen_row(run.snapshot(place.Snap), place.Row);
    EXPECT_NE(row.find(place.Shown), std::string::npos) << place.Snap << " row " << place.Row << ": " << row;
  }
}
