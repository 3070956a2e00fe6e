// PacketInfo: one 64-byte record per stored packet in ProgramDir/packinfo.dat,
// how far it was read and what it holds. The record number is its position
// in the file; Config.PackInfoCount holds how many there are.
#pragma once

#include <bit>
#include <cstddef>
#include <cstdint>
#include <string>

#include "state/fixed_text.h"

static_assert(std::endian::native == std::endian::little, "records are read and written as they lie in memory");

#pragma pack(push, 1)
struct PacketInfo {
  Text<13> InfoName;  // the packet's file name in PacketDir; blanks after the name
  uint16_t InfoLastMessage;
  uint16_t InfoReadCount;
  Text<32> InfoBbsName;  // blanks after the name
  uint8_t Reserved51;
  uint16_t InfoFromOrTo;
  uint16_t InfoToYou;
  uint16_t InfoMessages;
  uint8_t Reserved58[6];
};
#pragma pack(pop)

static_assert(sizeof(PacketInfo) == 64);
static_assert(offsetof(PacketInfo, InfoLastMessage) == 14);
static_assert(offsetof(PacketInfo, InfoReadCount) == 16);
static_assert(offsetof(PacketInfo, InfoBbsName) == 18);
static_assert(offsetof(PacketInfo, Reserved51) == 51);
static_assert(offsetof(PacketInfo, InfoFromOrTo) == 52);
static_assert(offsetof(PacketInfo, InfoToYou) == 54);
static_assert(offsetof(PacketInfo, InfoMessages) == 56);
static_assert(offsetof(PacketInfo, Reserved58) == 58);

// The record of the open packet.
extern PacketInfo OpenPacketInfo;

// Copies the packinfo.dat record named exactly `name` into destination (left
// as it is when there is none) and counts the records into PackInfoCount.
void Load_packet_info(const std::string& name, PacketInfo& destination);
// Writes the record over every record of the same name, or appends it.
void Save_packet_info(const PacketInfo& record);
// Removes the packet and its bookmarks; its record stays with zero counts.
// Returns 0, or the reason the packet file could not go (all then stays).
int Delete_packet(const std::string& name);
