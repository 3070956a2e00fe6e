// Archive formats and the archiver programs.
//
// Holds `PacketArchiveType`, the format of the packet now open (0 none,
// 1 ZIP, 2 ARJ, 3 LHA, 4 RAR), which its replies are packed with too. The
// commands themselves are the user's `ArchiverCommands`, two per format
// (unpack, pack); the program only appends shell-quoted names to them. The
// command `internal` is the program's own unpacker (ZIP, LHA, RAR, also 7z)
// and packer (ZIP), with no shell and no child at all.
// Whatever an unpacking leaves in its destination that is not a plain file
// is removed at once: a packet comes from a stranger, and a link in it could
// lead a quoted reply to any file of the user.
#include "qwk/archivers.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <unistd.h>

#include <algorithm>
#include <climits>
#include <cstdint>
#include <cstring>
#include <filesystem>
#include <vector>

#include "host/archive_library.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/process.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

uint8_t PacketArchiveType = 0;

namespace {

constexpr uint8_t LastArchiveType = 4;

bool Known_type(uint8_t type) { return type >= 1 && type <= LastArchiveType; }

// An empty command would make the shell run the archive itself.
bool Blank(const std::string& command) { return command.find_first_not_of(' ') == std::string::npos; }

bool Internal(const std::string& command) {
  std::size_t first = command.find_first_not_of(' ');
  std::size_t last = command.find_last_not_of(' ');
  return first != std::string::npos && Same_name_ignoring_case(command.substr(first, last - first + 1), "internal");
}

std::string With_slash(const std::string& directory) {
  if (!directory.empty() && directory.back() == '/') return directory;
  return directory + "/";
}

// The method of an LHA archive's first member, as "-lh5-": any of them,
// for the first member may be stored (-lh0-) or a directory (-lhd-).
bool Lha_method(const unsigned char* m) {
  if (m[0] != '-' || m[1] != 'l' || m[4] != '-') return false;
  if (m[2] == 'h') return (m[3] >= '0' && m[3] <= '7') || m[3] == 'd';
  return m[2] == 'z' && (m[3] == 's' || m[3] == '4' || m[3] == '5');
}

// Bytes_below of the open directory, which it closes.
int64_t Bytes_below_fd(int dir_fd) {
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return 0;
  }
  int64_t total = 0;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    struct stat st;
    if (::fstatat(::dirfd(dir), entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISREG(st.st_mode)) total += st.st_size;
    if (!S_ISDIR(st.st_mode)) continue;
    int sub = ::openat(::dirfd(dir), entry->d_name, O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
    if (sub >= 0) total += Bytes_below_fd(sub);
  }
  ::closedir(dir);
  return total;
}

// The bytes of every plain file below the directory, links not followed.
// Asked again and again while an archive unpacks, so each entry is
// looked at through its directory's handle, without building its path.
int64_t Bytes_below(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  return fd < 0 ? 0 : Bytes_below_fd(fd);
}

// What an unprivileged program may still write on the directory's disk.
int64_t Free_bytes(const std::string& directory) {
  struct statvfs fs;
  if (::statvfs(directory.c_str(), &fs) != 0) return INT64_MAX;
  return static_cast<int64_t>(fs.f_bavail) * static_cast<int64_t>(fs.f_frsize);
}

}  // namespace

void Remove_strange_entries(const std::string& directory, bool plain_files_are_own) {
  int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (dir_fd < 0) return;
  DIR* dir = ::fdopendir(dir_fd);
  if (!dir) {
    ::close(dir_fd);
    return;
  }
  std::vector<std::string> strange;
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    if (plain_files_are_own && entry->d_type == DT_REG && entry->d_name[0] != '.') continue;
    struct stat st;
    if (::fstatat(dir_fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (!S_ISREG(st.st_mode) || st.st_nlink > 1) strange.push_back(entry->d_name);
  }
  for (const std::string& name : strange) {
    struct stat st;
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) continue;
    if (S_ISDIR(st.st_mode)) {
      // remove_all takes links inside as themselves, never their targets.
      std::error_code ignored;
      std::filesystem::remove_all(std::filesystem::path(directory) / name, ignored);
    } else {
      ::unlinkat(dir_fd, name.c_str(), 0);
    }
  }
  ::closedir(dir);
  Forget_directory_listings();
}

int64_t UnpackMaxBytes = int64_t{512} << 20;
int64_t UnpackDiskReserve = int64_t{1} << 20;

uint8_t Detect_archive_type(const std::string& path) {
  // A fifo or a device would hold the program at the open; neither is a packet.
  if (!File_is_regular(path)) return 0;
  DosFile file(path, DosFile::Mode::Read);
  if (!file.is_open()) return 0;
  unsigned char head[7] = {};
  std::size_t n = file.read(head, sizeof head);
  if (n >= 2 && head[0] == 'P' && head[1] == 'K') return 1;
  if (n >= 2 && head[0] == 0x60 && head[1] == 0xEA) return 2;
  if (n >= 7 && Lha_method(head + 2)) return 3;
  if (n >= 4 && std::memcmp(head, "Rar!", 4) == 0) return 4;
  return 0;
}

UnpackResult Run_unpacker(const std::string& archive, const std::string& destination,
                          const std::string& working_dir, uint8_t type) {
  if (!Known_type(type)) return UnpackResult::Unpacked;
  std::string command = Config.ArchiverCommands[Unpack_command_index(type)].str();
  if (Blank(command)) return UnpackResult::Unpacked;

  DirGuard back;
  if (!Change_directory(working_dir)) Run_time_error("change directory to", working_dir);
  // The archiver sees the names exactly, so they are found here whatever their case.
  std::string target = Resolve_path(destination);

  const int64_t room = Free_bytes(target) - UnpackDiskReserve;
  const int64_t limit = std::min(UnpackMaxBytes, room);
  // Unpacking can take long: the user sees the window drawn for it.
  Show_screen_now();
  const UnpackResult stopped = limit < UnpackMaxBytes ? UnpackResult::NoRoom : UnpackResult::TooLarge;
  if (Internal(command)) {
    // Unreadable leaves the destination as it was: the caller finds nothing new.
    LibraryUnpack unpacked = Unpack_archive(Resolve_path(archive), target, limit);
    Cursor_off();
    if (unpacked == LibraryUnpack::PastLimit) return stopped;
    if (unpacked == LibraryUnpack::NoRoom) return UnpackResult::NoRoom;
    // Its files are its own, each made new, never linked.
    Remove_strange_entries(target, true);
    return UnpackResult::Unpacked;
  }
  const int64_t before = Bytes_below(target);
  int status = Run_bounded(command + " " + Shell_quote(Resolve_path(archive)) + " " +
                               Shell_quote(With_slash(target)) + NulRedirect,
                           limit, [&] { return limit - (Bytes_below(target) - before); });
  Cursor_off();
  if (status == StoppedByBound) {
    Empty_directory(target);
    return stopped;
  }
  Remove_strange_entries(target);
  return UnpackResult::Unpacked;
}

void Run_packer(const std::string& archive, uint8_t type) {
  if (!Known_type(type)) return;
  std::string command = Config.ArchiverCommands[Pack_command_index(type)].str();
  if (Blank(command)) return;
  // Packing can take long: the user sees the window drawn for it.
  Show_screen_now();
  if (Internal(command)) {
    // The program packs ZIP only; for another type nothing is packed.
    if (type == 1) Pack_zip(archive);
  } else {
    Run_command(command + " " + Shell_quote(archive) + NulRedirect, ChildMode::Quiet);
  }
  Cursor_off();
}
