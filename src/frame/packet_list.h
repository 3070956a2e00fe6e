// The packet manager's list: one entry per packet file in PacketDir, with
// what its packinfo.dat record and its BBS's .inf file say about it, sorted
// by PacketSortKey, and the text of its row on the screen.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "state/fixed_text.h"

struct PacketListEntry {
  Text<13> FileName;
  Text<13> ShownName;  // base blank-padded to 9, then the extension
  int32_t Size;
  Text<32> BbsName;    // "Unknown BBS" when the BBS has no .inf file
  Text<10> Date;       // 21.3.1999
  uint16_t FromCount;  // InfoFromOrTo - InfoToYou
  uint16_t ToCount;
  uint16_t MessageCount;
  uint16_t ReadCount;
  Text<20> SortKey;
};

// Every packet file of PacketDir, with its records, sorted.
std::vector<PacketListEntry> Build_packet_list();

// Sorts by the entries' SortKey texts: descending, equal keys
// in their previous order.
void Sort_packet_list(std::vector<PacketListEntry>& list);

// The 80 characters of the entry's row.
std::string Packet_row(const PacketListEntry& entry);

// The part of a file name before its first dot.
std::string Packet_base(const std::string& name);
