// The ten packet masks of the settings: which names in the download
// directory are packets.
#pragma once

#include <string>

// Whether the name matches one of the ten PacketMasks (case-sensitive).
bool Matches_packet_mask(const std::string& name);
