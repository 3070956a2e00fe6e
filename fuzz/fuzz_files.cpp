#include "fuzz_files.h"

#include <dirent.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>

#include "config/config_file.h"
#include "state/config_record.h"
#include "host/backend.h"
#include "host/ticks.h"

namespace {

constexpr std::size_t MaxNameLength = 12;

std::string ScratchDir;
ManualTicks Ticks;
FuzzBackend TheBackend;

void Remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDir, ignored);
}

std::string Safe_name(std::string_view raw) {
  std::string name;
  for (char c : raw.substr(0, MaxNameLength)) {
    bool ok = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' ||
              c == '_' || c == '-';
    name += ok ? c : '_';
  }
  if (!name.empty() && name[0] == '.') name[0] = '_';
  return name;
}

}  // namespace

const std::string& Scratch_dir() {
  if (ScratchDir.empty()) {
    // Memory-backed when there is such a place: every run writes files.
    struct stat st;
    std::string pattern = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
                              ? "/dev/shm/zantrel-fuzz-XXXXXX"
                              : "/tmp/zantrel-fuzz-XXXXXX";
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
    ScratchDir = pattern;
    std::atexit(Remove_scratch_dir);
  }
  return ScratchDir;
}

std::vector<std::string_view> Split_parts(std::string_view data, std::size_t max_parts) {
  std::vector<std::string_view> parts;
  while (parts.size() + 1 < max_parts) {
    std::size_t at = data.find(Separator);
    if (at == std::string_view::npos) break;
    parts.push_back(data.substr(0, at));
    data.remove_prefix(at + Separator.size());
  }
  parts.push_back(data);
  return parts;
}

std::vector<FuzzFile> Parse_files(std::string_view data) {
  std::vector<FuzzFile> files;
  for (std::string_view part : Split_parts(data, 64)) {
    std::size_t newline = part.find('\n');
    if (newline == std::string_view::npos) continue;
    std::string name = Safe_name(part.substr(0, newline));
    if (name.empty()) continue;
    files.push_back({name, part.substr(newline + 1)});
  }
  return files;
}

void Put_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

void Replace_files(const std::string& dir, const std::vector<FuzzFile>& files) {
  if (DIR* d = ::opendir(dir.c_str())) {
    std::vector<std::string> old;
    while (dirent* entry = ::readdir(d))
      if (entry->d_name[0] != '.') old.push_back(dir + "/" + entry->d_name);
    ::closedir(d);
    for (const std::string& path : old) {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
  }
  for (const FuzzFile& file : files) Put_file(dir + "/" + file.Name, file.Bytes);
}

void Enter_fuzz_home() {
  const std::string& home = Scratch_dir();
  if (::chdir(home.c_str()) != 0) std::abort();
  if (!Backend_is_set()) {
    Set_backend(&TheBackend);
    Set_ticks(&Ticks);
  }
  Set_default_values();
  for (const char* dir : {"PACKET", "PACKET/BOOKMARK", "REPLY", "REPLY/backup", "TEMP", "REPWORK"})
    std::filesystem::create_directories(home + "/" + dir);
  // A personal message rings and waits; nothing here is for a listener.
  Config.BeepOnPersonals = 0;
}

FuzzBackend& Fuzz_backend() { return TheBackend; }

std::string_view As_text(const uint8_t* data, std::size_t size) {
  return std::string_view(reinterpret_cast<const char*>(data), size);
}
