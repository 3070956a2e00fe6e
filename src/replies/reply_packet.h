// The reply packet: BbsId.msg (a QWK message file of every stored reply)
// packed into UploadDir/BbsId.rep with the open packet's archiver.
#pragma once

#include <string>

// The QWK text blocks of a DOS text (Qwk_text), long lines whole, then
// blanks to the block's end; at least one block, a full one of blanks after
// text that fills its last.
std::string Qwk_text_blocks(const std::string& text);

// The command "rep": builds the reply packet and empties the store, or
// puts the replies back when no packet came out.
void Build_replypacket(const std::string& bbsId);
