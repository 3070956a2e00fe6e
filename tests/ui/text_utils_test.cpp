// Text operations: case maps with the Scandinavian letters, words, fields,
// padding and trimming, checked on the CP437 bytes they give.
#include <gtest/gtest.h>

#include <string>

#include "host/cp437.h"
#include "ui/text_utils.h"

namespace {

// Test texts are written in UTF-8 and compared as the CP437 bytes they mean.
std::string Cp(const std::string& utf8) { return Utf8_to_cp437(utf8); }

// All three texts are UTF-8 and go through Cp before use, so an accented letter of two bytes
// reaches the functions as one.
struct CaseRow {
  const char* Given;
  const char* Upper;
  const char* Lower;
};

const CaseRow CaseRows[] = {
    {"räksmörgås", "RÄKSMÖRGÅS", "räksmörgås"},
    {"ÅKE ÖSTERGÅRD", "ÅKE ÖSTERGÅRD", "åke östergård"},
    {"Mixed 123 !?", "MIXED 123 !?", "mixed 123 !?"},
    {"üéâ ÜÉ ß", "üéâ ÜÉ ß", "üéâ ÜÉ ß"},  // other accented letters stay as they are
    {"", "", ""},
};

}  // namespace

// The three pairs are ä/Ä, ö/Ö and å/Å. Each row checks both directions from the same given text,
// so text already in the wanted case must come back unchanged.
TEST(TextCase, UpperAndLowerMapOnlyAsciiAndTheThreePairs) {
  for (const CaseRow& row : CaseRows) {
    SCOPED_TRACE(row.Given);
    EXPECT_EQ(Upper_text(Cp(row.Given)), Cp(row.Upper));
    EXPECT_EQ(Lower_text(Cp(row.Given)), Cp(row.Lower));
  }
}

TEST(TextCase, UpperCharPairsAndEveryOtherByteUnchanged) {
  // The casts matter where char is signed: 0x8E would otherwise compare as -114.
  EXPECT_EQ(static_cast<unsigned char>(Upper_char('\x84')), 0x8E);
  EXPECT_EQ(static_cast<unsigned char>(Upper_char('\x94')), 0x99);
  EXPECT_EQ(static_cast<unsigned char>(Upper_char('\x86')), 0x8F);
  // Runs through every byte value, so a new pair in Upper_char must also be added to this
  // condition.
  for (int c = 0; c < 256; ++c) {
    bool mapped = (c >= 'a' && c <= 'z') || c == 0x84 || c == 0x94 || c == 0x86;
    if (!mapped) {
      EXPECT_EQ(static_cast<unsigned char>(Upper_char(static_cast<char>(c))), c) << c;
    }
  }
}

// This limit is far lower than the 255 characters Upper_text keeps, so the two are not
// interchangeable on long text.
TEST(TextCase, LowerTextCutsTo64Characters) {
  std::string eighty(80, 'X');
  EXPECT_EQ(Lower_text(eighty), std::string(64, 'x'));
}

// A blank or a hyphen starts a new word but an apostrophe does not, hence "O'brien". Capitals
// inside a word are lowered, Ä, Ö and Å among them.
TEST(TextCase, CapitalizeName) {
  const struct {
    const char* Given;
    const char* Expected;
  } rows[] = {
      {"JOHN SMITH-JONES", "John Smith-Jones"},
      {"ÄKE ÖST", "äke öst"},  // ä and ö are not a-z: they stay small even first in a word
      {"ÅSA-LISA  LUND", "åsa-Lisa  Lund"},
      {"o'BRIEN", "O'brien"},
  };
  for (const auto& row : rows) EXPECT_EQ(Capitalize_name(Cp(row.Given)), Cp(row.Expected)) << row.Given;
}

// Words are numbered from 0, and runs of blanks count as one separator. Asking past the last word
// gives an empty string, which the loop up to 3 checks in every row.
TEST(TextWords, CountAndWordOf) {
  const struct {
    const char* Text;
    int Count;
    const char* Words[4];  // words 0..3
  } rows[] = {
      {"  alpha beta gamma", 3, {"alpha", "beta", "gamma", ""}},
      {"one", 1, {"one", "", "", ""}},
      {"a   b  ", 2, {"a", "b", "", ""}},
      {"", 0, {"", "", "", ""}},
      {"    ", 0, {"", "", "", ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(Word_count(row.Text), row.Count);
    for (int k = 0; k < 4; ++k) EXPECT_EQ(Word_of(row.Text, k), row.Words[k]) << "k=" << k;
  }
}

// The count does not say how many fields have text: "a;;b" counts 2 but only field 0 is filled,
// and ";x" counts 1 with field 0 empty. Blanks around a field are dropped, those inside "next 5"
// stay.
TEST(TextFields, EverySemicolonCountsButEmptyRunsDoNot) {
  const struct {
    const char* Text;
    int Count;
    const char* Fields[3];  // fields 0..2
  } rows[] = {
      {"a;;b", 2, {"a", "", ""}},
      {" read ; next 5 ;quit", 3, {"read", "next 5", "quit"}},
      {";x", 1, {"", "", ""}},
      {"solo", 1, {"solo", "", ""}},
      {"", 0, {"", "", ""}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.Text);
    EXPECT_EQ(Field_count(row.Text), row.Count);
    for (int k = 0; k < 3; ++k) EXPECT_EQ(Field_of(row.Text, k), row.Fields[k]) << "k=" << k;
  }
}

// The first match counts, so "Re:" is found at 1 and not at 5. An empty search text gives 0,
// unlike std::string::find, which would report a match at the start.
TEST(TextFind, PositionFromOneZeroWhenAbsent) {
  const struct {
    const char* S;
    const char* T;
    int Position;
  } rows[] = {
      {"Re: Re: hello", "Re:", 1}, {"Re: Re: hello", "hello", 9}, {"abc", "abcd", 0},
      {"abc", "x", 0},             {"", "a", 0},                  {"abc", "", 0},
  };
  for (const auto& row : rows) EXPECT_EQ(Find_text(row.S, row.T), row.Position) << row.S << " / " << row.T;
}

// The width itself is capped: asking for 300 gives 255 characters.
TEST(TextPad, ExactWidthFilledOrCut) {
  std::string thirty = "ABCDEFGHIJKLMNOPQRSTUVWXYZ0123";
  EXPECT_EQ(Pad_text("ALL", 5), "ALL  ");
  EXPECT_EQ(Pad_text(thirty, 25), thirty.substr(0, 25));
  EXPECT_EQ(Pad_text("", 3), "   ");
  EXPECT_EQ(Pad_text("ALL", 0), "");
  EXPECT_EQ(Pad_text("x", 300).size(), 255u);
}

// The cut comes before the trimming: the first 25 characters of the header are SYSOP and 20
// blanks, which leaves "SYSOP". With all 29 the same blanks lie inside the text and stay.
TEST(TextTrim, FirstNOfAtMost80WithoutTrailingBlanks) {
  std::string header = "SYSOP" + std::string(20, ' ') + "NEXT";  // a 25-wide field, then more
  EXPECT_EQ(Trim_right(header, 25), "SYSOP");
  EXPECT_EQ(Trim_right(header, 29), header);
  EXPECT_EQ(Trim_right("  lead  ", 8), "  lead");
  EXPECT_EQ(Trim_right("     ", 5), "");
  // The text has 84 characters and 200 are asked for, but the cap of 80 leaves the 79 a's and the
  // b.
  std::string long_text = std::string(79, 'a') + "bcdef";
  EXPECT_EQ(Trim_right(long_text, 200), std::string(79, 'a') + "b");
}

// A negative count acts like zero, and any nonzero value tested here, not just 1, reads as on.
TEST(TextMisc, BlanksAndOnOff) {
  EXPECT_EQ(Blanks(4), "    ");
  EXPECT_EQ(Blanks(0), "");
  EXPECT_EQ(Blanks(-1), "");
  EXPECT_EQ(On_off(1), "on");
  EXPECT_EQ(On_off(255), "on");
  EXPECT_EQ(On_off(0), "off");
}

// The 300 letters form one word and one field, so the cut shown here comes from the length limit
// and not from a separator.
TEST(TextLimits, ResultsHoldAtMost255Characters) {
  std::string long_text(300, 'q');
  EXPECT_EQ(Upper_text(long_text), std::string(255, 'Q'));
  EXPECT_EQ(Word_of(long_text, 0).size(), 255u);
  EXPECT_EQ(Field_of(long_text, 0).size(), 255u);
  EXPECT_EQ(Blanks(400).size(), 255u);
}

// The whole text must be a number: a leading blank or a trailing ";" makes it fail. A sign needs
// digits after it, and 2147483648, one above the largest int32_t, is refused instead of wrapping.
TEST(ReadNumber, AsPascalValReadsIt) {
  struct Case {
    const char* text;
    bool ok;
    int32_t value;
  };
  const Case cases[] = {{"5", true, 5},        {"-5", true, -5},     {"+7", true, 7},
                        {"0042", true, 42},    {"2147483647", true, 2147483647},
                        {"-2147483648", true, INT32_MIN},            {"2147483648", false, 0},
                        {"", false, 0},        {"-", false, 0},      {"5;", false, 0},
                        {" 5", false, 0},      {"x", false, 0},      {"99999", true, 99999}};
  for (const auto& c : cases) {
    int32_t value = 0;
    EXPECT_EQ(Read_number(c.text, value), c.ok) << c.text;
    // The value is compared only on success, so the 0 in the failing rows is a filler and promises
    // nothing about the output after a failure.
    if (c.ok) {
      EXPECT_EQ(value, c.value) << c.text;
    }
  }
}
