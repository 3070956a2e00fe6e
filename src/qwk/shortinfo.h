// The message list's summary window: ShortInfo records of up to 100
// consecutive messages, each reduced once from its header in messages.dat.
//
// Record k of `shortinfo` describes MessageIndex entry SummaryBase + k.
// From and To are upper-cased (a name in another charset than CP437 keeps
// its bytes, read in that charset when shown), Subject keeps its case
// (reply prefix dropped when StripRe is on), Number is the header's message
// number.
// Window arithmetic is on 16-bit unsigned values, wrap-around included,
// so the list sees the same windows whatever the packet's size.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

#include "state/fixed_text.h"

#pragma pack(push, 1)
struct ShortInfo {
  Text<25> From;
  Text<25> To;
  Text<25> Subject;
  uint16_t Conference;
  int32_t Number;  // 0 when the header's number field is not a number
};
#pragma pack(pop)

static_assert(sizeof(ShortInfo) == 84);
static_assert(offsetof(ShortInfo, From) == 0);
static_assert(offsetof(ShortInfo, To) == 26);
static_assert(offsetof(ShortInfo, Subject) == 52);
static_assert(offsetof(ShortInfo, Conference) == 78);
static_assert(offsetof(ShortInfo, Number) == 80);

constexpr int ShortInfoCapacity = 100;

extern std::array<ShortInfo, ShortInfoCapacity> shortinfo;
// Index of the message described by shortinfo[0].
extern uint16_t SummaryBase;

// Fills records 0 .. last - first - 1 from MessageIndex entries first .. last - 1
// (last exclusive); problems go to the status row.
void Load_shortinfo(uint16_t first, uint16_t last);

// Loads the window around `centre` within low .. high and returns its first
// message, the new SummaryBase.
uint16_t Load_summary_window(uint16_t centre, uint16_t low, uint16_t high);
