// The per-BBS file ProgramDir/<BbsId>.inf: the 219-byte BbsRecord, then the
// BBS's filter entries of 47 bytes each (type byte, text of capacity 45),
// back to back in file order. In memory the record is BbsRecord and the
// entries are BbsFilters; BbsRecord.BbsFilterCount says how many count.
#include "records/bbs_record.h"

#include <cerrno>
#include <optional>

#include "host/dos_files.h"
#include "host/replace_file.h"
#include "qwk/packet_model.h"
#include "qwk/toreader_file.h"
#include "state/config_record.h"

// Holds one BBS's settings and filters in two globals and keeps them in step with the file on
// disk. Load_bbs_record brings in the fixed part, stored count included, so Load_bbs_filters has
// to come after it to put the count right from the file size. Adding or removing a filter replaces
// the open packet's file first and then rereads the entries, so memory follows what the disk took.
BbsRecordData BbsRecord;
std::vector<BbsFilter> BbsFilters;

namespace {

constexpr int64_t RecordSize = sizeof(BbsRecordData);
constexpr int64_t FilterSize = sizeof(BbsFilter);
constexpr uint16_t EmailAreaOff = 32768;
constexpr uint8_t DefaultMaxQuoteLength = 79;

// A failure that leaves errno at 0 would otherwise be returned as 0, which callers take for
// success.
int Error_or(int fallback) { return errno != 0 ? errno : fallback; }

bool Is_safe_char(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
}

// The stored count may be older than the entries in memory; never reach past them.
std::size_t Live_filter_count() {
  std::size_t count = BbsRecord.BbsFilterCount;
  return count < BbsFilters.size() ? count : BbsFilters.size();
}

// Reads BbsFilterCount entries from just after the record into a fresh block.
void Read_filters(DosFile& file) {
  // Entries the read does not reach stay at type 0, which Save_bbs_record leaves out.
  BbsFilters.assign(BbsRecord.BbsFilterCount, BbsFilter{});
  if (!file.seek(RecordSize)) return;
  file.read(BbsFilters.data(), BbsFilters.size() * sizeof(BbsFilter));
}

}  // namespace

std::string Safe_bbs_id(const std::string& id) {
  std::string safe = id;
  for (char& c : safe)
    if (!Is_safe_char(c)) c = '_';
  return safe;
}

std::string Open_bbs_file() { return Config.ProgramDir.str() + "/" + Safe_bbs_id(Packet.BbsId.str()) + ".inf"; }

void Default_bbs_record() {
  BbsRecord.BbsRecordName = "Unknown";
  BbsRecord.BbsRecordId = "XXXXXXXX";
  BbsRecord.BbsSigFile = Config.DefaultSigFile.view();
  BbsRecord.BbsMessagesWritten = 0;
  BbsRecord.BbsFixScand = 0;
  BbsRecord.BbsStripNetHeaders = 0;
  BbsRecord.BbsFilterCount = 0;
  BbsRecord.BbsMaxQuoteLength = DefaultMaxQuoteLength;
  BbsRecord.BbsEmailArea = EmailAreaOff;
  BbsRecord.BbsColourCodesOff = 0;
  BbsRecord.BbsReplyHeaderLine = "";
}

int Load_bbs_record(const std::string& path) {
  errno = 0;
  DosFile file(path, DosFile::Mode::Read);
  if (!file.is_open()) return Error_or(ENOENT);
  if (file.size() < RecordSize) return 0;
  BbsRecordData read;
  // Read into a local first, so a short read cannot leave BbsRecord half replaced.
  if (file.read(&read, sizeof read) == sizeof read) BbsRecord = read;
  return 0;
}

int Save_bbs_record(const std::string& path) {
  std::string bytes(reinterpret_cast<const char*>(&BbsRecord), sizeof BbsRecord);
  std::size_t count = Live_filter_count();
  for (std::size_t i = 0; i < count; ++i) {
    const BbsFilter& entry = BbsFilters[i];
    // Removal takes effect here. The record written above still carries the old count: with one of
    // 3 entries dropped it says 3, but the file is 219 + 2 * 47 = 313 bytes, from which loading
    // gets 2.
    if (entry.Type != 0 && !entry.Text.empty()) bytes.append(reinterpret_cast<const char*>(&entry), sizeof entry);
  }
  errno = 0;
  return Replace_file(path, bytes) ? 0 : Error_or(EIO);
}

void Load_bbs_filters(const std::string& path) {
  DosFile file(path, DosFile::Mode::Read);
  if (!file.is_open()) return;
  int64_t size = file.size();
  // Division drops a partial last entry: 320 bytes give 101 / 47 = 2.
  int64_t count = size > RecordSize ? (size - RecordSize) / FilterSize : 0;
  // Without the cap, 65536 entries would wrap to 0 in the 16-bit field.
  BbsRecord.BbsFilterCount = static_cast<uint16_t>(count > 65535 ? 65535 : count);
  // Old entries may remain in BbsFilters, but a count of 0 hides them from Live_filter_count.
  if (BbsRecord.BbsFilterCount == 0) return;
  Read_filters(file);
}

int Add_bbs_filter(uint8_t type, const std::string& text) {
  if (type == 0 || text.empty()) return 0;
  const std::string path = Open_bbs_file();
  errno = 0;
  // Starts from the bytes on disk, not from BbsRecord, so settings changed only in memory are not
  // saved along with the filter.
  std::optional<std::string> bytes = Read_whole_file(path);
  if (!bytes) return Error_or(ENOENT);
  BbsFilter entry{};
  entry.Type = type;
  entry.Text = text;
  bytes->append(reinterpret_cast<const char*>(&entry), sizeof entry);
  errno = 0;
  if (!Replace_file(path, *bytes)) return Error_or(EIO);
  // Must come before Read_filters, which takes the number of entries from this count.
  ++BbsRecord.BbsFilterCount;
  DosFile file(path, DosFile::Mode::Read);
  Read_filters(file);
  return 0;
}

BbsFilter Get_bbs_filter(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= Live_filter_count()) return BbsFilter{};
  return BbsFilters[static_cast<std::size_t>(i)];
}

int Remove_bbs_filter(int i) {
  if (i < 0 || static_cast<std::size_t>(i) >= Live_filter_count()) return 0;
  BbsFilters[static_cast<std::size_t>(i)].Type = 0;
  std::string path = Open_bbs_file();
  // Unlike adding, this writes the whole record from memory, unsaved settings included. Later
  // entries move down one place after the reload.
  int error = Save_bbs_record(path);
  // A file that kept its old bytes gives the entry back.
  Load_bbs_filters(path);
  return error;
}

// Run after Load_bbs_record, which would put the file's older values back over these.
void Name_bbs_record_from_packet() {
  BbsRecord.BbsRecordName = Packet.BbsName.view();
  BbsRecord.BbsRecordId = Packet.BbsId.view();
  BbsRecord.BbsQwke = Areas.Toreader ? 1 : 0;
}
