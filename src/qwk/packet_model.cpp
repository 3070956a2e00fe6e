// The open packet's model: one global, filled by the loader and emptied
// when the packet is closed or loaded again.
#include "qwk/packet_model.h"

#include "qwk/long_headers.h"
#include "qwk/toreader_file.h"
#include "qwk/vote_tallies.h"
#include "qwk/voting_file.h"
#include "ui/text_utils.h"

PacketModel Packet;

std::string Name_as_shown(const std::string& name) { return Packet.MixedCase == 1 ? name : Upper_text(name); }

void Free_packet_model() {
  // Swapping with empty vectors gives the memory back, not just the size.
  std::vector<Conference>().swap(Packet.ConferenceTable);
  std::vector<MessageIndexEntry>().swap(Packet.MessageIndex);
  std::vector<CutConference>().swap(Packet.CutConferences);
  Packet.LastConferenceIndex = 0;
  Packet.HighestConference = 0;
  Packet.MessageCount = 0;
  Packet.HeaderConferences = HeadersUnknown;
  Packet.MixedCase = 0;
  Packet.ConferenceMessageCounts.fill(0);
  Free_long_headers();
  Free_packet_areas();
  Free_voting_file();
  Free_vote_tallies();
}
