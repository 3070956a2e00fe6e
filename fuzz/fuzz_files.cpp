/*
 * Turns raw fuzzer input into real files, directories and links on disk, and sets up the process
 * around them. Input is split at Separator into parts, the names are cleaned so that they stay
 * below their directory, and the results are written out by Replace_files or Build_tree. The
 * parsed entries only view the input bytes, so the input must outlive them. The scratch directory,
 * backend and ticks belong to the process and last from run to run, which is why the builders
 * clear old entries before they write new ones.
 */
#include "fuzz_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <algorithm>
#include <filesystem>

#include "config/config_file.h"
#include "state/config_record.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/ticks.h"

namespace {

constexpr std::size_t MaxNameLength = 12;
constexpr std::size_t MaxTreeNameLength = 64;

std::string ScratchDir;
ManualTicks Ticks;
FuzzBackend TheBackend;

void Remove_scratch_dir() {
  std::error_code ignored;
  std::filesystem::remove_all(ScratchDir, ignored);
}

// Cleans byte by byte after the cut, so "a/b c.ndx" becomes "a_b_c.ndx". A leading dot becomes "_"
// too, which rules out "." and ".." and keeps the file among those Replace_files clears, since it
// skips dot names.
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

// Any bytes a Linux name may hold, hidden names and non-ASCII ones among
// them; only "." and ".." are not names of their own.
std::string Tree_name(std::string_view raw) {
  std::string name(raw.substr(0, MaxTreeNameLength));
  for (char& c : name)
    if (c == '\0') c = '_';
  if (name == "." || name == "..") name = "_";
  return name;
}

// Empty names are skipped and reading stops at the third real one: "/a//b/c/d" gives "a/b/c". The
// result is therefore always relative, and Tree_name has already turned ".." into "_". It is empty
// when no name is left.
std::string Safe_path(std::string_view raw) {
  std::string path;
  int names = 0;
  while (names < 3) {
    std::size_t slash = raw.find('/');
    std::string name = Tree_name(raw.substr(0, slash));
    if (!name.empty()) {
      if (!path.empty()) path += '/';
      path += name;
      ++names;
    }
    if (slash == std::string_view::npos) break;
    raw.remove_prefix(slash + 1);
  }
  return path;
}

std::string Outside_base() { return Scratch_dir() + "/outside"; }

// The parents as real directories: an entry never goes through a link.
bool Make_parents(const std::string& dir, const std::string& path) {
  // For "a/b/c" this visits a, then a/b; the last name is left to the caller. lstat reports a link
  // as a link, so a link to a directory is refused as a parent.
  std::string at = dir;
  for (std::size_t slash = path.find('/'); slash != std::string::npos; slash = path.find('/', slash + 1)) {
    at = dir + "/" + path.substr(0, slash);
    struct stat st;
    if (::lstat(at.c_str(), &st) == 0) {
      if (!S_ISDIR(st.st_mode)) return false;
    } else if (::mkdir(at.c_str(), 0777) != 0) {
      return false;
    }
  }
  return true;
}

bool Make_entry(const std::string& dir, const TreeEntry& entry) {
  const std::string full = dir + "/" + entry.Path;
  struct stat st;
  // The first entry at a path wins and later duplicates are left out. Parents made here stay even
  // if the entry itself then fails.
  if (::lstat(full.c_str(), &st) == 0 || !Make_parents(dir, entry.Path)) return false;
  switch (entry.Kind) {
    case TreeKind::File: Put_file(full, entry.Bytes); return true;
    case TreeKind::Directory: return ::mkdir(full.c_str(), 0777) == 0;
    case TreeKind::InsideLink: {
      // Relative to the link's own directory, never above the tree.
      std::string target = Safe_path(entry.Bytes);
      // One "../" for each slash leads back to the tree's root: a link at a/b/c to x gets
      // "../../x", and with no target "../../.", the root itself. The target need not exist, so
      // dangling links occur.
      std::size_t depth = std::count(entry.Path.begin(), entry.Path.end(), '/');
      std::string up;
      for (std::size_t i = 0; i < depth; ++i) up += "../";
      return ::symlink((up + (target.empty() ? "." : target)).c_str(), full.c_str()) == 0;
    }
    case TreeKind::OutsideFileLink: return ::symlink(Outside_file().c_str(), full.c_str()) == 0;
    case TreeKind::OutsideDirLink: return ::symlink(Outside_dir().c_str(), full.c_str()) == 0;
    case TreeKind::Fifo: return ::mkfifo(full.c_str(), 0666) == 0;
    case TreeKind::HardLink: {
      std::string target = dir + "/" + Safe_path(entry.Bytes);
      // The target must already have been made, so a hard link listed before its file is left out.
      if (::lstat(target.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
      return ::link(target.c_str(), full.c_str()) == 0;
    }
  }
  return false;
}

}  // namespace

const std::string& Scratch_dir() {
  if (ScratchDir.empty()) {
    // Memory-backed when there is such a place: every run writes files.
    struct stat st;
    std::string pattern = ::stat("/dev/shm", &st) == 0 && S_ISDIR(st.st_mode) && ::access("/dev/shm", W_OK) == 0
                              ? "/dev/shm/zantrel-fuzz-XXXXXX"
                              : "/tmp/zantrel-fuzz-XXXXXX";
    // mkdtemp writes the chosen name over the X's in place, so pattern holds the real path
    // afterwards.
    if (!::mkdtemp(pattern.data()) || ::chdir(pattern.c_str()) != 0) std::abort();
    ScratchDir = pattern;
    std::atexit(Remove_scratch_dir);
  }
  return ScratchDir;
}

// With max_parts 2, three separated pieces give the first piece and then the other two with the
// Separator still between them. There is at least one part, even for empty data, so callers may
// use back().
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
    // Duplicate names are kept in input order, so when Replace_files writes them the last one's
    // bytes remain.
    files.push_back({name, part.substr(newline + 1)});
  }
  return files;
}

void Put_file(const std::string& path, std::string_view bytes) {
  std::FILE* f = std::fopen(path.c_str(), "wb");
  if (!f) std::abort();
  // A short write aborts, as the targets compare what is on disk with the input's bytes.
  if (!bytes.empty() && std::fwrite(bytes.data(), 1, bytes.size(), f) != bytes.size()) std::abort();
  std::fclose(f);
}

void Replace_files(const std::string& dir, const std::vector<FuzzFile>& files) {
  if (DIR* d = ::opendir(dir.c_str())) {
    std::vector<std::string> old;
    while (dirent* entry = ::readdir(d))
      if (entry->d_name[0] != '.') old.push_back(dir + "/" + entry->d_name);
    ::closedir(d);
    // Only plain files go, so a subdirectory such as PACKET/BOOKMARK survives.
    for (const std::string& path : old) {
      struct stat st;
      if (::lstat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode)) ::unlink(path.c_str());
    }
  }
  for (const FuzzFile& file : files) Put_file(dir + "/" + file.Name, file.Bytes);
  Forget_directory_listings();
}

void Enter_fuzz_home() {
  const std::string& home = Scratch_dir();
  // Repeated on every call because a run may have changed the current directory.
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

std::vector<TreeEntry> Parse_tree(std::string_view data) {
  std::vector<TreeEntry> entries;
  for (std::string_view part : Split_parts(data, 64)) {
    std::size_t newline = part.find('\n');
    // A newline at 0 would make the length newline - 1 wrap around and take the whole part as the
    // path.
    if (part.size() < 2 || newline == std::string_view::npos || newline == 0) continue;
    std::string path = Safe_path(part.substr(1, newline - 1));
    if (path.empty()) continue;
    // The cast to unsigned keeps the remainder within 0 to 6 where char is signed. A part starting
    // with "2" has kind byte 50, and 50 % 7 = 1 makes a directory.
    entries.push_back({static_cast<TreeKind>(static_cast<uint8_t>(part[0]) % 7), path, part.substr(newline + 1)});
  }
  return entries;
}

void Empty_tree(const std::string& dir) {
  // Listed whole first: removing while the directory is read may skip entries.
  std::vector<std::filesystem::path> paths;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(dir, error)) paths.push_back(entry.path());
  for (const auto& path : paths) {
    std::error_code ignored;
    std::filesystem::remove_all(path, ignored);
  }
}

std::vector<TreeEntry> Build_tree(const std::string& dir, const std::vector<TreeEntry>& entries) {
  Outside_file();
  Empty_tree(dir);
  std::vector<TreeEntry> made;
  for (const TreeEntry& entry : entries)
    if (Make_entry(dir, entry)) made.push_back(entry);
  // The program's own changes tell it; these happened behind its back.
  Forget_directory_listings();
  return made;
}

const std::string& Outside_dir() {
  static const std::string dir = [] {
    std::string path = Outside_base() + "/dir";
    std::filesystem::create_directories(path);
    Put_file(path + "/kept", OutsideBytes);
    return path;
  }();
  return dir;
}

const std::string& Outside_file() {
  static const std::string file = [] {
    std::string path = Outside_base() + "/file";
    // Called for its side effect: it creates the base directory, which Put_file cannot do.
    Outside_dir();
    Put_file(path, OutsideBytes);
    return path;
  }();
  return file;
}

// lstat and the link count catch a file replaced by a link or hard-linked elsewhere. The buffer is
// longer than the 33 bytes of OutsideBytes, so appended data makes the comparison fail as well.
bool Outside_intact() {
  auto holds_outside_bytes = [](const std::string& path) {
    struct stat st;
    if (::lstat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || st.st_nlink != 1) return false;
    std::FILE* f = std::fopen(path.c_str(), "rb");
    if (!f) return false;
    char buffer[64];
    std::size_t n = std::fread(buffer, 1, sizeof buffer, f);
    std::fclose(f);
    return std::string_view(buffer, n) == OutsideBytes;
  };
  std::size_t entries = 0;
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Outside_dir(), error)) {
    (void)entry;
    ++entries;
  }
  return !error && entries == 1 && holds_outside_bytes(Outside_file()) && holds_outside_bytes(Outside_dir() + "/kept");
}
