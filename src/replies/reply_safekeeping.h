// Keeping a BBS's replies safe between packets and runs: packed into
// ReplyDir/BbsId.rpl (and a backup copy) when its packet closes, and a
// reply packet already sent turned back into replies ("openrep").
#pragma once

#include <string>

// Packs RepWorkDir into the BBS's reply set and empties it; with no replies
// left after the user sent or deleted some, removes the saved set (the
// backup stays). A backup with more replies than
// the user can account for is replaced only when the user says so.
void Save_replies(const std::string& bbs_id);

// Unpacks the BBS's saved reply set into the empty RepWorkDir, marked so
// that an interrupted unpacking is known as one.
void Unpack_reply_set(const std::string& bbs_id);

// The command "openrep": the replies of UploadDir/BbsId.rep come back into
// the store after the existing ones.
void Open_reply_packet();
