// Reordering the messages of each conference by author or by subject.
//
// Sorting moves MessageIndex entries only inside each run of equal
// conference numbers, so conferences keep their order. A conference is
// sorted through one SortRecord per message: its key (name field plus
// message number, as text) and the index entry it came from. Equal keys
// keep their packet order.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>

#include "qwk/qwk_header.h"
#include "state/fixed_text.h"

enum MessageSortKeys : uint8_t { SortNone = 0, SortByAuthor = 1, SortBySubject = 2 };

#pragma pack(push, 1)
struct SortRecord {
  Text<32> Key;
  int32_t Block;
  uint16_t Conference;
};
#pragma pack(pop)

static_assert(sizeof(SortRecord) == 39);
static_assert(offsetof(SortRecord, Key) == 0);
static_assert(offsetof(SortRecord, Block) == 33);
static_assert(offsetof(SortRecord, Conference) == 37);

// One conference's sort records must fit the 65000 bytes the sort has always had.
constexpr long SortBlockLimit = 65000;

// The key a header sorts under: the author or subject in capitals, then the
// message number as written.
// With the header's block, the long fields of HEADERS.DAT count where the packet has them.
std::string Sort_key(uint8_t key, const QwkHeader& header, int32_t block = 0);

// Key 1 (author) or 2 (subject) sorts every conference; key 0 reloads the
// packet's own order.
void Sort_messages(uint8_t key);

// Sorts MessageIndex entries first .. last (inclusive).
void Sort_range(uint8_t key, uint16_t first, uint16_t last);
