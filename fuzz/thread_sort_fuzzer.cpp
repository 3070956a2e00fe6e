// Fuzzes the moves between related messages and the sorting of a packet.
//
// Input: one options byte (bits 0-1 the sort key, 0 the packet's own
// order; bit 2 StripRe; bit 3 the user's name cleared), then the packet's
// files as a files input (fuzz_files.h). Every search is asked about the
// first messages before and after sorting; a sort may only reorder the
// index entries of each conference.
#include <unistd.h>

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "state/config_record.h"
#include "records/message_flags.h"
#include "state/program_state.h"
#include "fuzz_files.h"
#include "qwk/message_sort.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/reader_state.h"
#include "reader/thread_navigation.h"
#include "ui/text_utils.h"

namespace {

// Caps only the per-message questions, at indexes 0 to 23; the counts and the personal table in
// Ask_everything are still made once for the packet.
constexpr int32_t Asked = 24;

// Accepts -1 as "nothing found" and aborts on any other value that is not an index into
// Packet.MessageIndex.
int32_t Checked(int32_t found) {
  if (found < -1 || found >= static_cast<int32_t>(Packet.MessageIndex.size())) std::abort();
  return found;
}

// Needs a loaded packet and messages.dat in the current directory, which the caller has changed to
// TempDir.
void Ask_everything() {
  DosFile messages("messages.dat", DosFile::Mode::Read);
  const int32_t count = static_cast<int32_t>(Packet.MessageIndex.size());
  for (int32_t i = 0; i < count && i < Asked; ++i) {
    const MessageIndexEntry entry = Packet.MessageIndex[static_cast<std::size_t>(i)];
    QwkHeader header;
    if (!Read_message_header(messages, entry.Block, header)) std::abort();
    int32_t number = 0, reference = 0;
    // The sizeof lengths bound each copy to its header field, so no terminating zero is looked
    // for.
    Read_number(Trim_right(std::string(header.Number, sizeof header.Number), 7), number);
    Read_number(Trim_right(std::string(header.Reference, sizeof header.Reference), 8), reference);
    Checked(Conference_start(entry.Conference));
    for (int32_t k = 0; k < 3; ++k) Checked(Find_follower(entry.Conference, number, k));
    Checked(Find_by_number(entry.Conference, reference));
    // Asks with the conference in the message's own header, where the calls above use the one from
    // the index entry; the two may differ.
    Checked(Find_by_number(header.Conference, number));
    Checked(Find_personal(i));
    Checked(Find_addressed_to(i, std::string(header.From, sizeof header.From)));
    Make_personal_entry(header, static_cast<uint16_t>(i));
    Leave_message(i);
  }
  int32_t personal = Count_personal();
  int32_t addressed = Count_addressed_to();
  if (personal < 0 || addressed < 0 || personal > count || addressed > count) std::abort();
  // PersonalCount is set from the fresh count before the table is built, and the table may then
  // hold no more entries than that count.
  Reader.PersonalCount = static_cast<uint16_t>(addressed);
  Build_personal_table();
  if (PersonalTable.size() > static_cast<std::size_t>(addressed)) std::abort();
  for (const PersonalEntry& entry : PersonalTable)
    if (entry.Index >= Packet.MessageIndex.size()) std::abort();
}

bool Same_entry(const MessageIndexEntry& a, const MessageIndexEntry& b) {
  return a.Block == b.Block && a.Conference == b.Conference;
}

// Conferences must match position by position, and both lists must hold the same entries once
// sorted alike.
void Check_reordered(const std::vector<MessageIndexEntry>& before) {
  const auto& after = Packet.MessageIndex;
  if (after.size() != before.size()) std::abort();
  for (std::size_t i = 0; i < after.size(); ++i)
    if (after[i].Conference != before[i].Conference) std::abort();
  // Orders by both fields that Same_entry compares, so equal sets sort to equal lists: blocks 2,
  // 9, 5 and 9, 5, 2 of one conference both become 2, 5, 9.
  auto order = [](const MessageIndexEntry& a, const MessageIndexEntry& b) {
    return a.Conference != b.Conference ? a.Conference < b.Conference : a.Block < b.Block;
  };
  std::vector<MessageIndexEntry> x = before, y = after;
  std::sort(x.begin(), x.end(), order);
  std::sort(y.begin(), y.end(), order);
  // The sizes were found equal above, so y cannot be read past its end.
  if (!std::equal(x.begin(), x.end(), y.begin(), Same_entry)) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Enter_fuzz_home();
  const uint8_t options = data[0];
  Config.StripRe = (options >> 2) & 1;
  const std::string temp = Config.TempDir.str();
  Replace_files(temp, Parse_files(As_text(data + 1, size - 1)));
  if (::chdir(temp.c_str()) != 0) std::abort();
  Packet.ConferenceMessageCounts.fill(0);
  if (Load_qwk_packet() != 0) return 0;
  // Cleared after the load, so the load cannot put a name back.
  if (options & 8) Packet.UserName = "";
  Program.MessageHistory.fill(-1);
  MessageFlags.assign(Packet.MessageCount, 0);
  Reader.Rot13Mode = 0;

  Ask_everything();
  // A copy, as the sort changes Packet.MessageIndex itself.
  std::vector<MessageIndexEntry> before = Packet.MessageIndex;
  Sort_messages(options & 3);
  Check_reordered(before);
  Ask_everything();

  PersonalTable.clear();
  MessageFlags.clear();
  Free_packet_model();
  return 0;
}
