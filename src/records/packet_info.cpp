// The packet records of ProgramDir/packinfo.dat: 64-byte PacketInfo records
// back to back, record n at byte n * 64, found by their exact InfoName.
// Config.PackInfoCount is the number of whole records the file held when it
// was last looked at; the open packet's own record is OpenPacketInfo.
#include "records/packet_info.h"

#include <cerrno>
#include <cstring>
#include <optional>
#include <string>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"
#include "state/config_record.h"
#include "ui/file_utils.h"

PacketInfo OpenPacketInfo;

namespace {

constexpr const char* PackInfoFile = "packinfo.dat";
constexpr int64_t RecordSize = sizeof(PacketInfo);

std::string Pack_info_path() { return Config.ProgramDir.str() + "/" + PackInfoFile; }

// The records live in ProgramDir; the caller's directory comes back with the guard.
void Enter_program_dir() {
  if (!Change_directory(Config.ProgramDir.str())) Run_time_error("change directory to", Config.ProgramDir.str());
}

// Packet lists show the record as it lies on disk, so nothing of an old
// longer name may linger after the length byte.
template <std::size_t N>
void Blank_after_length(Text<N>& text) {
  std::size_t used = text.size();
  std::memset(text.Chars + used, ' ', N - used);
}

// Only the file of exactly this name: names are found in any case, and a
// namesake in other case (mybbs.000 beside MYBBS.000) is another packet, as
// is every packet a name with wildcards would match as a mask.
// 0, or the reason the file is still there.
int Delete_exact_file(const std::string& directory, const std::string& name) {
  for (const DirEntry& entry : Find_files(directory, name))
    if (entry.Name == name && !Delete_file(directory + "/" + name)) return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace

void Load_packet_info(const std::string& name, PacketInfo& destination) {
  OpenPacketInfo.InfoLastMessage = 0;
  DirGuard back;
  Enter_program_dir();
  DosFile file(PackInfoFile, DosFile::Mode::Read);
  if (!file.is_open()) {
    Config.PackInfoCount = 0;
    return;
  }
  int64_t records = file.size() / RecordSize;
  Config.PackInfoCount = static_cast<uint16_t>(records > 65535 ? 65535 : records);
  PacketInfo record;
  for (int64_t i = 0; i < Config.PackInfoCount; ++i) {
    if (file.read(&record, sizeof record) != sizeof record) break;
    if (record.InfoName == name) {
      destination = record;
      break;
    }
  }
}

void Save_packet_info(const PacketInfo& record) {
  DirGuard back;
  Enter_program_dir();
  PacketInfo out = record;
  Blank_after_length(out.InfoName);
  Blank_after_length(out.InfoBbsName);

  // The whole file is written anew, so a full disk or a kill leaves the old one.
  std::string bytes;
  if (Config.PackInfoCount > 0) {
    std::optional<std::string> held = Read_whole_file(PackInfoFile);
    if (!held) return;
    bytes = *held;
  }
  const char* raw = reinterpret_cast<const char*>(&out);
  bool overwritten = false;
  for (int64_t i = 0; i < Config.PackInfoCount && (i + 1) * RecordSize <= static_cast<int64_t>(bytes.size()); ++i) {
    PacketInfo held;
    std::memcpy(&held, bytes.data() + i * RecordSize, sizeof held);
    if (held.InfoName == out.InfoName) {
      bytes.replace(static_cast<std::size_t>(i * RecordSize), sizeof out, raw, sizeof out);
      overwritten = true;
    }
  }
  if (!overwritten) {
    // A torn last record is written over, so records stay on 64-byte places.
    bytes.resize(bytes.size() / RecordSize * RecordSize);
    bytes.append(raw, sizeof out);
  }
  if (!Replace_file(PackInfoFile, bytes)) Run_time_error("write", Pack_info_path());
  if (!overwritten) ++Config.PackInfoCount;
}

int Delete_packet(const std::string& name) {
  // A packet that stays can still be read: its bookmarks and record stay too.
  if (int error = Delete_exact_file(Config.PacketDir.str(), name)) return error;

  PacketInfo record;
  std::memset(&record, 0, sizeof record);
  record.InfoName = name;

  Delete_exact_file(Config.BookmarkDir.str(), name);
  Save_packet_info(record);
  return 0;
}
