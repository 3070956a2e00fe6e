/*
 * Offers the marked messages for choosing or unmarking. Each pass gathers the entries afresh from
 * MessageFlags and messages.dat and hands them to the list; an unmark clears that one flag bit and
 * starts another pass, so the list follows the flags. The loop ends with a choice, or with a
 * notice and -1 once no mark is left.
 */
#include "reader/marked_list.h"

#include <algorithm>
#include <string>
#include <vector>

#include "qwk/packet_model.h"
#include "reader/list_lines.h"
#include "reader/reader_screen.h"
#include "records/message_flags.h"
#include "state/config_record.h"
#include "ui/screen.h"

namespace {

// The list shows the first this many marked messages in reading order.
constexpr std::size_t MaxEntries = 101;

}  // namespace

int32_t Marked_list(int32_t current) {
  for (;;) {
    const std::size_t total = std::min(MessageFlags.size(), Packet.MessageIndex.size());
    std::size_t marked = 0;
    for (std::size_t i = 0; i < total; ++i)
      if (MessageFlags[i] & FlagMarked) ++marked;
    if (marked == 0) {
      Notice_window("No messages marked.");
      return -1;
    }

    DosFile messages(Config.TempDir.str() + "/messages.dat", DosFile::Mode::Read);
    std::vector<PersonalEntry> entries;
    entries.reserve(std::min(marked, MaxEntries));
    int highlight = -1;
    for (std::size_t i = 0; i < total && entries.size() < MaxEntries; ++i) {
      if (!(MessageFlags[i] & FlagMarked)) continue;
      PersonalEntry entry;
      Read_entry(messages, static_cast<int32_t>(i), entry);
      // With messages 3, 8 and 12 marked and current 5, the highlight is entry 1; with current 20
      // it stays -1 and becomes entry 0 below.
      if (highlight < 0 && static_cast<int32_t>(i) >= current) highlight = static_cast<int>(entries.size());
      entries.push_back(entry);
    }

    EntryChoice choice = Run_entry_list("Marked messages (u unmarks)", entries, std::max(highlight, 0), true);
    if (!choice.Unmark) return choice.Message;
    MessageFlags[entries[static_cast<std::size_t>(choice.Highlight)].Index] &= static_cast<uint8_t>(~FlagMarked);
  }
}
