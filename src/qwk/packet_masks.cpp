#include "qwk/packet_masks.h"

#include "state/config_record.h"

namespace {

// One mask against the name, characters compared exactly; p counts from 1.
bool Mask_matches(const std::string& mask, const std::string& name) {
  std::size_t length = mask.size();
  std::size_t p = 1;
  for (char c : name) {
    if (p > length) return false;
    char m = mask[p - 1];
    if (m == '*') {
      if (p == length) return true;
      // The star ends at the first character equal to the one after it.
      if (mask[p] == c) p += 2;
    } else if (m == '?' || m == c) {
      p += 1;
    } else {
      return false;
    }
  }
  return p >= length;
}

}  // namespace

bool Matches_packet_mask(const std::string& name) {
  for (const auto& mask : Config.PacketMasks) {
    if (mask.empty()) continue;
    if (Mask_matches(mask.str(), name)) return true;
  }
  return false;
}
