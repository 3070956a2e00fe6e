// MessageFlags: one byte per MessageIndex position of the open packet, saved
// as the bookmark file BookmarkDir/<packet file name>, exactly MessageCount
// bytes long. The flags belong to positions: sorting does not move them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

constexpr uint8_t FlagRead = 0x01;
constexpr uint8_t FlagReplied = 0x02;
constexpr uint8_t FlagMarked = 0x04;

extern std::vector<uint8_t> MessageFlags;

// Count cleared flags, filled from the bookmark file when it has exactly count bytes.
void Load_message_flags(const std::string& packet_name, std::size_t count);
// Writes count flags as the bookmark file; failing to is a run-time I/O error.
void Save_message_flags(const std::string& packet_name, std::size_t count);
