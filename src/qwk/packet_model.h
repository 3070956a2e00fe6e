// The open packet, as the loader reads it from TempDir: the control.dat
// strings, the conference table, the information file names, and the
// message index in reading order.
//
// A message is its 0-based position in MessageIndex everywhere in the
// program. Headers and texts stay in messages.dat and are read on demand
// through the index entry's header block number (blocks count from 1).
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "state/fixed_text.h"

#pragma pack(push, 1)
struct Conference {
  int16_t Number;
  Text<31> Name;
};

struct MessageIndexEntry {
  int32_t Block;        // header block in messages.dat
  uint16_t Conference;  // conference number
};
#pragma pack(pop)

// A conference whose messages did not all fit MaxMessages: the first Kept
// are in the index, LeftOut more are not.
struct CutConference {
  uint16_t Number;
  uint16_t Kept;
  uint32_t LeftOut;
};

static_assert(sizeof(Conference) == 34);
static_assert(sizeof(MessageIndexEntry) == 6);

constexpr int MaxConferenceNumber = 5000;
constexpr int MaxMessages = 65535;

struct PacketModel {
  Text<64> BbsName;
  Text<64> SysopName;
  Text<8> BbsId;
  Text<64> PacketDate;
  Text<64> UserName;
  uint16_t LastConferenceIndex;
  std::vector<Conference> ConferenceTable;
  uint16_t HighestConference;
  Text<13> WelcomeFile;
  Text<13> NewsFile;
  Text<13> GoodbyeFile;
  Text<13> NewFilesFile;
  std::array<uint16_t, MaxConferenceNumber + 1> ConferenceMessageCounts;
  std::vector<MessageIndexEntry> MessageIndex;
  uint16_t MessageCount;
  // The conferences the index has no room for, whole or in part, in
  // conference order; empty when the packet fits.
  std::vector<CutConference> CutConferences;
  // Whether every header inside messages.dat names the conference of its
  // index entry, as the thread searches find out once: HeadersUnknown
  // until then.
  uint8_t HeaderConferences;
  // 1 when the packet's door.id says "MIXEDCASE = YES": the BBS writes
  // names in their own letter case, and they are shown as written.
  uint8_t MixedCase;
};

enum HeaderConferenceKnowledge : uint8_t { HeadersUnknown = 0, HeadersMatchIndex = 1, HeadersDiffer = 2 };

extern PacketModel Packet;

// A From or To name as the reader shows, lists, saves and answers it:
// upper-cased, or as written in a packet of mixed-case names.
std::string Name_as_shown(const std::string& name);

// Releases the conference table and the message index and zeroes the counts,
// so a closed or failed packet leaves nothing that looks usable.
void Free_packet_model();
