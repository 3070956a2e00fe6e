// The reply store on disk and in memory.
//
// RepWorkDir holds n.txt (the body, CR LF or LF line ends) and n.hdr (130
// bytes: the QWK header block, then n as a 16-bit number) for n = 0..99,
// and the empty marker BbsId + ".id". ReplyIndex holds the first 128 bytes
// of every n.hdr in ascending n, each with n from the file name in its
// trailer; ReplyCount is the number of those entries.
#include "replies/reply_store.h"

#include <cerrno>
#include <cstring>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

std::vector<ReplyHeader> ReplyIndex;
uint16_t ReplyCount = 0;

namespace {

constexpr char CtrlZ = 0x1A;
constexpr std::size_t BlocksOffset = offsetof(QwkHeader, Blocks);
constexpr std::size_t BlocksWidth = sizeof(QwkHeader::Blocks);

bool Reply_exists(int n) { return File_is_regular(Reply_text_path(n)) && File_is_regular(Reply_header_path(n)); }

// Writes or stops the program: a reply half written is worse than none.
void Write_or_stop(DosFile& file, const void* data, std::size_t count, const std::string& path) {
  if (!file.write(data, count)) Run_time_error("write", path);
}

void Create_or_stop(DosFile& file, const std::string& path) {
  if (!file.open(path, DosFile::Mode::Create)) Run_time_error("create", path);
}

void Close_or_stop(DosFile& file, const std::string& path) {
  if (!file.close()) Run_time_error("close", path);
}

// A QWK text block as DOS text: each E3h becomes CR LF.
std::string Block_as_text(const char* block, std::size_t size) {
  std::string text;
  for (std::size_t i = 0; i < size; ++i) {
    if (block[i] == QwkLineEnd)
      text += "\r\n";
    else
      text += block[i];
  }
  return text;
}

// The block count of a header block.
int32_t Header_blocks(const char* block) { return Qwk_number(block + BlocksOffset, BlocksWidth); }

// One message of a QWK message file after its header block, as reply n.
void Import_one(DosFile& in, const char* header, int32_t blocks, uint16_t n) {
  std::string hdr_path = Reply_header_path(n);
  DosFile hdr;
  Create_or_stop(hdr, hdr_path);
  Write_or_stop(hdr, header, QwkBlockSize, hdr_path);
  Write_or_stop(hdr, &n, sizeof n, hdr_path);
  Close_or_stop(hdr, hdr_path);

  std::string txt_path = Reply_text_path(n);
  DosFile txt;
  Create_or_stop(txt, txt_path);
  char block[QwkBlockSize];
  for (int32_t i = 1; i < blocks; ++i) {
    if (in.read(block, QwkBlockSize) != QwkBlockSize) break;
    std::size_t size = QwkBlockSize;
    if (i == blocks - 1)
      while (size > 0 && block[size - 1] == ' ') --size;
    std::string text = Block_as_text(block, size);
    Write_or_stop(txt, text.data(), text.size(), txt_path);
  }
  Close_or_stop(txt, txt_path);
}

void Write_marker() {
  std::string path = Config.RepWorkDir.str() + "/" + Safe_bbs_id(Packet.BbsId.str()) + ".id";
  DosFile marker;
  Create_or_stop(marker, path);
  Close_or_stop(marker, path);
}

}  // namespace

std::string Reply_text_path(int n) { return Config.RepWorkDir.str() + "/" + std::to_string(n) + ".txt"; }
std::string Reply_header_path(int n) { return Config.RepWorkDir.str() + "/" + std::to_string(n) + ".hdr"; }

uint16_t Next_replynumber() {
  uint16_t next = 0;
  for (int n = 0; n < MaxReplies; ++n)
    if (Reply_exists(n)) next = static_cast<uint16_t>(n + 1);
  if (next < MaxReplies) return next;
  // Past 99 a reply would lie where no loop over the store looks. Without a
  // .hdr the number is free, and stays the answer while composing has
  // written only the .txt.
  for (int n = 0; n < MaxReplies; ++n)
    if (!File_is_regular(Reply_header_path(n))) return static_cast<uint16_t>(n);
  return MaxReplies;
}

bool Reply_store_full() { return Next_replynumber() >= MaxReplies; }

void Load_replyindex() {
  ReplyIndex.clear();
  for (int n = 0; n < MaxReplies; ++n) {
    std::string path = Reply_header_path(n);
    if (!File_is_regular(path)) continue;
    ReplyHeader entry{};
    DosFile file(path, DosFile::Mode::Read);
    if (file.is_open()) file.read(&entry.Block, sizeof entry.Block);
    entry.Number = static_cast<uint16_t>(n);
    ReplyIndex.push_back(entry);
  }
  // Counting the entries rather than every "*.hdr" keeps a stray 100.hdr or
  // x.hdr from making ReplyCount promise entries the index does not hold.
  ReplyCount = static_cast<uint16_t>(ReplyIndex.size());
}

int64_t Qwk_text_size(const std::string& path) {
  DosFile file(path, DosFile::Mode::Read);
  if (!file.is_open()) return 0;
  int64_t characters = 0;
  bool after_cr = false;  // a CR just read, which a LF would make part of the line end
  char buffer[4096];
  std::size_t got;
  bool ended = false;
  while (!ended && (got = file.read(buffer, sizeof buffer)) > 0) {
    for (std::size_t i = 0; i < got; ++i) {
      char c = buffer[i];
      if (c == CtrlZ) {
        ended = true;
        break;
      }
      if (c == '\n') {
        if (after_cr) --characters;
      } else {
        ++characters;
      }
      after_cr = c == '\r';
    }
  }
  return characters + Count_lines(path);
}

void Update_blockcount(int n) {
  std::string txt_path = Reply_text_path(n);
  if (!File_is_regular(txt_path)) {
    Show_status("Error: Reply not found!");
    return;
  }
  int64_t size = Qwk_text_size(txt_path);
  std::string hdr_path = Reply_header_path(n);
  // The program's own test: the header must open for writing.
  if (!File_exists(hdr_path)) {
    Show_status("Error: Reply header not found!");
    return;
  }
  std::string field = std::to_string(size / QwkBlockSize + 2);
  field.resize(BlocksWidth, ' ');
  DosFile hdr(hdr_path, DosFile::Mode::ReadWrite);
  if (!hdr.is_open() || !hdr.seek(static_cast<int64_t>(BlocksOffset))) Run_time_error("write", hdr_path);
  Write_or_stop(hdr, field.data(), field.size(), hdr_path);
  Close_or_stop(hdr, hdr_path);
}

void Delete_reply(int n) {
  Delete_file(Reply_text_path(n));
  Delete_file(Reply_header_path(n));
  if (ReplyCount > 0) --ReplyCount;
  --BbsRecord.BbsMessagesWritten;
  if (Count_files(Config.RepWorkDir.str() + "/*.hdr") == 0) Delete_files(Config.RepWorkDir, "*.*");
  Load_replyindex();
}

int Import_replies(const std::string& path) {
  errno = 0;
  DosFile in(path, DosFile::Mode::Read);
  if (!in.is_open()) return errno != 0 ? errno : ENOENT;

  char block[QwkBlockSize];
  int imported = 0;
  in.read(block, QwkBlockSize);  // the BBS identifier block
  while (in.read(block, QwkBlockSize) == QwkBlockSize) {
    int32_t blocks = Header_blocks(block);
    if (blocks <= 0) break;
    // Asked anew for each message: one above the last one stored, so the
    // same numbers as counting up, but never past 99.
    uint16_t next = Next_replynumber();
    if (next >= MaxReplies) break;
    Import_one(in, block, blocks, next);
    ++imported;
  }
  in.close();

  Load_replyindex();
  std::vector<uint16_t> numbers;
  for (const ReplyHeader& entry : ReplyIndex) numbers.push_back(entry.Number);
  for (uint16_t n : numbers) Update_blockcount(n);
  Load_replyindex();

  // A marker over nothing imported would pass for replies a crash left behind.
  if (imported > 0) Write_marker();
  return 0;
}
