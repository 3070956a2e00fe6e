/*
 * Scans the packet's conference table for a number; a first match with an empty name ends the
 * search too.
 */
#include "reader/conference_name.h"

#include "qwk/packet_model.h"

std::string Conference_name(uint16_t number) {
  for (const Conference& entry : Packet.ConferenceTable) {
    uint16_t stored = static_cast<uint16_t>(entry.Number);
    if (stored > MaxConferenceNumber) continue;
    if (stored == number) return entry.Name.empty() ? "Unknown" : entry.Name.str();
  }
  return "Unknown";
}
