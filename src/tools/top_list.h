// "Top writers" and "Top subjects": the senders or subjects of the open
// packet ranked by their number of messages.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

enum class TopKind { Writers = 0, Subjects = 1 };

struct TopEntry {
  uint16_t Count;
  std::string Name;     // at most 25 characters
  std::u32string Shown;  // Name as the screen shows it, in the field's own characters
};

// The counting table of one packet is held in 64,000 bytes of 28-byte
// entries, so a larger packet is counted over its first 2,284 messages.
constexpr int32_t TopScanLimit = 2284;

// The entries, highest count first; equal counts in order of first
// appearance. Names are one where the screen shows them alike.
std::vector<TopEntry> Count_top(TopKind kind);

// Counts and shows the list until Enter or Esc; the caller redraws.
void Top_list(TopKind kind);
