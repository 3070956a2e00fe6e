// The QWK packet loader. Reads control.dat line by line (CR LF or LF, a
// Ctrl-Z ends the text, every line cut to what its field holds) and the
// NNN.ndx files of conferences 0..HighestConference, and builds Packet:
// the identity lines, ConferenceTable in file order, the information file
// names, and MessageIndex ordered by conference number, then .ndx order;
// from door.id whether the BBS writes names in mixed case; TOREADER.EXT and
// door.id's control lines through qwk/toreader_file.h.
//
// Everything here comes from strangers. A missing line reads as empty, a
// number line that is no number as 0, and an index record is kept only when
// its header block lies wholly inside messages.dat. Memory follows what the
// files really hold, never a count they claim.
#include "qwk/qwk_loader.h"

#include <algorithm>
#include <cstdio>
#include <limits>
#include <map>

#include "host/dos_files.h"
#include "qwk/body_kludges.h"
#include "qwk/long_headers.h"
#include "qwk/packet_model.h"
#include "qwk/qwk_header.h"
#include "qwk/toreader_file.h"
#include "qwk/vote_tallies.h"
#include "qwk/voting_file.h"
#include "state/config_record.h"
#include "ui/file_utils.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr std::size_t NumberLineLength = 255;
constexpr std::size_t ConferenceNameLineLength = 80;
constexpr std::size_t CommaLineLength = 255;
constexpr std::size_t MaxConferences = 65536;  // LastConferenceIndex is 16-bit
constexpr std::size_t NdxRecordSize = 5;
constexpr std::size_t NdxRecordsPerRead = 1024;
constexpr char CtrlZ = 0x1A;

// Reads a text file a buffer at a time, so no line of any length costs more
// memory than its field holds.
class LineReader {
 public:
  explicit LineReader(DosFile& file) : file_(file) {}

  // The next line cut to `capacity` characters, the rest of it skipped;
  // false (and an empty line) when the text has ended.
  bool next(std::string& line, std::size_t capacity) {
    line.clear();
    bool any = false;
    for (int c = get(); c >= 0; c = get()) {
      any = true;
      if (c == '\n') break;
      if (c == '\r' && peek() == '\n') {
        get();
        break;
      }
      if (line.size() < capacity) line += static_cast<char>(c);
    }
    return any;
  }

 private:
  int peek() {
    if (pos_ == end_ && !fill()) return -1;
    return static_cast<unsigned char>(buffer_[pos_]);
  }
  int get() {
    int c = peek();
    if (c >= 0) ++pos_;
    return c;
  }
  bool fill() {
    if (ended_) return false;
    pos_ = 0;
    end_ = file_.read(buffer_, sizeof buffer_);
    // Text reading stops at a Ctrl-Z, as DOS editors end their files with one.
    for (std::size_t i = 0; i < end_; ++i) {
      if (buffer_[i] == CtrlZ) {
        end_ = i;
        ended_ = true;
        break;
      }
    }
    if (end_ == 0) ended_ = true;
    return end_ > 0;
  }

  DosFile& file_;
  char buffer_[4096];
  std::size_t pos_ = 0;
  std::size_t end_ = 0;
  bool ended_ = false;
};

// door.id's "MIXEDCASE = YES": the key and its value in any case, blanks
// around them.
uint8_t Read_mixed_case() {
  DosFile door("door.id", DosFile::Mode::Read);
  if (!door.is_open()) return 0;
  LineReader lines(door);
  for (std::string line; lines.next(line, CommaLineLength);) {
    std::size_t equals = line.find('=');
    if (equals == std::string::npos) continue;
    auto trimmed = [](std::string text) {
      std::size_t first = text.find_first_not_of(" \t");
      if (first == std::string::npos) return std::string();
      return Upper_text(text.substr(first, text.find_last_not_of(" \t") + 1 - first));
    };
    if (trimmed(line.substr(0, equals)) == "MIXEDCASE") return trimmed(line.substr(equals + 1)) == "YES" ? 1 : 0;
  }
  return 0;
}

// The number at the start of a line: blanks, a sign, digits; 0 when there
// are no digits, saturated when it does not fit 32 bits.
int32_t Leading_number(const std::string& line) {
  std::size_t i = 0;
  while (i < line.size() && (line[i] == ' ' || line[i] == '\t')) ++i;
  bool negative = false;
  if (i < line.size() && (line[i] == '+' || line[i] == '-')) negative = line[i++] == '-';
  int64_t value = 0;
  for (; i < line.size() && line[i] >= '0' && line[i] <= '9'; ++i)
    value = std::min<int64_t>(value * 10 + (line[i] - '0'), int64_t{1} << 31);
  if (negative) return static_cast<int32_t>(-value);
  return static_cast<int32_t>(std::min<int64_t>(value, std::numeric_limits<int32_t>::max()));
}

int16_t Saturated_int16(int32_t value) {
  return static_cast<int16_t>(std::clamp<int32_t>(value, std::numeric_limits<int16_t>::min(),
                                                  std::numeric_limits<int16_t>::max()));
}

// The BBS identifier names the per-BBS files, so only letters, digits, "_"
// and "-" survive; anything else becomes "_".
std::string Safe_bbs_id(std::string id) {
  for (char& c : id) {
    bool keep = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '_' || c == '-';
    if (!keep) c = '_';
  }
  return id;
}

// An information file the packet names, or "" when it is not there or its
// name would lead out of the packet directory.
std::string Present_info_file(const std::string& name) {
  if (name.find('/') != std::string::npos || name.find('\\') != std::string::npos ||
      name.find("..") != std::string::npos)
    return "";
  return File_exists(name) ? name : "";
}

// mm-dd-yyyy becomes dd.mm.yyyy for readers who write the day first.
std::string European_date(const std::string& date) {
  if (date.size() < 6) return date;
  std::string result = date;
  result[0] = date[3];
  result[1] = date[4];
  result[2] = '.';
  result[3] = date[0];
  result[4] = date[1];
  result[5] = '.';
  return result;
}

// Lines 1..11 and the conference list; false when no conference is listed,
// since every area screen walks ConferenceTable from 0 to LastConferenceIndex.
bool Read_control_dat(DosFile& file) {
  LineReader in(file);
  std::string line;

  in.next(line, Packet.BbsName.Capacity);
  Packet.BbsName = line;
  in.next(line, 0);
  in.next(line, 0);
  in.next(line, CommaLineLength);
  Packet.SysopName = line.substr(0, line.find(','));
  in.next(line, CommaLineLength);
  std::size_t comma = line.find(',');
  Packet.BbsId = comma == std::string::npos ? "" : Safe_bbs_id(line.substr(comma + 1, Packet.BbsId.Capacity));
  in.next(line, Packet.PacketDate.Capacity);
  Packet.PacketDate = Config.EuropeanDates ? European_date(line) : line;
  in.next(line, Packet.UserName.Capacity);
  Packet.UserName = line;
  for (int skipped = 0; skipped < 3; ++skipped) in.next(line, 0);

  in.next(line, NumberLineLength);
  int64_t listed = static_cast<int64_t>(Leading_number(line)) + 1;
  std::size_t wanted = static_cast<std::size_t>(std::clamp<int64_t>(listed, 0, MaxConferences));

  // The table grows entry by entry, so a claimed count the file does not
  // hold costs nothing.
  int32_t highest = 0;
  std::string name;
  while (Packet.ConferenceTable.size() < wanted && in.next(line, NumberLineLength)) {
    int32_t number = Leading_number(line);
    in.next(name, ConferenceNameLineLength);
    Conference entry{};
    entry.Number = Saturated_int16(number);
    entry.Name = name;
    Packet.ConferenceTable.push_back(entry);
    highest = std::max(highest, number);
  }
  Packet.HighestConference = static_cast<uint16_t>(std::min<int32_t>(highest, MaxConferenceNumber));

  in.next(line, Packet.WelcomeFile.Capacity);
  Packet.WelcomeFile = Present_info_file(line);
  in.next(line, Packet.NewsFile.Capacity);
  Packet.NewsFile = Present_info_file(line);
  in.next(line, Packet.GoodbyeFile.Capacity);
  Packet.GoodbyeFile = Present_info_file(line);
  Packet.NewFilesFile = Present_info_file("newfiles.dat");

  if (Packet.ConferenceTable.empty()) return false;
  Packet.LastConferenceIndex = static_cast<uint16_t>(Packet.ConferenceTable.size() - 1);
  return true;
}

// True when a whole header block at `block` lies inside messages.dat.
bool Header_in_file(int32_t block, int64_t messages_size) {
  return block >= 2 && static_cast<int64_t>(block) * QwkBlockSize <= messages_size;
}

// Appends the usable records of one conference's .ndx file while the index
// has room; returns how many it kept, and counts in `left_out` the usable
// records there was no room for.
uint16_t Read_index_file(DosFile& ndx, int conference, int64_t messages_size, uint32_t& left_out) {
  int64_t records = ndx.size() / static_cast<int64_t>(NdxRecordSize);
  uint16_t kept = 0;
  left_out = 0;
  uint8_t buffer[NdxRecordSize * NdxRecordsPerRead];
  while (records > 0) {
    std::size_t want = static_cast<std::size_t>(std::min<int64_t>(records, NdxRecordsPerRead));
    std::size_t got = ndx.read(buffer, want * NdxRecordSize) / NdxRecordSize;
    for (std::size_t r = 0; r < got; ++r) {
      int32_t block = Mbf_to_int(buffer + r * NdxRecordSize);
      if (!Header_in_file(block, messages_size)) continue;
      if (Packet.MessageIndex.size() >= MaxMessages) {
        ++left_out;
        continue;
      }
      Packet.MessageIndex.push_back({block, static_cast<uint16_t>(conference)});
      ++kept;
    }
    if (got < want) break;  // the file ended or failed part-way: whole records only
    records -= static_cast<int64_t>(got);
  }
  return kept;
}

// The plain .ndx files present, names upper-cased, with their sizes: one
// directory read instead of a case-insensitive lookup for each of up to
// 5001 conference numbers.
struct IndexFile {
  std::string Name;  // as the directory holds it
  int64_t Size;
};
std::map<std::string, IndexFile> Present_index_files() {
  std::map<std::string, IndexFile> files;
  // Of names that differ only in case, the one a case-blind lookup finds: the smallest.
  for (const DirEntry& entry : Find_files(".", "*.ndx")) files.emplace(Upper_text(entry.Name), IndexFile{entry.Name, entry.Size});
  return files;
}

}  // namespace

int32_t Mbf_to_int(const uint8_t bytes[4]) {
  if (bytes[3] == 0) return 0;
  uint64_t mantissa = 0x800000u | (static_cast<uint32_t>(bytes[2] & 0x7F) << 16) |
                      (static_cast<uint32_t>(bytes[1]) << 8) | bytes[0];
  int shift = bytes[3] - 152;
  uint64_t magnitude;
  if (shift >= 0)
    magnitude = shift > 8 ? uint64_t{1} << 32 : mantissa << shift;  // past 2^32 it saturates anyway
  else
    magnitude = -shift >= 24 ? 0 : mantissa >> -shift;
  if (bytes[2] & 0x80)
    return magnitude >= (uint64_t{1} << 31) ? std::numeric_limits<int32_t>::min()
                                             : -static_cast<int32_t>(magnitude);
  return magnitude > static_cast<uint64_t>(std::numeric_limits<int32_t>::max())
             ? std::numeric_limits<int32_t>::max()
             : static_cast<int32_t>(magnitude);
}

std::string Index_file_name(int conference) {
  char name[24];
  std::snprintf(name, sizeof name, "%03d.ndx", conference);
  return name;
}

uint8_t Load_qwk_packet() {
  Free_packet_model();
  if (!File_exists("control.dat") || !File_exists("messages.dat")) return 1;
  std::optional<int64_t> messages_size = File_size("messages.dat");
  DosFile control("control.dat", DosFile::Mode::Read);
  if (!messages_size || !control.is_open() || !Read_control_dat(control)) {
    Free_packet_model();
    return 1;
  }
  control.close();

  // Sizing first keeps the index in one allocation; the cap bounds it
  // whatever the .ndx files claim.
  const std::map<std::string, IndexFile> present = Present_index_files();
  auto file_of = [&](int c) {
    auto file = present.find(Upper_text(Index_file_name(c)));
    return file == present.end() ? nullptr : &file->second;
  };
  int64_t total = 0;
  for (int c = 0; c <= Packet.HighestConference; ++c)
    if (const IndexFile* file = file_of(c)) total += file->Size;
  Packet.MessageIndex.reserve(static_cast<std::size_t>(
      std::min<int64_t>(total / static_cast<int64_t>(NdxRecordSize), MaxMessages)));

  for (int c = 0; c <= Packet.HighestConference; ++c) {
    const IndexFile* file = file_of(c);
    if (!file) continue;
    // By the name the directory gave: no case-blind lookup for each file.
    DosFile ndx(file->Name, DosFile::Mode::Read);
    if (!ndx.is_open()) continue;
    uint32_t left_out = 0;
    uint16_t kept = Read_index_file(ndx, c, *messages_size, left_out);
    Packet.ConferenceMessageCounts[static_cast<std::size_t>(c)] = kept;
    if (left_out > 0) Packet.CutConferences.push_back({static_cast<uint16_t>(c), kept, left_out});
  }

  if (Packet.MessageIndex.empty()) {
    Free_packet_model();
    return 1;
  }
  Packet.MessageCount = static_cast<uint16_t>(Packet.MessageIndex.size());
  Packet.MixedCase = Read_mixed_case();
  Load_packet_areas();
  Load_long_headers();
  Load_body_kludges();
  // Polls join the index as messages; ballots are counted onto their targets.
  Load_voting_file();
  if (Packet.MessageIndex.empty()) {
    Free_packet_model();
    return 1;
  }
  Load_vote_tallies();
  return 0;
}

uint8_t Reload_qwk_packet() {
  Free_packet_model();
  uint8_t error = 1;
  {
    DirGuard back;
    if (Change_directory(Config.TempDir.str())) error = Load_qwk_packet();
  }
  if (error) Message_box("QWK packet load error");
  return error;
}
