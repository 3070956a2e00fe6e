// Text operations on CP437 texts: case mapping, words and fields,
// blank-filling and trimming, name capitalisation.
//
// Texts are std::string holding CP437 bytes. Positions count from 1. Results
// are at most 255 characters, the capacity of the record texts they end up
// in. Case mapping knows A-Z and the three Scandinavian pairs of the code
// page, ä 84h/Ä 8Eh, ö 94h/Ö 99h and å 86h/Å 8Fh; every other byte stays.
// A blank is the space character only.
#pragma once

#include <cstdint>
#include <string>

// Every a-z, ä, ö and å upper-cased.
std::string Upper_text(const std::string& text);
char Upper_char(char c);
// The first 64 characters, every A-Z, Ä, Ö and Å lower-cased.
std::string Lower_text(const std::string& text);
// Names from @-codes: lower-cased, then a-z first or after a blank or "-"
// upper-cased; a leading ä, ö or å stays small.
std::string Capitalize_name(const std::string& text);

// Words are separated by runs of blanks; leading blanks do not count.
int Word_count(const std::string& text);
// Word k, counted from 0; empty when there is no such word.
std::string Word_of(const std::string& text, int k);

// Number of runs of characters other than ";".
int Field_count(const std::string& text);
// The text between the k-th and (k + 1)-th ";" (every ";" counts, field 0
// comes before the first), blanks cut at both ends; empty when
// k >= Field_count, so the fields of "a;;b" are "a" and "".
std::string Field_of(const std::string& text, int k);

// Position of the first t in s, 0 when there is none, s is empty or t is empty.
int Find_text(const std::string& s, const std::string& t);

// Exactly n characters: the text left-aligned, filled with blanks or cut.
std::string Pad_text(const std::string& text, int n);
// The first n characters (of at most the first 80), trailing blanks removed.
std::string Trim_right(const std::string& text, int n);
std::string Blanks(int n);
// Where a row of at most width columns that starts at pos ends when words
// stay whole, for a line that runs on to end beyond the row: the row is
// [pos, End) and the next one starts at Next, past the blanks of the break.
// The break is the last blank at or before the row's last column, or the
// blank right after it; a word longer than the row is cut at its width.
struct RowBreak {
  std::size_t End;
  std::size_t Next;
};
RowBreak Word_break(const std::string& line, std::size_t pos, std::size_t width, std::size_t end);

// "on" or "off" for the settings screens.
std::string On_off(int flag);

// The whole text as a signed 32-bit decimal number (an optional sign, then
// digits, nothing else); false when it is not one or does not fit.
bool Read_number(const std::string& text, int32_t& value);
