// The reply store: each reply or new message is a pair of files in
// RepWorkDir, n.txt (the body, DOS text) and n.hdr (a finished 128-byte QWK
// header block and the reply's number), n = 0..99, beside the empty marker
// BbsId + ".id" that says whose replies they are. A reply with long fields
// has n.lhd as well (replies/reply_long_fields.h).
#pragma once

#include <bitset>
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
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

// What the store keeps beside replies and sends with them (pending area
// changes): a store that holds only such things is still saved, packed and
// listed, and is not emptied when its last reply goes.
std::size_t Items_beside_replies();

// Replies the user deleted or sent in a reply packet since the packet was
// opened: the reasons a reply set may hold fewer replies than its backup.
extern uint16_t RepliesLetGo;

// One above the highest number of a reply text or header; gaps are not
// reused, nor is the number of a text whose header is missing. When that
// would be 100, the lowest number with neither file; MaxReplies when none
// is left.
uint16_t Next_replynumber();
// The numbers `count` new replies get one after the other, as asking
// Next_replynumber before each would give them, from one look at the
// directory; fewer when the store has no room for them all.
std::vector<uint16_t> Free_reply_numbers(std::size_t count);
// True when no number 0..99 is left for a new reply.
bool Reply_store_full();
// Rebuilds ReplyIndex and ReplyCount from the files.
void Load_replyindex();
// The replies that have long fields (n.lhd), from one look at the directory.
std::bitset<MaxReplies> Replies_with_long_fields();
// Recomputes the block count of n.hdr from n.txt; a header already holding
// it is left as it is.
void Update_blockcount(int n);
void Delete_reply(int n);
// Where each message of a QWK message file lies: the offset of its header
// block and the blocks its header counts, the header included.
struct QwkMessagePlace {
  std::size_t Offset;
  int32_t Blocks;
};
// The messages after the identifier block, up to the first header without
// a block count or the end of the file (the last one may be cut short).
// `whole`, when given, says whether they fill the file exactly.
std::vector<QwkMessagePlace> Qwk_message_places(std::string_view file, bool* whole = nullptr);

// Appends the messages of a QWK message file as new replies; 0 or the errno
// of opening it. Messages that do not all fit in the store are not taken
// in at all. The BbsId marker is written only when a reply came in.
// `headers` is the HEADERS.DAT that came with the file: a message with a
// section there keeps its long fields, and its UTF-8 text comes into the
// store as CP437.
// `voting` is its VOTING.DAT: a vote (a "V" header) comes in with its
// ballot's section as its text, and one without a section not at all.
int Import_replies(const std::string& path, const std::string& headers = "", const std::string& voting = "");

// n.hdr for the entry's number: its header block and the number, replacing
// the old file only once the new one is whole. False when it cannot be written.
bool Write_reply_header(const ReplyHeader& entry);

// The empty marker RepWorkDir/<id>.id that says whose replies the store
// holds; a failure to write it stops the program.
void Write_reply_marker(const std::string& bbs_id);

// A DOS text as QWK message text: every line end (CR LF or LF, and the end
// of an unended last line) becomes one E3h byte. NUL, Ctrl-Z and a CR that
// ends no line are left out, so nothing after them is lost and no reader
// takes them for the end of the text or of a line. A UTF-8 text ends its
// lines with LF instead: there E3h begins a character. A first line that
// begins with "@" gets a blank before it, so no BBS takes it for a kludge.
std::string Qwk_text(const std::string& dos_text, char line_end = QwkLineEnd);
// The bytes a text file takes in a QWK message file.
int64_t Qwk_text_size(const std::string& path);

// Replies kept elsewhere as well (the saved reply set while it is unpacked,
// the replies after they went into a reply set or packet) are marked while
// their copy in RepWorkDir is made or removed: what an interrupted run left
// there is only part of that copy.
void Begin_store_copy();
void End_store_copy();
// Removes what an interrupted copy left in RepWorkDir; true when it did.
bool Drop_interrupted_copy();
// Deletes every reply file once they are kept elsewhere.
void Empty_reply_store();

// While the user's editor has text n it is in the user's charset; the mark
// says which text that is, so that one left so by a kill comes back as
// CP437 when the replies are recovered.
void Mark_text_in_editor(int n);
void Unmark_text_in_editor();
void Finish_interrupted_edit();

// A directory of RepWorkDir's own for packing and looking into archives;
// hidden, so its files are never part of the store. Made empty, and
// removed with what it holds.
std::string Packing_dir();
std::string Make_packing_dir();
void Remove_packing_dir();

// RepWorkDir + "/" + n + ".txt" and ".hdr".
std::string Reply_text_path(int n);
std::string Reply_header_path(int n);
