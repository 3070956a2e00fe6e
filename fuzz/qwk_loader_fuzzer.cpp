// Fuzzes the packet loader with packets from strangers.
//
// Input: one flags byte (bit 0: EuropeanDates), then the packet's files as
// a files input (fuzz_files.h): control.dat, messages.dat and any index
// files, in any letter case. Every header the index names is then read as
// the reader would.
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <optional>

#include "fuzz_files.h"
#include "host/dos_files.h"
#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_loader.h"
#include "state/config_record.h"
#include "ui/file_utils.h"

namespace {

volatile char Sink;  // keeps the header reads from being optimised away

// What every user of the model relies on; a broken promise is a crash here.
void Check_model(int64_t messages_size) {
  if (Packet.ConferenceTable.size() != static_cast<std::size_t>(Packet.LastConferenceIndex) + 1) std::abort();
  if (Packet.MessageCount != Packet.MessageIndex.size() || Packet.MessageIndex.size() > MaxMessages) std::abort();
  if (Packet.HighestConference > MaxConferenceNumber) std::abort();
  std::size_t counted = 0;
  for (uint16_t count : Packet.ConferenceMessageCounts) counted += count;
  if (counted != Packet.MessageIndex.size()) std::abort();
  uint16_t previous = 0;
  for (const auto& entry : Packet.MessageIndex) {
    if (entry.Conference < previous || entry.Conference > Packet.HighestConference) std::abort();
    if (entry.Block < 2 || static_cast<int64_t>(entry.Block) * 128 > messages_size) std::abort();
    previous = entry.Conference;
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  if (size < 1) return 0;
  Enter_fuzz_home();
  Config.EuropeanDates = data[0] & 1;
  const std::string temp = Config.TempDir.str();
  Replace_files(temp, Parse_files(As_text(data + 1, size - 1)));
  if (::chdir(temp.c_str()) != 0) std::abort();

  bool has_messages = File_exists("messages.dat");
  if (Load_qwk_packet() == 0) {
    if (!has_messages) std::abort();
    std::optional<int64_t> messages_size = File_size("messages.dat");
    if (!messages_size) std::abort();
    Check_model(*messages_size);
    DosFile messages("messages.dat", DosFile::Mode::Read);
    for (const auto& entry : Packet.MessageIndex) {
      QwkHeader header;
      if (!Read_message_header(messages, entry.Block, header)) std::abort();
      Sink = header.Blocks[0];
    }
  } else if (!Packet.MessageIndex.empty() || !Packet.ConferenceTable.empty()) {
    std::abort();
  }
  Free_packet_model();
  return 0;
}
