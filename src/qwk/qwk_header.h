// QwkHeader: the 128-byte message header block of messages.dat and of the
// reply packet's message file. Text fields are blank-padded CP437, not
// length-prefixed; numbers are decimal text except the conference word.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

static_assert(std::endian::native == std::endian::little, "records are read and written as they lie in memory");

#pragma pack(push, 1)
struct QwkHeader {
  char Status;          // ' ' unread, '-' read, '+' private unread, '*' private read
  char Number[7];       // message number
  char Date[8];         // mm-dd-yy
  char Time[5];         // hh:mm
  char To[25];
  char From[25];
  char Subject[25];
  char Password[12];
  char Reference[8];    // number of the message replied to
  char Blocks[6];       // 128-byte blocks of the message, header included
  char Active;
  uint16_t Conference;
  uint16_t LogicalNumber;
  char NetTag;
};
#pragma pack(pop)

static_assert(sizeof(QwkHeader) == 128);
static_assert(offsetof(QwkHeader, Number) == 1);
static_assert(offsetof(QwkHeader, Date) == 8);
static_assert(offsetof(QwkHeader, Time) == 16);
static_assert(offsetof(QwkHeader, To) == 21);
static_assert(offsetof(QwkHeader, From) == 46);
static_assert(offsetof(QwkHeader, Subject) == 71);
static_assert(offsetof(QwkHeader, Password) == 96);
static_assert(offsetof(QwkHeader, Reference) == 108);
static_assert(offsetof(QwkHeader, Blocks) == 116);
static_assert(offsetof(QwkHeader, Active) == 122);
static_assert(offsetof(QwkHeader, Conference) == 123);
static_assert(offsetof(QwkHeader, LogicalNumber) == 125);
static_assert(offsetof(QwkHeader, NetTag) == 127);

constexpr int QwkBlockSize = 128;
constexpr char QwkLineEnd = '\xE3';

// A blank-padded text field of a header (names, subject, date) as text,
// its trailing blanks removed.
std::string Qwk_field_text(const char* field, std::size_t width);

// Writes value into a header field: blank-padded, or cut, to its width.
void Put_qwk_field(char* field, std::size_t width, const std::string& value);

// A number field of a header (message number, reference, block count) with
// its leading and trailing blanks skipped: packets may left- or right-justify
// them ("5      " and "      5" are both 5).
std::string Qwk_number_text(const char* field, std::size_t width);
// The same field read as a decimal number; 0 when it is not one.
int32_t Qwk_number(const char* field, std::size_t width);
