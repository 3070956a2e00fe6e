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
// the store after the existing ones, all of them or, when they do not fit
// or the packet cannot be unpacked, none; the user is told which.
void Open_reply_packet();

// ReplyDir/BbsId.rpl.
std::string Reply_set_path(const std::string& bbs_id);
// Replies that went out in a reply packet: the store is emptied and the
// saved reply set removed (its backup stays).
void Let_sent_replies_go(const std::string& set);
// True when the store holds the replies of this packet, brought back by
// "openrep": a new packet holds them already.
bool Reopened_packet_is(const std::string& bbs_id, const std::string& packet);
