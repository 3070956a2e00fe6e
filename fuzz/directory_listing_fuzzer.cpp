// Fuzzes the directory listings of the file browser and of the download
// check, over directories a user or a download left in any shape.
//
// Input: a mask, a newline, the keys pressed (one code a byte), Separator,
// then a tree input (fuzz_files.h) built in a download directory.
//
// The browser lists, in that directory, only the directories and plain
// files that match the mask, a link as what it points to, never a link to
// nothing, a fifo or a hidden name, the directories before the files and
// each group in byte order, every row 41 characters; what it answers is a
// listed name. The download check then
// offers the packets the masks (the mask among them) catch: every packet it
// stores is the bytes of a plain file the directory held, it takes nothing
// but the plain files it stored, and nothing outside changes.
#include <sys/stat.h>
#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <optional>
#include <set>
#include <string>

#include "frame/packet_import.h"
#include "fuzz_files.h"
#include "host/dos_files.h"
#include "state/config_record.h"
#include "ui/file_browser.h"
#include "ui/screen.h"

namespace {

bool Byte_before(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(x) < static_cast<unsigned char>(y);
  });
}

void Check_browser(const std::string& mask, bool list_places, std::string_view keys) {
  std::vector<BrowserEntry> entries = Browser_entries(mask, list_places);
  std::size_t at = 0;
  if (list_places) {
    while (at < entries.size() && !entries[at].Name.empty() && entries[at].Name[0] == '/') ++at;
    if (at == 0) std::abort();
  }
  const BrowserEntry* previous = nullptr;
  for (; at < entries.size(); ++at) {
    const BrowserEntry& entry = entries[at];
    if (Browser_row(entry).size() != 41 || entry.Shown.size() > 14) std::abort();
    if (previous && previous->IsDirectory == entry.IsDirectory && !Byte_before(previous->Name, entry.Name))
      std::abort();
    if (previous && !previous->IsDirectory && entry.IsDirectory) std::abort();
    previous = &entry;
    if (entry.Name == "..") continue;
    struct stat st;
    if (entry.Name.empty() || entry.Name[0] == '.' || entry.Name.find('/') != std::string::npos) std::abort();
    // The user's directories: a link is listed as what it points to.
    if (::stat(entry.Name.c_str(), &st) != 0) std::abort();
    if (entry.IsDirectory ? !S_ISDIR(st.st_mode) : !S_ISREG(st.st_mode)) std::abort();
    if (!Matches_dos_mask(entry.Name, mask)) std::abort();
  }

  Fuzz_backend().script_keys(keys.substr(0, 64));
  std::string chosen = File_browser(20, 5, 7, 0, 0, 7, 10, list_places ? "" : mask);
  Fuzz_backend().script_keys({});
  if (chosen.empty()) return;
  std::vector<BrowserEntry> listed = Browser_entries(list_places ? "*.*" : mask, list_places);
  bool found = false;
  for (const BrowserEntry& entry : listed)
    found = found || chosen == entry.Name + (entry.IsDirectory && entry.Name.back() != '/' ? "/" : "");
  if (!found) std::abort();
}

void Check_downloads_step(const std::vector<TreeEntry>& made, const std::string& mask, std::string_view keys) {
  const std::string packets = Config.PacketDir.str();
  const std::string downloads = Config.DownloadDir.str();
  Empty_tree(packets);
  Config.PacketMasks[9] = mask.substr(0, 12);
  std::set<std::string> file_bytes;
  for (const TreeEntry& entry : made)
    if (entry.Kind == TreeKind::File) file_bytes.insert(std::string(entry.Bytes));

  Fuzz_backend().script_keys(keys.substr(0, 64));
  Check_downloads();
  Fuzz_backend().script_keys({});

  for (const auto& entry : std::filesystem::directory_iterator(packets)) {
    struct stat st;
    if (::lstat(entry.path().c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) std::abort();
    std::optional<std::string> bytes = Read_whole_file(entry.path().string());
    if (!bytes || !file_bytes.count(*bytes)) std::abort();
  }
  // Links, directories and fifos stay where they are.
  for (const TreeEntry& entry : made) {
    if (entry.Kind == TreeKind::File || entry.Kind == TreeKind::HardLink) continue;
    struct stat st;
    if (::lstat((downloads + "/" + entry.Path).c_str(), &st) != 0) std::abort();
  }
  if (!Outside_intact()) std::abort();
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size) {
  Enter_fuzz_home();
  Set_screenmode(0);
  std::vector<std::string_view> parts = Split_parts(As_text(data, size), 2);
  if (parts.size() < 2) return 0;
  std::string_view head = parts[0];
  std::size_t newline = head.find('\n');
  std::string mask(head.substr(0, newline));
  std::string_view keys = newline == std::string_view::npos ? std::string_view() : head.substr(newline + 1);
  if (mask.find('\0') != std::string::npos) return 0;

  const std::string downloads = Scratch_dir() + "/DOWNLOAD";
  std::filesystem::create_directories(downloads);
  Config.DownloadDir = downloads;
  std::vector<TreeEntry> made = Build_tree(downloads, Parse_tree(parts[1]));

  if (::chdir(downloads.c_str()) != 0) std::abort();
  Check_browser(mask.empty() ? "*.*" : mask, mask.empty(), keys);
  if (::chdir(Scratch_dir().c_str()) != 0) std::abort();
  Check_downloads_step(made, mask, keys);
  return 0;
}
