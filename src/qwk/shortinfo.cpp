#include "qwk/shortinfo.h"

#include <algorithm>
#include <string>

#include "host/dos_files.h"
#include "qwk/long_headers.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "qwk/reply_prefix.h"
#include "state/config_record.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

std::array<ShortInfo, ShortInfoCapacity> shortinfo{};
uint16_t SummaryBase = 0;

namespace {

// The window rule is 16-bit unsigned arithmetic: every step wraps round at 65536.
uint16_t U16(int value) { return static_cast<uint16_t>(value); }

// A name as the record holds it: upper-cased, but in its own bytes for a
// message in another charset, which upper-casing as CP437 would make other
// letters of; the list reads them in that charset.
std::string Record_name(const char* field, int32_t block) {
  const std::string name = Qwk_field_text(field, 25);
  return Short_field_chars(block, name).Chars.empty() ? Name_as_shown(name) : name;
}

// The summary record of one header, as the list shows it.
ShortInfo Make_shortinfo(const QwkHeader& header, int32_t block) {
  ShortInfo info{};
  info.From = Record_name(header.From, block);
  info.To = Record_name(header.To, block);
  std::string subject = Qwk_field_text(header.Subject, sizeof header.Subject);
  if (Config.StripRe) subject = Strip_reply_prefix(subject);
  info.Subject = subject;
  info.Conference = header.Conference;
  info.Number = Qwk_number(header.Number, sizeof header.Number);
  return info;
}

}  // namespace

void Load_shortinfo(uint16_t first, uint16_t last) {
  if (U16(last - first) >= ShortInfoCapacity) {
    Show_status("Incorrect size of shortinfo!");
    return;
  }
  MessagesFile messages(Config.TempDir.str() + "/messages.dat");
  if (!messages.is_open()) {
    Show_status("Load_shortinfo critical error: messages.dat not found!");
    return;
  }
  if (last > Packet.MessageCount) last = Packet.MessageCount;
  if (first > last) {
    Show_status("Load_shortinfo: Error.");
    return;
  }
  for (uint16_t i = first; i < last; ++i) {
    QwkHeader header;
    if (i >= Packet.MessageIndex.size() || !Read_message_header(messages, Packet.MessageIndex[i].Block, header)) {
      Show_status("Load_shortinfo: Read error.");
      // The rest of the window would otherwise show messages of an older window.
      for (int k = i - first; k < ShortInfoCapacity; ++k) shortinfo[static_cast<std::size_t>(k)] = ShortInfo{};
      return;
    }
    shortinfo[static_cast<std::size_t>(i - first)] = Make_shortinfo(header, Packet.MessageIndex[i].Block);
  }
}

uint16_t Load_summary_window(uint16_t centre, uint16_t low, uint16_t high) {
  if (low > centre) low = centre;
  if (high < centre) high = centre;
  uint16_t span = U16(high - low);
  if (span % 2 != 0) span = U16(span + 1);
  if (span > 99) span = 99;
  uint16_t half = U16(span / 2);
  uint16_t before = std::min(U16(centre - low), half);
  uint16_t after = std::min(U16(high - centre), half);
  // Room one side cannot use goes to the other, both judged on the unshifted sides.
  uint16_t spare_before = U16(half - before);
  uint16_t spare_after = U16(half - after);
  if (spare_before > 0) after = U16(after + spare_before);
  if (spare_after > 0) before = U16(before + spare_after);
  if (after > Packet.MessageCount) after = Packet.MessageCount;
  uint16_t start = U16(centre - before);
  if (U16(centre + after) < start) start = 0;
  Load_shortinfo(start, U16(centre + after));
  return start;
}
