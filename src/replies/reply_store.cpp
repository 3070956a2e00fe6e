// The reply store on disk and in memory.
//
// RepWorkDir holds n.txt (the body, CR LF or LF line ends) and n.hdr (130
// bytes: the QWK header block, then n as a 16-bit number) for n = 0..99,
// and the empty marker BbsId + ".id". ReplyIndex holds the first 128 bytes
// of every n.hdr in ascending n, each with n from the file name in its
// trailer; ReplyCount is the number of those entries.
#include "replies/reply_store.h"

#include <bitset>
#include <cerrno>
#include <cstring>
#include <filesystem>
#include <optional>

#include "host/cp437.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "host/user_text.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "reader/area_changes.h"
#include "records/bbs_record.h"
#include "replies/reply_long_fields.h"
#include "replies/votes.h"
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

// A UTF-8 text in CP437 as DOS text: its line ends, LF or an E3h that
// begins no character, become CR LF; an E3h that stands for a letter (the
// pi a UTF-8 text may hold) stays one.
std::string Utf8_text_as_dos_text(std::string_view text) {
  const MessageChars chars = Text_in_chars(text, TextCharset::Utf8);
  if (chars.Chars.size() != chars.Cp437.size() || chars.Chars.empty())
    return Block_as_text(chars.Cp437.data(), chars.Cp437.size());
  std::string dos;
  for (std::size_t i = 0; i < chars.Cp437.size(); ++i) {
    if (chars.Chars[i] == U'\n')
      dos += "\r\n";
    else
      dos += chars.Cp437[i];
  }
  return dos;
}

// The text without the kludge lines a reply packet puts before it for a
// BBS that reads them: "To: " or "Subject: " and the very value of the
// message's HEADERS.DAT section, ended by the text's line end.
std::string_view Without_kludges(std::string_view text, const LongHeader* header, char line_end) {
  if (!header) return text;
  for (bool cut = true; cut;) {
    cut = false;
    for (const auto& [key, value] : {std::pair<const char*, const std::string&>{"To: ", header->To},
                                     std::pair<const char*, const std::string&>{"Subject: ", header->Subject}}) {
      const std::string line = key + value + line_end;
      if (value.size() > 25 && text.substr(0, line.size()) == line) {
        text.remove_prefix(line.size());
        cut = true;
      }
    }
  }
  return text;
}

// Characters as UTF-8 DOS text: the line ends of Text_in_chars become CR LF.
std::string Chars_as_utf8(const std::u32string& chars) {
  std::string out;
  for (char32_t c : chars) {
    if (c == U'\n') out += "\r\n";
    else Append_utf8(out, c);
  }
  return out;
}

// The block count of a header block.
int32_t Header_blocks(const char* block) { return Qwk_number(block + BlocksOffset, BlocksWidth); }

// One message of a QWK message file, its header block and the text blocks
// the file holds of it, as reply n. `long_fields_left` says that a crash
// left an n.lhd under the free number. Its header and text join `batch`.
void Import_one(std::string_view header, std::string_view text_blocks, uint16_t n, const LongHeader* long_header,
                bool long_fields_left, std::vector<FileBytes>& batch) {
  const TextCharset charset = Charset_of(long_header);
  // The blanks of the last block are fill, not text: they must not turn
  // into a line.
  text_blocks = Without_kludges(text_blocks, long_header, charset == TextCharset::Utf8 ? '\n' : QwkLineEnd);
  std::size_t last = text_blocks.size() >= QwkBlockSize ? text_blocks.size() - QwkBlockSize : 0;
  std::size_t size = text_blocks.size();
  while (size > last && text_blocks[size - 1] == ' ') --size;
  // A text in another charset comes in whole, in UTF-8, to go out again in its charset.
  const MessageChars chars =
      charset == TextCharset::Cp437 ? MessageChars{} : Text_in_chars(text_blocks.substr(0, size), charset);
  ReplyHeader record{};
  std::memcpy(&record.Block, header.data(), QwkBlockSize);
  ReplyLongFields fields;
  if (!chars.Chars.empty()) {
    auto own = [&](const std::string& field, char* header_field) {
      const MessageChars whole = Field_in_chars(field, charset);
      if (whole.Chars.empty()) return std::string();
      Put_qwk_field(header_field, 25, whole.Cp437);  // the header holds the stand-ins
      return Chars_as_utf8(whole.Chars);
    };
    fields = {.Subject = own(long_header->Subject, record.Block.Subject),
              .To = own(long_header->To, record.Block.To),
              .Utf8 = charset == TextCharset::Utf8,
              .Charset = Charset_name(charset),
              .TextUtf8 = true,
              .InReplyTo = long_header->InReplyTo};
  } else if (long_header) {
    auto whole = [&](const std::string& field) {
      std::string text = Text_in_cp437(field, charset);
      // What the header field holds all of needs no long one.
      return text.size() > 25 ? text : std::string();
    };
    fields.Subject = whole(long_header->Subject);
    fields.To = whole(long_header->To);
    fields.Utf8 = charset == TextCharset::Utf8;
    fields.InReplyTo = long_header->InReplyTo;
  }
  if (!fields.empty() || long_fields_left) Store_reply_long_fields(n, fields);

  std::string text;
  if (!chars.Chars.empty()) {
    text = Chars_as_utf8(chars.Chars);
  } else if (charset == TextCharset::Utf8) {
    text = Utf8_text_as_dos_text(text_blocks.substr(0, size));
  } else {
    const std::string body = Text_in_cp437(text_blocks.substr(0, size), charset);
    text = Block_as_text(body.data(), body.size());
  }

  // The header counts the blocks of the text as stored, as the reply
  // packet will write it.
  std::string count = std::to_string(static_cast<int64_t>(Qwk_text(text).size()) / QwkBlockSize + 2);
  count.resize(BlocksWidth, ' ');
  std::memcpy(reinterpret_cast<char*>(&record.Block) + BlocksOffset, count.data(), BlocksWidth);
  record.Number = n;
  // The number is free: neither name is in the directory in any case. The
  // text takes its name first: a header is never there without its text.
  batch.push_back({Reply_text_path(n), std::move(text)});
  batch.push_back({Reply_header_path(n), std::string(reinterpret_cast<const char*>(&record), sizeof record)});
}

// The reply numbers the store's files use, from one reading of RepWorkDir.
struct StoreNumbers {
  std::bitset<MaxReplies> Texts, Headers, LongFields;
  std::bitset<MaxReplies> in_use() const { return Texts | Headers; }
};

// n of a name n.txt, n.hdr or n.lhd as the store writes it (no leading
// zero, any case, as lookups ignore case); -1 for any other name.
int Number_of(const std::string& name, std::string& extension) {
  std::size_t dot = name.find('.');
  if (dot == 0 || dot == std::string::npos || dot > 2 || name.size() - dot != 4) return -1;
  if (dot == 2 && name[0] == '0') return -1;
  int n = 0;
  for (std::size_t i = 0; i < dot; ++i) {
    if (name[i] < '0' || name[i] > '9') return -1;
    n = n * 10 + (name[i] - '0');
  }
  extension = Upper_text(name.substr(dot + 1));
  return n;
}

StoreNumbers Numbers_in_store() {
  StoreNumbers numbers;
  for (const DirEntry& entry : Find_files(Config.RepWorkDir, "*.*")) {
    std::string extension;
    int n = Number_of(entry.Name, extension);
    if (n < 0) continue;
    std::size_t bit = static_cast<std::size_t>(n);
    if (extension == "TXT") numbers.Texts.set(bit);
    else if (extension == "HDR") numbers.Headers.set(bit);
    else if (extension == "LHD") numbers.LongFields.set(bit);
  }
  return numbers;
}

// The numbers `count` new replies get one after the other, as asking
// Next_replynumber before each would give them; fewer when the store has
// no more room.
std::vector<uint16_t> Free_numbers(const std::bitset<MaxReplies>& in_use, std::size_t count) {
  std::vector<uint16_t> numbers;
  int next = 0;
  for (int n = 0; n < MaxReplies; ++n)
    if (in_use.test(static_cast<std::size_t>(n))) next = n + 1;
  for (int n = next; n < MaxReplies && numbers.size() < count; ++n) numbers.push_back(static_cast<uint16_t>(n));
  // Past 99 a reply would lie where no loop over the store looks.
  for (int n = 0; n < next && numbers.size() < count; ++n)
    if (!in_use.test(static_cast<std::size_t>(n))) numbers.push_back(static_cast<uint16_t>(n));
  return numbers;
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

std::vector<uint16_t> Free_reply_numbers(std::size_t count) { return Free_numbers(Numbers_in_store().in_use(), count); }

uint16_t Next_replynumber() {
  std::vector<uint16_t> numbers = Free_reply_numbers(1);
  return numbers.empty() ? static_cast<uint16_t>(MaxReplies) : numbers.front();
}

bool Reply_store_full() { return Next_replynumber() >= MaxReplies; }

std::bitset<MaxReplies> Replies_with_long_fields() { return Numbers_in_store().LongFields; }

std::size_t Items_beside_replies() { return Area_change_count(); }

void Load_replyindex() {
  ReplyIndex.clear();
  // One look at the directory: a name looked up one by one after a change
  // costs a reading of the whole directory each time.
  const StoreNumbers numbers = Numbers_in_store();
  for (int n = 0; n < MaxReplies; ++n) {
    if (!numbers.Headers.test(static_cast<std::size_t>(n))) continue;
    ReplyHeader entry{};
    DosFile file(Reply_header_path(n), DosFile::Mode::Read);
    if (file.is_open()) file.read(&entry.Block, sizeof entry.Block);
    entry.Number = static_cast<uint16_t>(n);
    ReplyIndex.push_back(entry);
  }
  // Counting the entries rather than every "*.hdr" keeps a stray 100.hdr or
  // x.hdr from making ReplyCount promise entries the index does not hold.
  ReplyCount = static_cast<uint16_t>(ReplyIndex.size());
}

std::string Qwk_text(const std::string& dos_text, char line_end) {
  std::string out;
  out.reserve(dos_text.size());
  bool open = false;  // characters since the last line end
  for (char c : dos_text) {
    if (c == '\n') {
      out += line_end;
      open = false;
    } else if (c != '\r' && c != '\0' && c != CtrlZ) {
      out += c;
      open = true;
    }
  }
  if (open) out += line_end;
  // A BBS takes a line beginning with "@" at the top of a text for a kludge
  // and drops it: a blank before it keeps it text.
  const std::size_t first = out.find_first_not_of(line_end);
  if (first != std::string::npos && out[first] == '@') out.insert(first, 1, ' ');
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
  // A header that counts right already stays as it is on the disk.
  if (record->compare(BlocksOffset, BlocksWidth, field) == 0) return;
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
  if (Count_files(Config.RepWorkDir.str() + "/*.hdr") == 0 && Items_beside_replies() == 0)
    Delete_files(Config.RepWorkDir, "*.*");
  Load_replyindex();
}

std::vector<QwkMessagePlace> Qwk_message_places(std::string_view file, bool* whole) {
  std::vector<QwkMessagePlace> places;
  std::size_t at = QwkBlockSize;  // after the BBS identifier block
  bool complete = file.size() >= QwkBlockSize && file.size() % QwkBlockSize == 0;
  while (at + QwkBlockSize <= file.size()) {
    int32_t blocks = Header_blocks(file.data() + at);
    if (blocks <= 0) {
      complete = false;
      break;
    }
    places.push_back({at, blocks});
    std::size_t left = (file.size() - at) / QwkBlockSize;
    if (static_cast<std::size_t>(blocks) > left) {
      complete = false;
      break;
    }
    at += static_cast<std::size_t>(blocks) * QwkBlockSize;
  }
  if (whole) *whole = complete;
  return places;
}

int Import_replies(const std::string& path, const std::string& headers, const std::string& voting) {
  errno = 0;
  std::optional<std::string> file = Read_whole_file(path);
  if (!file) return errno != 0 ? errno : ENOENT;

  const std::vector<QwkMessagePlace> places = Qwk_message_places(*file);
  const StoreNumbers store = Numbers_in_store();
  const std::vector<uint16_t> numbers = Free_numbers(store.in_use(), places.size());
  // Taken whole or not at all: a part would pass for all of them.
  if (numbers.size() < places.size()) return 0;

  const std::unordered_map<int32_t, LongHeader> long_headers = Parsed_long_headers(headers);
  // Each file is whole on the disk before any takes its name; the names are
  // made lasting together once every message is in.
  std::vector<FileBytes> batch;
  for (std::size_t i = 0; i < places.size(); ++i) {
    const QwkMessagePlace& place = places[i];
    std::string_view all(*file);
    std::string_view header = all.substr(place.Offset, QwkBlockSize);
    // The text blocks the file really holds: a count past its end must not
    // turn the blanks of the last block into a line.
    std::size_t text_at = place.Offset + QwkBlockSize;
    std::size_t text_size = std::min(static_cast<std::size_t>(place.Blocks - 1) * QwkBlockSize,
                                     (all.size() - text_at) / QwkBlockSize * QwkBlockSize);
    // A vote comes back with its ballot's lines as its text, or not at all.
    if (header.front() == 'V') {
      std::string entry = Voting_entry(voting, static_cast<int64_t>(place.Offset));
      if (entry.empty()) continue;
      ReplyHeader record{};
      std::memcpy(&record.Block, header.data(), QwkBlockSize);
      record.Number = numbers[i];
      batch.push_back({Reply_text_path(numbers[i]), std::move(entry)});
      batch.push_back({Reply_header_path(numbers[i]), std::string(reinterpret_cast<const char*>(&record), sizeof record)});
      continue;
    }
    auto found = long_headers.find(static_cast<int32_t>(place.Offset / QwkBlockSize + 1));
    Import_one(header, all.substr(text_at, text_size), numbers[i],
               found == long_headers.end() ? nullptr : &found->second,
               store.LongFields.test(numbers[i]), batch);
  }
  std::string failed;
  if (!Replace_files(batch, NameCase::AsWritten, &failed)) Run_time_error("write", failed);
  Load_replyindex();

  // A marker over nothing imported would pass for replies a crash left behind.
  if (!places.empty()) Write_reply_marker(Packet.BbsId.str());
  return 0;
}
