// The reply store: each reply or new message is a pair of files in
// RepWorkDir, n.txt (the body, DOS text) and n.hdr (a finished 128-byte QWK
// header block and the reply's number), n = 0..99, beside the empty marker
// BbsId + ".id" that says whose replies they are.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "qwk/qwk_header.h"

#pragma pack(push, 1)
struct ReplyHeader {
  QwkHeader Block;  // as it goes into the reply packet
  uint16_t Number;  // the reply's own number n
};
#pragma pack(pop)

static_assert(sizeof(ReplyHeader) == 130);

// The reply headers in ascending n, and how many replies there are.
extern std::vector<ReplyHeader> ReplyIndex;
extern uint16_t ReplyCount;

constexpr int MaxReplies = 100;

// One above the highest reply number in use; gaps are not reused. When that
// would be 100, the lowest number without a .hdr file; MaxReplies when none
// is left.
uint16_t Next_replynumber();
// True when no number 0..99 is left for a new reply.
bool Reply_store_full();
// Rebuilds ReplyIndex and ReplyCount from the files.
void Load_replyindex();
// Recomputes the block count of n.hdr from n.txt.
void Update_blockcount(int n);
void Delete_reply(int n);
// Appends the messages of a QWK message file as new replies; 0 or the errno
// of opening it. The BbsId marker is written only when a reply came in.
int Import_replies(const std::string& path);

// The bytes a text file takes in a QWK message file: its characters with
// every line end (CR LF or LF, and the end of an unended last line) as one
// E3h byte, up to a Ctrl-Z.
int64_t Qwk_text_size(const std::string& path);

// RepWorkDir + "/" + n + ".txt" and ".hdr".
std::string Reply_text_path(int n);
std::string Reply_header_path(int n);
