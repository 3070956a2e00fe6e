// Filters end to end: the Filters dialog and Add filter on the reader, the
// entries in the BBS's .inf file, and the messages the reader then passes.
#include <gtest/gtest.h>

#include "host/cp437.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "support/headless_run.h"
#include "support/reader_run.h"
#include "support/temp_dir.h"

namespace {

// The filter entries of the .inf file: (type, text) after the 219-byte record.
std::vector<std::pair<int, std::string>> Stored_filters() {
  std::string bytes = Read_file(Open_bbs_file());
  std::vector<std::pair<int, std::string>> entries;
  // An entry is 47 bytes: the type, the text's length, then 45 bytes for the text. The first is at
  // 219, and a tail shorter than 47 bytes is not counted as an entry.
  for (std::size_t at = 219; at + 47 <= bytes.size(); at += 47)
    entries.push_back({static_cast<uint8_t>(bytes[at]), bytes.substr(at + 2, static_cast<uint8_t>(bytes[at + 1]))});
  return entries;
}

// A reader on the packet with its .inf file written, as after a first open.
struct FilterRun {
  ReaderRun run;
  // The record must be on disk before the keys run, because Stored_filters() counts from byte 219
  // and expects the record in front of the entries.
  explicit FilterRun(const PacketBuilder& p) : run(p) { EXPECT_EQ(Save_bbs_record(Open_bbs_file()), 0); }
};

// The order matters: message 1 is the one filters are made from, and the sender shown next tells
// what was caught. CAROL means that neither Lunch subject was skipped, ERIN that both forms were.
PacketBuilder Lunch_packet() {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ALICE SMITH", .To = "BOB", .Subject = "Re: Lunch"});
  p.message({.From = "CAROL", .To = "ALL", .Subject = "Lunch"});
  p.message({.From = "DAVE", .To = "ALL", .Subject = "Re: Lunch"});
  p.message({.From = "ERIN", .To = "ALL", .Subject = "Other"});
  return p;
}

// The text must not be longer than n, since the subtraction is unsigned. Length is counted in
// bytes, which equals cells for ASCII and CP437 but not for UTF-8.
std::string Pad(const std::string& text, std::size_t n) { return text + std::string(n - text.size(), ' '); }

// `count` cells of a row from `column`, as the CP437 bytes they hold.
std::string Cells(const VideoMemory& s, int row, int column, int count) {
  std::string bytes;
  for (int c = column; c < column + count; ++c) bytes += Cp437_byte(s.at(c, row).Char);
  return bytes;
}

}  // namespace

TEST(Filters, AddFilterOffersFourFiltersOfTheMessage) {
  FilterRun f(Lunch_packet());
  Config.StripRe = 1;
  f.run.keys().type("i<Ins>");
  f.run.keys().snap("add");
  f.run.start();
  const VideoMemory& s = f.run.snapshot("add");
  // The bytes are the CP437 corner and line of the frame, so the box spans columns 12 to 68.
  EXPECT_EQ(Cells(s, 9, 12, 2), "\xDA\xC4");
  EXPECT_EQ(Cells(s, 9, 68, 1), "\xBF");
  EXPECT_NE(Screen_row(s, 9).find(" Add filter "), std::string::npos);
  // The subject has lost its "Re: " because StripRe is on. The last choice names the sender, not
  // BOB: it is for mail written to that person.
  const char* choices[] = {"Subject (Lunch)", "From ALICE SMITH", "From ALICE SMITH to BOB", "To ALICE SMITH"};
  for (int k = 0; k < 4; ++k) {
    EXPECT_EQ(Cells(s, 10 + k, 14, 51), Pad(choices[k], 51)) << k;
    EXPECT_EQ(s.at(14, 10 + k).Attr & 0x0F, k == 0 ? Config.WindowHighlight : Config.WindowFg) << k;
    // Column 64 is the last of the 51 cells, so the highlight must be a bar over the full width
    // and not just the text.
    EXPECT_EQ(s.at(64, 10 + k).Attr & 0x0F, k == 0 ? Config.WindowHighlight : Config.WindowFg) << k;
  }
}

// Each choice goes to the .inf file at once, with its template expanded.
TEST(Filters, EachChoiceIsStoredAtOnce) {
  struct Case {
    const char* keys;
    uint8_t strip_re;
    int type;
    const char* text;
  };
  // Types are 1 for a subject and 2 for a person. In a person filter the name stands before the
  // arrow for a sender and after it for a recipient, and ALICE SMITH is stored as Alice Smith. A
  // space chooses just as Enter does.
  const Case cases[] = {
      {"<Enter>", 1, 1, "Lunch"},
      {"<Enter>", 0, 1, "Re: Lunch"},
      {"<Down><Enter>", 1, 2, "Alice Smith =>"},
      {"<Down><Down> ", 1, 2, "Alice Smith => Bob"},
      {"<End><Enter>", 1, 2, "=> Alice Smith"},
  };
  for (const Case& c : cases) {
    FilterRun f(Lunch_packet());
    Config.StripRe = c.strip_re;
    f.run.keys().type(std::string("i<Ins>") + c.keys);
    // The check runs in the middle of the key script, while the Filters dialog is still open, so a
    // filter written only on leaving would fail here.
    f.run.keys().call([&] {
      auto stored = Stored_filters();
      ASSERT_EQ(stored.size(), 1u) << c.keys;
      EXPECT_EQ(stored[0].first, c.type) << c.keys;
      EXPECT_EQ(stored[0].second, c.text) << c.keys;
    });
    f.run.keys().snap("list");
    f.run.start();
    const VideoMemory& s = f.run.snapshot("list");
    // A list line is 59 cells: 49 for the text and 10 for the kind of filter.
    EXPECT_EQ(Cells(s, 8, 12, 59), Pad(c.text, 49) + Pad(c.type == 1 ? "SUBJECT" : "PERSON", 10));
  }
}

// A filter made on the first message, then Enter: the message shown next.
TEST(Filters, WhatAFilterMadeHereCatches) {
  struct Case {
    const char* name;
    PacketBuilder packet;
    uint8_t strip_re;
    const char* choice_keys;
    std::string shown_next;  // row 3 of the header: sender => recipient
  };
  // Message 2 is to "alice" in small letters and must be skipped; message 3 is from ALICE and must
  // be shown, since the filter "=> Alice" looks at recipients.
  PacketBuilder to_alice;
  to_alice.conference(0, "Main");
  to_alice.message({.From = "ALICE", .To = "ALL"});
  to_alice.message({.From = "BOB", .To = "alice"});
  to_alice.message({.From = "ALICE", .To = "BOB"});
  PacketBuilder long_names;
  long_names.conference(0, "Main");
  // The expanded text is 25 + 4 + 25 = 54 characters. Cut to 45 it keeps only 16 of the 25 T's, so
  // it names a recipient nobody has, and the second message is still shown.
  const std::string from(25, 'F'), to(25, 'T');
  long_names.message({.From = from, .To = to});
  long_names.message({.From = from, .To = to});
  long_names.message({.From = "LAST", .To = "ALL"});
  // Both messages match the filter, but BEN's is the last, and the reader has nothing after it to
  // move on to.
  PacketBuilder last_filtered;
  last_filtered.conference(0, "Main");
  last_filtered.message({.From = "ANN", .Subject = "Spam"});
  last_filtered.message({.From = "BEN", .Subject = "Spam"});
  // Names in UTF-8 that no charset line names, with nothing in HEADERS.DAT.
  PacketBuilder utf8_names;
  utf8_names.conference(0, "Main");
  const std::string petr = "\xD0\x9F\xD1\x91\xD1\x82\xD1\x80 \xD0\x94\xD1\x8B\xD0\xBC\xD0\xBE\xD0\xB2";
  utf8_names.message({.From = petr, .To = "ALL"});
  utf8_names.message({.From = petr, .To = "ALL"});
  utf8_names.message({.From = "LAST", .To = "ALL"});
  Case cases[] = {
      {"a name in untagged UTF-8 catches its messages", utf8_names, 1, "<Down><Enter>", " LAST => ALL"},
      {"Re: Lunch with strip on catches both forms", Lunch_packet(), 1, "<Enter>", " ERIN => ALL"},
      {"Re: Lunch with strip off catches neither", Lunch_packet(), 0, "<Enter>", " CAROL => ALL"},
      {"to a name catches mail to it in any case, not from it", to_alice, 1, "<End><Enter>", " ALICE => BOB"},
      {"54 characters are stored cut to 45 and never match", long_names, 1, "<Down><Down><Enter>",
       " " + from + " => " + to},
      {"the last message is shown although filtered", last_filtered, 1, "<Enter>", " BEN => ALL"},
  };
  for (Case& c : cases) {
    FilterRun f(c.packet);
    Config.StripRe = c.strip_re;
    // Esc leaves the Filters dialog, and the final Enter asks the reader for the next message,
    // which is where the filter takes effect.
    f.run.keys().type(std::string("i<Ins>") + c.choice_keys + "<Esc><Enter>");
    f.run.keys().snap("next");
    f.run.start();
    EXPECT_EQ(Screen_row(f.run.snapshot("next"), 3), c.shown_next) << c.name;
  }
}

TEST(Filters, SkipReadModeIgnoresFilters) {
  FilterRun f(Lunch_packet());
  Config.SkipReadMessages = 1;
  f.run.keys().type("i<Ins><Enter><Esc><Enter>");
  f.run.keys().snap("next");
  f.run.start();
  // CAROL's is simply the next message in the packet. The same choice with StripRe on, in the
  // cases above, passes over it to ERIN.
  EXPECT_EQ(Screen_row(f.run.snapshot("next"), 3), " CAROL => ALL");
}

TEST(Filters, DelWithNoneAndInsThenEscChangeNothing) {
  FilterRun f(Lunch_packet());
  // Del meets an empty list, and Esc leaves Add filter without a choice; neither may write an
  // entry.
  f.run.keys().type("i<Del><Ins><Esc>");
  f.run.keys().snap("list");
  f.run.keys().type("<Esc>");
  f.run.keys().snap("reader");
  f.run.start();
  EXPECT_TRUE(Stored_filters().empty());
  // The size is the bare record, which also rules out a partial entry that Stored_filters() would
  // pass over.
  EXPECT_EQ(Read_file(Open_bbs_file()).size(), 219u);
  const VideoMemory& s = f.run.snapshot("list");
  EXPECT_NE(Screen_row(s, 7).find(" Filters "), std::string::npos);
  // All ten list rows are blank between the frame's sides: 1 + 60 + 1 = 62 cells from column 10.
  for (int row = 8; row <= 17; ++row) EXPECT_EQ(Cells(s, row, 10, 62), "\xB3" + Pad("", 60) + "\xB3") << row;
  EXPECT_NE(Screen_row(s, 19).find("[ins] - add  *  [del] - kill"), std::string::npos);
  EXPECT_EQ(Screen_row(f.run.snapshot("reader"), 3), " ALICE SMITH => BOB");
}

TEST(Filters, DelRemovesTheHighlightedFilter) {
  FilterRun f(Lunch_packet());
  // Makes three filters: the subject, from Alice Smith, and to Alice Smith. The highlight is still
  // on the first afterwards, so one Down reaches the second.
  f.run.keys().type("i<Ins><Enter><Ins><Down><Enter><Ins><End><Enter>");
  f.run.keys().type("<Down><Del>");
  f.run.keys().snap("after del");
  f.run.start();
  auto stored = Stored_filters();
  ASSERT_EQ(stored.size(), 2u);
  EXPECT_EQ(stored[0].second, "Lunch");
  EXPECT_EQ(stored[1].second, "=> Alice Smith");
  const VideoMemory& s = f.run.snapshot("after del");
  // The third filter moves up into the gap and takes the highlight, which stays on its row; the
  // row below must be cleared.
  EXPECT_EQ(Cells(s, 9, 12, 59), Pad("=> Alice Smith", 49) + Pad("PERSON", 10));
  EXPECT_EQ(s.at(12, 9).Attr & 0x0F, Config.WindowHighlight);
  EXPECT_EQ(Cells(s, 10, 12, 59), Pad("", 59));
}

// Filters on the whole sender or subject of HEADERS.DAT catch the messages
// whose header fields hold only their first 25 characters.
TEST(Filters, LongFieldsOfHeadersDatAreMatched) {
  PacketBuilder p;
  p.conference(0, "Main");
  p.message({.From = "ANN"});
  p.message({.From = "ALEXANDRA LONGNAME-WHITFI"});
  p.message({.From = "BEN", .Subject = "A subject much longer tha"});
  p.message({.From = "LAST"});
  // A section's name is the hexadecimal offset of a message's header in MESSAGES.DAT. The first is
  // at 80, after one 128-byte block, and here a message takes two blocks, header and text, so 180
  // is the second message and 280 the third.
  p.raw_file("HEADERS.DAT",
             "[180]\r\nSender: Alexandra Longname-Whitfield\r\n"
             "[280]\r\nSubject: A subject much longer than twenty-five chars\r\n");
  FilterRun f(p);
  // The filters are added once the reader is running, before Enter moves on. They hold the whole
  // name and subject, so a match against the 25-character fields alone would stop at message 2
  // instead of LAST.
  f.run.keys().call([] {
    Add_bbs_filter(2, "Alexandra Longname-Whitfield =>");
    Add_bbs_filter(1, "A subject much longer than twenty-five chars");
  });
  f.run.keys().type("<Enter>");
  f.run.keys().snap("next");
  f.run.start();
  EXPECT_EQ(Screen_row(f.run.snapshot("next"), 3), " LAST => ALL");
}

// More filters than 16 signed bits can count: End shows the last ten with
// the last highlighted, and Del takes the last one out of the .inf file.
TEST(Filters, FortyThousandFiltersDrawAndDelete) {
  FilterRun f(Lunch_packet());
  // The entries are appended to the file as raw bytes, which works because a BbsFilter has the
  // file's 47-byte layout. Loading must follow the write, or the dialog would not see them.
  f.run.keys().call([] {
    std::string bytes = Read_file(Open_bbs_file());
    for (int n = 0; n < 40000; ++n) {
      BbsFilter entry{};
      // Even numbers are subjects and odd ones persons, so the kind in a list line can be worked
      // out from its number.
      entry.Type = n % 2 == 0 ? 1 : 2;
      entry.Text = "F" + std::to_string(n);
      bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
    }
    Write_file(Open_bbs_file(), bytes);
    Load_bbs_filters(Open_bbs_file());
  });
  f.run.keys().type("i<End>");
  f.run.keys().snap("end");
  f.run.keys().type("<Del>");
  f.run.keys().snap("after del");
  f.run.start();
  auto stored = Stored_filters();
  ASSERT_EQ(stored.size(), 39999u);
  EXPECT_EQ(stored.back().second, "F39998");
  const VideoMemory& end = f.run.snapshot("end");
  const VideoMemory& del = f.run.snapshot("after del");
  for (int r = 0; r < 10; ++r) {
    // The ten rows hold F39990 to F39999.
    const int n = 39990 + r;
    EXPECT_EQ(Cells(end, 8 + r, 12, 59), Pad("F" + std::to_string(n), 49) + Pad(n % 2 == 0 ? "SUBJECT" : "PERSON", 10));
    EXPECT_EQ(end.at(12, 8 + r).Attr & 0x0F, r == 9 ? Config.WindowHighlight : Config.WindowFg) << r;
    // With the last filter gone the window moves back by one, to F39989 up to F39998, and stays
    // full with the highlight on the bottom row.
    EXPECT_EQ(Cells(del, 8 + r, 12, 59).substr(0, 6), "F" + std::to_string(n - 1)) << r;
    EXPECT_EQ(del.at(12, 8 + r).Attr & 0x0F, r == 9 ? Config.WindowHighlight : Config.WindowFg) << r;
  }
}

// Add filter shows the header block's fields of a message in another
// charset in their own characters, a UTF-8 character cut at the 25th byte
// left out; the filter still holds the field's bytes as the packet has them.
TEST(Filters, AddFilterShowsTheFieldsInTheirOwnCharacters) {
  // The UTF-8 subject is exactly 25 bytes and ends with two of the three bytes of a closing quote,
  // which must not be drawn. The literal is split in places because a hex escape would otherwise
  // swallow a following 5 or c as another digit.
  const struct {
    const char* Section;
    const char* From;
    const char* Subject;
    const char* Shown[4];
  } cases[] = {
      {"X-FTN-CHRS: CP866 2\r\n", "\x88\xA2\xA0\xAD \x8F\xA5\xE2\xE0\xAE\xA2", "\x8F\xE0\xA8\xA2\xA5\xE2 \xAC\xA8\xE0",
       {"Subject (Привет мир)", "From Иван Петров", "From Иван Петров to ALL", "To Иван Петров"}},
      {"Utf8: true\r\n", "\xD0\x9F\xD0\xB5\xD1\x82\xD1\x80 \xD0\x98\xD0\xB2\xD0\xB0\xD0\xBD\xD0\xBE\xD0\xB2",
       "se\xC3\xB1or \xE2\x82\xAC" "5 \xE2\x80\x9C" "comillas\xE2\x80",  // the first 25 bytes
       {"Subject (señor €5 “comillas)", "From Петр Иванов", "From Петр Иванов to ALL", "To Петр Иванов"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.Shown[0]);
    PacketBuilder p;
    p.conference(0, "Main");
    p.message({.From = c.From, .To = "ALL", .Subject = c.Subject});
    // Offset 80 is the header of the first message, so the charset line applies to the one message
    // there is.
    p.raw_file("HEADERS.DAT", std::string("[80]\r\n") + c.Section);
    FilterRun f(p);
    f.run.keys().type("i<Ins>");
    f.run.keys().snap("add");
    f.run.keys().type("<Enter>");
    f.run.start();
    const VideoMemory& s = f.run.snapshot("add");
    for (int k = 0; k < 4; ++k) {
      std::string cells;
      // The cells are read as Unicode, not through Cells(), because CP437 has no Cyrillic letters
      // to compare with.
      for (int column = 14; column <= 64; ++column) Append_utf8(cells, s.at(column, 10 + k).Char);
      std::size_t chars = 0;
      // Counts characters by leaving out UTF-8 continuation bytes, 80 to BF: the two bytes of "ñ"
      // count once. Pad() would count both and give too few blanks.
      for (unsigned char b : std::string(c.Shown[k])) chars += (b & 0xC0) != 0x80;
      EXPECT_EQ(cells, c.Shown[k] + std::string(51 - chars, ' ')) << k;
    }
    const auto stored = Stored_filters();
    ASSERT_EQ(stored.size(), 1u);
    // The stored text keeps the packet's bytes, the two of the cut character included; only the
    // display converts them.
    EXPECT_EQ(stored[0].second, c.Subject);
  }
}
