// HEADERS.DAT: the long fields and the charset of each message, read from
// the sections the file heads with header offsets.
#include <gtest/gtest.h>

#include "qwk/long_headers.h"

TEST(LongHeaders, SectionsByHeaderOffsetWithEitherKindOfLine) {
  Parse_long_headers(
      "[80]\r\n"
      "Utf8: true\r\n"
      "Subject: A subject much longer than twenty-five characters\r\n"
      "Sender = Alexandra Longname-Whitfield\r\n"
      "To: Everybody = all\r\n"
      "Unknown-Key: ignored\r\n"
      "\r\n"
      "[180]\n"
      "X-FTN-CHRS: LATIN-1 2\n"
      "From: Only From\n"
      "[zz]\n"
      "Subject: in a section without a header\n"
      "[81]\n"
      "Subject: not on a block\n"
      "no separator here\n"
      "[280]\n"
      "Utf8 = false\n"
      "CHRS: UTF-8 4\n");
  const LongHeader* first = Long_header(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->Subject, "A subject much longer than twenty-five characters");
  EXPECT_EQ(first->From, "Alexandra Longname-Whitfield");
  EXPECT_EQ(first->To, "Everybody = all");
  EXPECT_EQ(Charset_of(first), TextCharset::Utf8);
  const LongHeader* second = Long_header(4);
  ASSERT_NE(second, nullptr);
  EXPECT_EQ(second->From, "Only From");
  EXPECT_EQ(Charset_of(second), TextCharset::Latin1);
  EXPECT_EQ(second->Subject, "");  // the section "[zz]" belongs to nobody
  EXPECT_EQ(LongHeaders.size(), 3u);
  EXPECT_EQ(Charset_of(Long_header(6)), TextCharset::Cp437);  // the Utf8 key decides over CHRS
  EXPECT_EQ(Long_header(3), nullptr);
  EXPECT_EQ(Long_subject(3, "short"), "short");
  EXPECT_EQ(Long_subject(2, "short"), "A subject much longer than twenty-five characters");
}

TEST(LongHeaders, TextsComeIntoCp437LineByLine) {
  const struct {
    const char* Name;
    std::string Text;
    TextCharset Charset;
    std::string Cp437;
  } cases[] = {
      {"utf-8 with a sign CP437 lacks", "se\xC3\xB1or \xE2\x82\xAC\xE3" "caf\xC3\xA9", TextCharset::Utf8, "se\xA4or ?\xE3" "caf\x82"},
      {"letters with marks CP437 lacks", "\xC5\xA1\xC4\x8D \xE2\x80\x9Cq\xE2\x80\x9D", TextCharset::Utf8, "sc \"q\""},
      {"tagged utf-8, written in CP437", "se\xA4or\xE3" "caf\x82", TextCharset::Utf8, "se\xA4or\xE3" "caf\x82"},
      {"latin-1", "se\xF1or \xE9t\xE9", TextCharset::Latin1, "se\xA4or \x82t\x82"},
      {"cp437 untouched", "\xE3\xA4\xFF", TextCharset::Cp437, "\xE3\xA4\xFF"},
  };
  for (const auto& c : cases) EXPECT_EQ(Text_in_cp437(c.Text, c.Charset), c.Cp437) << c.Name;
}

// HEADERS.DAT as a BBS writes it: keys repeated by the hubs a message
// crossed and by copied mail headers, folded lines, both separators.
TEST(LongHeaders, FirstOfRepeatedKeysFoldedLinesAndBothSeparators) {
  Parse_long_headers(
      "; written by the BBS\n"
      "[80]\n"
      "Utf8 = false\n"
      "WhenImported: 20260101120000-0800  41e0\n"
      "WhenImported: 20260101110000-0500  412c\n"
      "Sender: Jane Listmember\n"
      "Subject = A subject that goes on\r\n"
      "\tover a second line\r\n"
      "  and a third\n"
      "To: All\n"
      "Sender: mailing-list@lists.example.org\n"
      "Subject: a forwarded copy\n"
      "Utf8 = true\n"
      "DKIM-Signature: v=1; a=rsa-sha256;\r\n"
      "\tTo: not a key\r\n"
      "Conference: 2001\n"
      "\n"
      "[180]\n"
      "From = Only From\n"
      "Sender = The Sender\n"
      "From: a later From\n"
      "[80]\n"
      "Subject: a second section of the same name\n"
      "[280]\n"
      "Subject: the last section\n"
      "!eof\n"
      "[380]\n"
      "Subject: after the end\n");
  const LongHeader* first = Long_header(2);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->From, "Jane Listmember");
  EXPECT_EQ(first->Subject, "A subject that goes on over a second line and a third");
  EXPECT_EQ(first->To, "All");
  EXPECT_EQ(Charset_of(first), TextCharset::Cp437);
  ASSERT_NE(Long_header(4), nullptr);
  EXPECT_EQ(Long_header(4)->From, "The Sender");
  ASSERT_NE(Long_header(6), nullptr);
  EXPECT_EQ(Long_header(6)->Subject, "the last section");
  EXPECT_EQ(Long_header(8), nullptr);
}

// A field of the header block in the message's charset: UTF-8 whole or cut
// by the 25th byte (the cut letter left out, a whole last letter kept),
// tagged or not; CP437 that only looks cut stays CP437.
TEST(LongHeaders, HeaderBlockFieldsInTheirOwnCharset) {
  Parse_long_headers("[80]\r\nX-FTN-CHRS: KOI8-R 2\r\n[180]\r\nUtf8: true\r\n");
  const struct {
    int32_t Block;
    std::string Field;
    std::u32string Chars;  // empty: the field stays as it is
  } cases[] = {
      {2, "\xF0\xD2\xC9\xD7\xC5\xD4", U"Привет"},
      {4, "Fox \xD0\x94\xD0\xB8\xD0\xBC\xD0\xB0", U"Fox Дима"},
      {6, "Zo\xC3\xAB", U"Zoë"},
      {6, "Zo\xC3\xAB \xD0", U"Zoë "},
      {4, "\xE2\x82\xAC" "5 \xE2\x82", U"€5 "},
      {6, "\xC9\xCD\xCD\xC4", U""},
      {6, "caf\x82", U""},
  };
  for (const auto& c : cases) {
    const MessageChars own = Short_field_chars(c.Block, c.Field);
    EXPECT_EQ(own.Chars, c.Chars) << c.Field;
    EXPECT_EQ(Long_from(c.Block, c.Field), own.Chars.empty() ? c.Field : own.Cp437) << c.Field;
  }
  Free_long_headers();
}
