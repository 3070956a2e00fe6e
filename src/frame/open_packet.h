// Opening a stored packet: unpack, restore its records, offer to recover
// stranded replies, load, sort, read, and on the way back save everything
// and clean up.
#pragma once

#include <string>

// Opens, reads and closes PacketDir/name. True when the packet manager
// should start its pass again (the packet turned out unusable), false when
// the pass ends.
bool Open_packet(const std::string& name);
