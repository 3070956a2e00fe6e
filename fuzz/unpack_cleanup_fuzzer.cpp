// Fuzzes the clean-up after unpacking: what a stranger's archive leaves in
// TempDir (links into and out of the tree, directories, fifos, hard links)
// before the packet's files are read.
//
// Input: a tree input (fuzz_files.h), built in TempDir. Afterwards TempDir
// holds only plain files, each its only link, and every plain file the
// archive left that shared its bytes with nothing is there with its bytes;
// nothing outside TempDir changed.
#include <sys/stat.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <optional>
#include <string>

#include "frame/packet_import.h"
#include "fuzz_files.h"
#include "host/dos_files.h"
#include "qwk/archivers.h"
#include "state/config_record.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Enter_fuzz_home();
  const std::string temp = Config.TempDir.str();
  std::map<std::string, std::string_view> kept;  // plain files that must stay
  for (const TreeEntry& entry : Build_tree(temp, Parse_tree(As_text(data, size)))) {
    struct stat st;
    if (entry.Kind == TreeKind::File && entry.Path.find('/') == std::string::npos &&
        ::lstat((temp + "/" + entry.Path).c_str(), &st) == 0 && st.st_nlink == 1)
      kept[entry.Path] = entry.Bytes;
  }

  Remove_strange_entries(temp);

  std::size_t files = 0, shown = 0;
  for (const auto& entry : std::filesystem::directory_iterator(temp)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) std::abort();
    ++files;
    if (entry.path().filename().string()[0] != '.') ++shown;
  }
  if (files != kept.size()) std::abort();
  for (const auto& [name, bytes] : kept) {
    std::optional<std::string> now = Read_whole_file(temp + "/" + name);
    if (!now || *now != bytes) std::abort();
  }
  if (Count_dir_files(temp) != shown) std::abort();
  if (!Outside_intact()) std::abort();
  return 0;
}
