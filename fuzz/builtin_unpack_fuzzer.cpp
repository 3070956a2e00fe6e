// Fuzzes the program's own unpacker: the bytes of a packet from a stranger,
// unpacked by the `internal` command into TempDir, where a link under a
// packet file's name already points outside.
//
// Input: the archive's bytes, of whatever format they claim by their first
// bytes (ZIP when they claim none). Afterwards TempDir holds only plain
// files, each its only link, no more bytes than the bound, and nothing when
// the unpacking was stopped; nothing outside TempDir changed.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <set>
#include <string>

#include "fuzz_files.h"
#include "host/dos_files.h"
#include "qwk/archivers.h"
#include "state/config_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Enter_fuzz_home();
  for (int i = 0; i < 8; ++i) Config.ArchiverCommands[i] = "internal";
  UnpackMaxBytes = int64_t{1} << 20;
  const std::string home = Scratch_dir();
  const std::string temp = Config.TempDir.str();
  const std::string packet = Config.PacketDir.str() + "/FUZZ.QWK";
  Empty_tree(temp);
  Put_file(packet, As_text(data, size));
  if (::symlink(Outside_file().c_str(), (temp + "/messages.dat").c_str()) != 0) std::abort();
  std::set<std::string> before;
  for (const auto& entry : std::filesystem::directory_iterator(home)) before.insert(entry.path().filename());

  uint8_t type = Detect_archive_type(packet);
  UnpackResult result = Run_unpacker(packet, temp, Config.PacketDir.str(), type == 0 ? 1 : type);

  int64_t bytes = 0;
  std::size_t files = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) std::abort();
    bytes += st.st_size;
    ++files;
  }
  if (bytes > UnpackMaxBytes) std::abort();
  if (result != UnpackResult::Unpacked && files != 0) std::abort();
  std::set<std::string> after;
  for (const auto& entry : std::filesystem::directory_iterator(home)) after.insert(entry.path().filename());
  if (after != before || !Outside_intact()) std::abort();
  return 0;
}
