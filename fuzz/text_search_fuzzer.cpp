// Fuzzes the text search over a stranger's packet.
//
// Input: one options byte (bit 0 case sensitive, bit 1 whole words, bit 2
// read messages skipped and every other message read), the search text up
// to the first newline, then the packet's files as a files input
// (fuzz_files.h). The search runs from the first message and again after
// each find, as "z" does; every find must lie after the one before, inside
// the packet, with its place inside the message's text.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "reader/text_search.h"
#include "records/bbs_record.h"
#include "records/message_flags.h"
#include "state/config_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Enter_fuzz_home();
  const uint8_t options = data[0];
  std::string_view rest = As_text(data + 1, size - 1);
  std::size_t line_end = rest.find('\n');
  if (line_end == std::string_view::npos || line_end > 255) return 0;
  const std::string text(rest.substr(0, line_end));
  const std::string temp = Config.TempDir.str();
  Replace_files(temp, Parse_files(rest.substr(line_end + 1)));
  if (::chdir(temp.c_str()) != 0) std::abort();
  Packet.ConferenceMessageCounts.fill(0);
  if (Load_qwk_packet() != 0) return 0;
  Default_bbs_record();
  BbsFilters.clear();
  Config.SkipReadMessages = (options >> 2) & 1;
  MessageFlags.assign(Packet.MessageCount, 0);
  for (std::size_t i = 0; i < MessageFlags.size(); i += 2) MessageFlags[i] = FlagRead;

  int32_t first = 0;
  for (int finds = 0; finds < 64; ++finds) {
    SearchResult r = Search_messages(text, first, options & 2, options & 1);
    if (r.Message == -1) break;
    if (r.Message < first || r.Message >= static_cast<int32_t>(Packet.MessageCount)) std::abort();
    if (r.Locate < 0) std::abort();
    if (Config.SkipReadMessages && (MessageFlags[static_cast<std::size_t>(r.Message)] & FlagRead)) std::abort();
    first = r.Message + 1;
  }

  MessageFlags.clear();
  Free_packet_model();
  return 0;
}
