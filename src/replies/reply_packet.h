// The reply packet: BbsId.msg (a QWK message file of every stored reply)
// packed into UploadDir/BbsId.rep with the open packet's archiver.
#pragma once

#include <string>

#include "qwk/qwk_header.h"

// The QWK text blocks of a DOS text (Qwk_text), long lines whole, then
// blanks to the block's end; at least one block, a full one of blanks after
// text that fills its last. `line_end` as Qwk_text's.
// `kludges`, lines already ended, go before the text.
std::string Qwk_text_blocks(const std::string& text, char line_end = QwkLineEnd, const std::string& kludges = "");

// The command "rep": builds the reply packet and empties the store, or
// leaves the replies as they were when no packet came out. An older packet
// of the BBS in UploadDir has its messages taken into the new one first,
// when the user agrees; otherwise nothing is packed.
void Build_replypacket(const std::string& bbsId);

// The size and a checksum of a file's bytes, as text; empty when it cannot
// be read.
std::string Packet_fingerprint(const std::string& path);

// A run stopped while a reply packet went into UploadDir: when the packet
// is there whole, its replies were sent and go from the store and the
// saved reply set (the backup stays); otherwise they stay. True when they
// were sent.
bool Finish_interrupted_send();
