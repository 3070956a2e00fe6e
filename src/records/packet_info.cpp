// The packet records of ProgramDir/packinfo.dat: 64-byte PacketInfo records
// back to back, record n at byte n * 64, found by their exact InfoName.
// Config.PackInfoCount is the number of whole records the file held when it
// was last looked at; the open packet's own record is OpenPacketInfo.
#include "records/packet_info.h"

#include <cstring>
#include <string>

#include "host/dos_files.h"
#include "host/fatal.h"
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

void Write_record(DosFile& file, int64_t record_number, const PacketInfo& record) {
  if (!file.seek(record_number * RecordSize) || !file.write(&record, sizeof record))
    Run_time_error("write", Pack_info_path());
}

// Only the file of exactly this name: names are found in any case, and a
// namesake in other case (mybbs.000 beside MYBBS.000) is another packet, as
// is every packet a name with wildcards would match as a mask.
void Delete_exact_file(const std::string& directory, const std::string& name) {
  for (const DirEntry& entry : Find_files(directory, name))
    if (entry.Name == name) Delete_file(directory + "/" + name);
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

  DosFile file;
  if (Config.PackInfoCount > 0) {
    if (!file.open(PackInfoFile, DosFile::Mode::ReadWrite)) return;
    bool overwritten = false;
    PacketInfo held;
    for (int64_t i = 0; i < Config.PackInfoCount; ++i) {
      if (!file.seek(i * RecordSize) || file.read(&held, sizeof held) != sizeof held) break;
      if (held.InfoName == out.InfoName) {
        Write_record(file, i, out);
        overwritten = true;
      }
    }
    if (overwritten) {
      if (!file.close()) Run_time_error("write", Pack_info_path());
      return;
    }
    // A torn last record is written over, so records stay on 64-byte places.
    Write_record(file, file.size() / RecordSize, out);
  } else {
    if (!file.open(PackInfoFile, DosFile::Mode::Create)) Run_time_error("create", Pack_info_path());
    Write_record(file, 0, out);
  }
  ++Config.PackInfoCount;
  if (!file.close()) Run_time_error("write", Pack_info_path());
}

void Delete_packet(const std::string& name) {
  Delete_exact_file(Config.PacketDir.str(), name);

  PacketInfo record;
  std::memset(&record, 0, sizeof record);
  record.InfoName = name;

  Delete_exact_file(Config.BookmarkDir.str(), name);
  Save_packet_info(record);
}
