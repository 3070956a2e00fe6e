// The messages of a reply packet's message file, and the ones it must hold
// for the reply files (n.txt, n.hdr) the user had stored in a directory.
#pragma once

#include <string>
#include <vector>

struct PacketMessage {
  std::string Header;  // the 128-byte header block; empty where it is not known
  std::string Blocks;  // the text blocks after it
};

// Block 0 is skipped; each header's block count says how many follow it.
std::vector<PacketMessage> Messages_of(const std::string& msg);

// Every reply text of the directory in the order of its number, under its
// header with the block count its text takes (no header where there is none).
std::vector<PacketMessage> Expected_messages(const std::string& dir);

// The reply packet holds exactly the stored replies, byte for byte.
void Expect_same_replies(const std::string& rep, const std::string& bbs_id, const std::string& stored);
