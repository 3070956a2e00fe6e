// Fuzzes reading TOREADER.EXT and door.id's control lines.
//
// Input: the file. Every area kept has a conference number a packet may
// list and one of the subscriptions the lists show; the file with a copy
// of itself after it gives the same areas (the first line of an area
// counts); a control name fits a To field and holds no control character.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "fuzz_files.h"
#include "qwk/packet_model.h"
#include "qwk/toreader_file.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  const std::string file(As_text(data, size));
  const auto areas = Parse_toreader(file);
  for (const auto& [number, flags] : areas) {
    if (number < 0 || number > MaxConferenceNumber) std::abort();
    if (flags.Subscribed != 'a' && flags.Subscribed != 'p' && flags.Subscribed != 'g' && flags.Subscribed != ' ')
      std::abort();
  }
  const auto doubled = Parse_toreader(file + "\n" + file);
  if (doubled.size() != areas.size()) std::abort();
  for (const auto& [number, flags] : areas) {
    const AreaFlags& again = doubled.at(number);
    if (again.Subscribed != flags.Subscribed || again.ReadOnly != flags.ReadOnly || again.Forced != flags.Forced)
      std::abort();
  }
  PacketAreas door;
  Parse_door_controls(file, door);
  if (door.ControlName.size() > 25) std::abort();
  for (char c : door.ControlName)
    if (static_cast<unsigned char>(c) < 0x20) std::abort();
  return 0;
}
