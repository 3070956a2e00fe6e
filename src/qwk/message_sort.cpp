#include "qwk/message_sort.h"

#include "qwk/long_headers.h"

#include <algorithm>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "host/dos_files.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "qwk/qwk_loader.h"
#include "qwk/reply_prefix.h"
#include "state/config_record.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

// The records' positions in sorted order, equal keys in packet order.
// string_view compares bytes as unsigned, so CP437 letters sort after
// ASCII. Sorting positions in place takes no second copy of the records.
std::vector<uint16_t> Sorted_order(const std::vector<SortRecord>& records) {
  std::vector<uint16_t> order(records.size());
  for (std::size_t k = 0; k < order.size(); ++k) order[k] = static_cast<uint16_t>(k);
  std::sort(order.begin(), order.end(), [&](uint16_t a, uint16_t b) {
    std::string_view key_a = records[a].Key.view(), key_b = records[b].Key.view();
    return key_a < key_b || (key_a == key_b && a < b);
  });
  return order;
}

// The part of a key before the message number.
std::string Sort_name(uint8_t key, const QwkHeader& header, int32_t block) {
  std::string name;
  if (key == SortByAuthor) {
    name = Upper_text(Long_from(block, Qwk_field_text(header.From, sizeof header.From)));
  } else {
    name = Upper_text(Long_subject(block, Qwk_field_text(header.Subject, sizeof header.Subject)));
    if (Config.StripRe) name = Strip_reply_prefix(name);
  }
  return name;
}

std::string Key_of(const std::string& name, const QwkHeader& header) {
  return (name + Qwk_number_text(header.Number, sizeof header.Number)).substr(0, Text<32>::Capacity);
}

// For each record, the record of the same run its message answers by
// Message-ID, or -1: only where its reference is 0 or names no message of
// the run, as a reference of the packet wins over the id.
std::vector<int> Parents_by_id(const std::vector<QwkHeader>& headers, const std::vector<SortRecord>& records,
                               const std::vector<bool>& read) {
  std::vector<int> parents(records.size(), -1);
  std::unordered_map<int32_t, int> by_block;
  std::unordered_set<int32_t> numbers;
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (!read[k]) continue;
    const int32_t block = records[k].Block;  // a packed field: copied, never referenced
    by_block.emplace(block, static_cast<int>(k));
    numbers.insert(Qwk_number(headers[k].Number, sizeof headers[k].Number));
  }
  for (std::size_t k = 0; k < records.size(); ++k) {
    if (!read[k]) continue;
    int32_t reference = Qwk_number(headers[k].Reference, sizeof headers[k].Reference);
    if (reference != 0 && numbers.count(reference) > 0) continue;
    auto parent = by_block.find(Block_of_message_id(In_reply_to(records[k].Block)));
    if (parent != by_block.end() && parent->second != static_cast<int>(k)) parents[k] = parent->second;
  }
  return parents;
}

}  // namespace

std::string Sort_key(uint8_t key, const QwkHeader& header, int32_t block) {
  return Key_of(Sort_name(key, header, block), header);
}

void Sort_range(uint8_t key, uint16_t first, uint16_t last) {
  if (first >= last || last >= Packet.MessageIndex.size()) return;
  long n = static_cast<long>(last) - first + 1;
  if (static_cast<long>(sizeof(SortRecord)) * n > SortBlockLimit) {
    Message_box("Not enough memory to sort all messages (" + std::to_string(first + 1) + "-" +
                std::to_string(last + 1) + ")");
    return;
  }
  MessagesFile messages(Config.TempDir.str() + "/messages.dat");
  std::vector<SortRecord> records(static_cast<std::size_t>(n));
  std::vector<QwkHeader> headers(records.size());
  std::vector<bool> read(records.size());
  for (std::size_t k = 0; k < records.size(); ++k) {
    const MessageIndexEntry& entry = Packet.MessageIndex[first + k];
    // A header the packet does not really hold sorts with an empty key.
    read[k] = messages.is_open() && Read_message_header(messages, entry.Block, headers[k]);
    records[k].Key = read[k] ? Sort_key(key, headers[k], entry.Block) : std::string();
    records[k].Block = entry.Block;
    records[k].Conference = entry.Conference;
  }
  // A reply threaded by Message-ID sorts under the subject its thread
  // started with, so it stays with its thread whatever its own subject.
  if (key == SortBySubject && !LongHeaders.empty()) {
    std::vector<int> parents = Parents_by_id(headers, records, read);
    for (std::size_t k = 0; k < records.size(); ++k) {
      if (parents[k] < 0) continue;
      std::size_t root = static_cast<std::size_t>(parents[k]);
      // A loop of ids ends after as many steps as the run has messages.
      for (std::size_t steps = 0; parents[root] >= 0 && steps < records.size(); ++steps)
        root = static_cast<std::size_t>(parents[root]);
      records[k].Key = Key_of(Sort_name(key, headers[root], records[root].Block), headers[k]);
    }
  }
  std::vector<uint16_t> order = Sorted_order(records);
  for (std::size_t k = 0; k < records.size(); ++k) {
    const SortRecord& record = records[order[k]];
    Packet.MessageIndex[first + k] = MessageIndexEntry{record.Block, record.Conference};
  }
}

void Sort_messages(uint8_t key) {
  if (Packet.MessageCount <= 1) return;
  if (key == SortNone) {
    Reload_qwk_packet();
    return;
  }
  if (key != SortByAuthor && key != SortBySubject) return;
  std::size_t count = std::min<std::size_t>(Packet.MessageCount, Packet.MessageIndex.size());
  std::size_t first = 0;
  while (first < count) {
    std::size_t last = first;
    while (last + 1 < count && Packet.MessageIndex[last + 1].Conference == Packet.MessageIndex[first].Conference) ++last;
    if (last > first) Sort_range(key, static_cast<uint16_t>(first), static_cast<uint16_t>(last));
    first = last + 1;
  }
}
