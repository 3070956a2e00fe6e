// A packet with HEADERS.DAT reads as its writers meant: long subjects and
// names whole, UTF-8 and Latin-1 texts in their letters.
#include <gtest/gtest.h>

#include <cstring>

#include "qwk/message_sort.h"
#include "reader/reader_state.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"

namespace {

// Three messages of one text block each: headers at blocks 2, 4 and 6,
// offsets 80, 180 and 280.
PacketBuilder Modern_packet() {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ALEXANDRA LONGNAME-WHITF", .To = "ALL", .Subject = "A subject much longer tha",
             .Text = "se\xC3\xB1or \xE2\x82\xAC"});
  p.message({.From = "PAT", .To = "ALL", .Subject = "Latin", .Text = "se\xF1or"});
  p.message({.From = "SAM", .To = "ALL", .Subject = "Mislabelled", .Text = "se\xA4or"});
  p.raw_file("HEADERS.DAT",
             "[80]\r\nUtf8: true\r\nSubject: A subject much longer than twenty-five characters\r\n"
             "Sender: Alexandra Longname-Whitfield\r\nTo: All the readers of this echo\r\n"
             "[180]\r\nX-FTN-CHRS: LATIN-1 2\r\n"
             "[280]\r\nUtf8: true\r\n");
  return p;
}

}  // namespace

TEST(LongHeadersScreen, FieldsWholeAndTextsInTheirLetters) {
  ReaderRun run(Modern_packet());
  run.keys().snap("first");
  run.keys().type("<Enter>");
  run.keys().snap("latin");
  run.keys().type("<Enter>");
  run.keys().snap("mislabelled");
  run.start();
  const VideoMemory& first = run.snapshot("first");
  EXPECT_EQ(Screen_row(first, 4), " Subject: A subject much longer than twenty-five characters");
  // No flag to show: the names take the row.
  EXPECT_EQ(Screen_row(first, 3), " ALEXANDRA LONGNAME-WHITFIELD => ALL THE READERS OF THIS ECHO");
  EXPECT_EQ(Screen_row(first, 5), "señor €");
  EXPECT_EQ(Screen_row(run.snapshot("latin"), 5), "señor");
  EXPECT_EQ(Screen_row(run.snapshot("mislabelled"), 5), "señor");  // CP437 bytes, whatever the tag
}

// A mailing-list message: the author's Sender line comes first, the list's
// own, copied from the mail headers, later; the subject is folded.
TEST(LongHeadersScreen, MailingListMessageShowsItsAuthor) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "Jane Listmember", .To = "All", .Subject = "Release notes for the ne", .Text = "hello"});
  p.raw_file("HEADERS.DAT",
             "[80]\nUtf8 = false\nSender: Jane Listmember\nSubject: Release notes for the next\r\n"
             " version\r\nTo: All\nSender: announce@lists.example.org\nConference: 0\n");
  ReaderRun run(p);
  run.keys().snap("shown");
  run.start();
  const VideoMemory& shown = run.snapshot("shown");
  EXPECT_EQ(Screen_row(shown, 3).substr(0, 23), " JANE LISTMEMBER => ALL");
  EXPECT_EQ(Screen_row(shown, 3).find("ANNOUNCE"), std::string::npos);
  EXPECT_EQ(Screen_row(shown, 4), " Subject: Release notes for the next version");
}

// With a flag to show, both names too long for the row before the flags
// keep half of it each.
TEST(LongHeadersScreen, LongNamesMakeRoomForTheFlags) {
  ReaderRun run(Modern_packet());
  MessageFlags[0] = FlagMarked;
  run.start();
  EXPECT_EQ(Screen_row(run.screen(), 3),
            " ALEXANDRA LONGNAME-WHITFIE => ALL THE READERS OF THIS ECH" + std::string(14, ' ') + "Marked");
}

// Search, sorting and the statistics see the long fields as the reader shows them.
TEST(LongHeadersScreen, SearchAndSortTakeTheLongFields) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ANN", .Subject = "Twenty-five characters ex", .Text = "one"});
  p.message({.From = "BOB", .Subject = "Twenty-five characters ex", .Text = "two"});
  p.raw_file("HEADERS.DAT",
             "[80]\nSubject: Twenty-five characters exactly, then zebra\n"
             "[180]\nSubject: Twenty-five characters exactly, then aardvark\n");
  ReaderRun run(p);
  run.keys().type("<Tab>z aardvark<Enter>");
  run.keys().snap("found");
  run.start();
  EXPECT_EQ(Reader.CurrentMessage, 1);
  EXPECT_EQ(Screen_row(run.snapshot("found"), 4), " Subject: Twenty-five characters exactly, then aardvark");

  QwkHeader header{};
  std::memcpy(header.Subject, "Twenty-five characters ex", 25);
  std::memcpy(header.Number, "1      ", 7);
  EXPECT_EQ(Sort_key(SortBySubject, header, 4), "TWENTY-FIVE CHARACTERS EXACTLY, ");
  EXPECT_EQ(Sort_key(SortBySubject, header), "TWENTY-FIVE CHARACTERS EX1");
}

// The list shows the long names as far as its columns reach, in either layout.
TEST(LongHeadersScreen, MessageListShowsTheLongNames) {
  ReaderRun run(Modern_packet());
  run.keys().type("l");
  run.keys().snap("layout 1");
  run.keys().type("2");
  run.keys().snap("layout 2");
  run.keys().type("<Esc>");
  run.start();
  EXPECT_NE(Screen_row(run.snapshot("layout 1"), 7).find("ALEXANDRA LONGNAME-WHITFIELD"), std::string::npos);
  EXPECT_NE(Screen_row(run.snapshot("layout 2"), 7).find("ALEXANDRA LONGNAME-WHITFIELD => A"), std::string::npos);
}

// With the bookmark column a long subject ends before it.
TEST(LongHeadersScreen, MessageListSubjectStopsBeforeTheBookmarks) {
  ReaderRun run(Modern_packet());
  MessageFlags[0] = FlagMarked;
  Config.ListShowBookmark = 1;
  run.keys().type("l2");
  run.keys().snap("list");
  run.keys().type("<Esc>");
  run.start();
  const std::string row = Screen_row(run.snapshot("list"), 7);
  EXPECT_NE(row.find("S: A subject much longer tha !"), std::string::npos) << row;
}

// A saved message carries the names and the subject as the header shows them.
TEST(LongHeadersScreen, SavedMessageKeepsTheLongFields) {
  ReaderRun run(Modern_packet());
  run.keys().type("<Tab>save<Enter>");
  run.start();
  std::string saved = Read_file(run.home() + "/message.txt");
  EXPECT_NE(saved.find("\r\nALEXANDRA LONGNAME-WHITFIELD => ALL THE READERS OF THIS ECHO\r\n"), std::string::npos)
      << saved;
  EXPECT_NE(saved.find("\r\nSubject: A subject much longer than twenty-five characters\r\n"), std::string::npos)
      << saved;
}

// The search finds a word, as typed, in the letters a UTF-8 or a Latin-1
// text shows, before the message that holds it in CP437 bytes.
TEST(LongHeadersScreen, SearchFindsTheLettersOfTaggedTexts) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ZED", .To = "ALL", .Subject = "Start", .Text = "nothing here"});
  p.message({.From = "UMA", .To = "ALL", .Subject = "Utf", .Text = "se\xC3\xB1or"});
  p.message({.From = "PAT", .To = "ALL", .Subject = "Latin", .Text = "se\xF1or"});
  p.message({.From = "SAM", .To = "ALL", .Subject = "Plain", .Text = "se\xA4or"});
  p.raw_file("HEADERS.DAT", "[180]\r\nUtf8: true\r\n[280]\r\nX-FTN-CHRS: LATIN-1 2\r\n");
  ReaderRun run(p);
  run.keys().type("<Tab>z señor<Enter>");
  run.keys().snap("utf-8");
  run.keys().type("<Tab>z<Enter>");
  run.keys().snap("latin-1");
  run.keys().type("<Tab>z<Enter>");
  run.keys().snap("cp437");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("utf-8"), 4), " Subject: Utf");
  EXPECT_EQ(Screen_row(run.snapshot("latin-1"), 4), " Subject: Latin");
  EXPECT_EQ(Screen_row(run.snapshot("cp437"), 4), " Subject: Plain");
}

// UTF-8 that comes untagged, or tagged CP437 by a gateway, is searched in
// the letters the reader shows for it too.
TEST(LongHeadersScreen, SearchFindsTheLettersOfUntaggedUtf8) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ZED", .To = "ALL", .Subject = "Start", .Text = "nothing here"});
  p.message({.From = "UMA", .To = "ALL", .Subject = "Untagged", .Text = "se\xC3\xB1or"});
  p.message({.From = "GAT", .To = "ALL", .Subject = "Gated", .Text = "the driver\xE2\x80\x99s se\xC3\xB1or"});
  p.raw_file("HEADERS.DAT", "[280]\r\nUtf8 = false\r\nX-FTN-CHRS: CP437 2\r\n");
  ReaderRun run(p);
  run.keys().type("<Tab>z señor<Enter>");
  run.keys().snap("untagged");
  run.keys().type("<Tab>z<Enter>");
  run.keys().snap("gated");
  run.start();
  EXPECT_EQ(Screen_row(run.snapshot("untagged"), 4), " Subject: Untagged");
  EXPECT_EQ(Screen_row(run.snapshot("gated"), 4), " Subject: Gated");
}
