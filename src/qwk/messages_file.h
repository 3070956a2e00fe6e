// Reading header blocks out of messages.dat through an index entry's block
// number. Block numbers come from the packet, so every read is checked
// against the file: block 1 is the packet header and never a message.
#pragma once

#include <cstdint>

#include "host/dos_files.h"
#include "qwk/qwk_header.h"

// Reads the header at `block`; false when the block is not a message header
// position or lies (partly) past the end of the file.
bool Read_message_header(DosFile& messages, int32_t block, QwkHeader& header);
