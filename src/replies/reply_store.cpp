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
#include <filesystem>
#include <optional>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "host/user_text.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "records/bbs_record.h"
#include "replies/reply_long_fields.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

std::vector<ReplyHeader> ReplyIndex;
uint16_t ReplyCount = 0;
uint16_t RepliesLetGo = 0;

namespace {

constexpr char CtrlZ = 0x1A;
constexpr const char* CopyMarker = ".copying";
constexpr std::size_t BlocksOffset = offsetof(QwkHeader, Blocks);
constexpr std::size_t BlocksWidth = sizeof(QwkHeader::Blocks);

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
void Import_one(DosFile& in, const char* header, int32_t blocks, uint16_t n, const LongHeader* long_header) {
  const TextCharset charset = Charset_of(long_header);
  ReplyLongFields fields;
  if (long_header) {
    auto whole = [&](const std::string& field) {
      std::string text = Text_in_cp437(field, charset);
      // What the header field holds all of needs no long one.
      return text.size() > 25 ? text : std::string();
    };
    fields.Subject = whole(long_header->Subject);
    fields.To = whole(long_header->To);
    fields.Utf8 = charset == TextCharset::Utf8;
  }
  // Also removes what a crash left under the number.
  Store_reply_long_fields(n, fields);
  ReplyHeader record{};
  std::memcpy(&record.Block, header, QwkBlockSize);
  record.Number = n;
  if (!Write_reply_header(record)) Run_time_error("write", Reply_header_path(n));

  // The blocks the file really holds: a count past its end must not turn
  // the blanks of the last block into a line.
  std::string body;
  char block[QwkBlockSize];
  for (int32_t i = 1; i < blocks; ++i) {
    if (in.read(block, QwkBlockSize) != QwkBlockSize) break;
    body.append(block, QwkBlockSize);
  }
  std::size_t last = body.size() >= QwkBlockSize ? body.size() - QwkBlockSize : 0;
  std::size_t size = body.size();
  while (size > last && body[size - 1] == ' ') --size;
  body.resize(size);
  body = Text_in_cp437(body, charset);
  std::string txt_path = Reply_text_path(n);
  if (!Replace_file(txt_path, Block_as_text(body.data(), body.size()))) Run_time_error("write", txt_path);
}

std::string Copy_marker_path() { return Config.RepWorkDir.str() + "/" + CopyMarker; }
std::string Editing_marker_path() { return Config.RepWorkDir.str() + "/.editing"; }

}  // namespace

bool Write_reply_header(const ReplyHeader& entry) {
  return Replace_file(Reply_header_path(entry.Number), std::string(reinterpret_cast<const char*>(&entry), sizeof entry));
}

void Write_reply_marker(const std::string& bbs_id) {
  std::string path = Config.RepWorkDir.str() + "/" + Safe_bbs_id(bbs_id) + ".id";
  DosFile marker;
  Create_or_stop(marker, path);
  Close_or_stop(marker, path);
}

std::string Reply_text_path(int n) { return Config.RepWorkDir.str() + "/" + std::to_string(n) + ".txt"; }
std::string Reply_header_path(int n) { return Config.RepWorkDir.str() + "/" + std::to_string(n) + ".hdr"; }

uint16_t Next_replynumber() {
  auto in_use = [](int n) { return File_is_regular(Reply_text_path(n)) || File_is_regular(Reply_header_path(n)); };
  uint16_t next = 0;
  for (int n = 0; n < MaxReplies; ++n)
    if (in_use(n)) next = static_cast<uint16_t>(n + 1);
  if (next < MaxReplies) return next;
  // Past 99 a reply would lie where no loop over the store looks.
  for (int n = 0; n < MaxReplies; ++n)
    if (!in_use(n)) return static_cast<uint16_t>(n);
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

std::string Qwk_text(const std::string& dos_text) {
  std::string out;
  out.reserve(dos_text.size());
  bool open = false;  // characters since the last line end
  for (char c : dos_text) {
    if (c == '\n') {
      out += QwkLineEnd;
      open = false;
    } else if (c != '\r' && c != '\0' && c != CtrlZ) {
      out += c;
      open = true;
    }
  }
  if (open) out += QwkLineEnd;
  return out;
}

int64_t Qwk_text_size(const std::string& path) {
  return static_cast<int64_t>(Qwk_text(Read_whole_file(path).value_or("")).size());
}

std::string Packing_dir() { return Config.RepWorkDir.str() + "/.packing"; }

std::string Make_packing_dir() {
  const std::string dir = Packing_dir();
  if (!Directory_is_there(dir) && !Make_directory(dir)) Run_time_error("create", dir);
  Empty_directory(dir);
  return dir;
}

void Remove_packing_dir() {
  if (!Directory_is_there(Packing_dir())) return;
  Empty_directory(Packing_dir());
  std::error_code ignored;
  std::filesystem::remove(Packing_dir(), ignored);
}

void Begin_store_copy() {
  if (!Replace_file(Copy_marker_path(), "")) Run_time_error("create", Copy_marker_path());
}

void End_store_copy() { Delete_file(Copy_marker_path()); }

bool Drop_interrupted_copy() {
  if (!File_is_regular(Copy_marker_path())) return false;
  Delete_files(Config.RepWorkDir, "*.*");
  End_store_copy();
  return true;
}

void Empty_reply_store() {
  Begin_store_copy();
  Delete_files(Config.RepWorkDir, "*.*");
  Unmark_text_in_editor();
  End_store_copy();
}

void Mark_text_in_editor(int n) {
  if (!Replace_file(Editing_marker_path(), std::to_string(n))) Run_time_error("create", Editing_marker_path());
}

void Unmark_text_in_editor() { Delete_file(Editing_marker_path()); }

void Finish_interrupted_edit() {
  std::optional<std::string> mark = Read_whole_file(Editing_marker_path());
  if (!mark) return;
  int32_t n = -1;
  if (Read_number(*mark, n) && n >= 0 && n < MaxReplies) Rewrite_file_from_user(Reply_text_path(n));
  Unmark_text_in_editor();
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
  std::optional<std::string> record = Read_whole_file(hdr_path);
  if (!record) Run_time_error("read", hdr_path);
  if (record->size() < BlocksOffset + BlocksWidth) record->resize(BlocksOffset + BlocksWidth, ' ');
  record->replace(BlocksOffset, BlocksWidth, field);
  if (!Replace_file(hdr_path, *record)) Run_time_error("write", hdr_path);
}

void Delete_reply(int n) {
  Delete_file(Reply_text_path(n));
  Delete_file(Reply_header_path(n));
  Delete_file(Reply_long_fields_path(n));
  if (ReplyCount > 0) --ReplyCount;
  ++RepliesLetGo;
  --BbsRecord.BbsMessagesWritten;
  if (Count_files(Config.RepWorkDir.str() + "/*.hdr") == 0) Delete_files(Config.RepWorkDir, "*.*");
  Load_replyindex();
}

int Import_replies(const std::string& path, const std::string& headers) {
  errno = 0;
  DosFile in(path, DosFile::Mode::Read);
  if (!in.is_open()) return errno != 0 ? errno : ENOENT;

  const std::unordered_map<int32_t, LongHeader> long_headers = Parsed_long_headers(headers);
  char block[QwkBlockSize];
  int imported = 0;
  int32_t at = 1;  // the block read next
  in.read(block, QwkBlockSize);  // the BBS identifier block
  while (in.read(block, QwkBlockSize) == QwkBlockSize) {
    const int32_t header_block = ++at;
    int32_t blocks = Header_blocks(block);
    if (blocks <= 0) break;
    at += blocks - 1;
    auto found = long_headers.find(header_block);
    // Asked anew for each message: one above the last one stored, so the
    // same numbers as counting up, but never past 99.
    uint16_t next = Next_replynumber();
    if (next >= MaxReplies) break;
    Import_one(in, block, blocks, next, found == long_headers.end() ? nullptr : &found->second);
    ++imported;
  }
  in.close();

  Load_replyindex();
  std::vector<uint16_t> numbers;
  for (const ReplyHeader& entry : ReplyIndex) numbers.push_back(entry.Number);
  for (uint16_t n : numbers) Update_blockcount(n);
  Load_replyindex();

  // A marker over nothing imported would pass for replies a crash left behind.
  if (imported > 0) Write_reply_marker(Packet.BbsId.str());
  return 0;
}
