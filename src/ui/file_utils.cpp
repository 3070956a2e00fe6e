/*
 * Answers questions about files and copies or deletes them, opening them through DosFile. Both
 * copy functions share Copy_into, which writes to a ReplaceFile and commits it as the last step.
 * Failures come back as errno values, which Failure_text turns into a message, except in
 * Delete_files, which ends in a run-time error when the directory cannot be entered.
 */
#include "ui/file_utils.h"

#include <sys/stat.h>

#include <cerrno>
#include <cstring>
#include <cstdint>
#include <ctime>
#include <vector>

#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/replace_file.h"

namespace {

constexpr std::size_t CopyPiece = 16000;
constexpr char CtrlZ = 0x1A;
constexpr std::size_t MaxDateText = 12;

// Callers clear errno first, so an old value is not reported. The fallback keeps a failure that
// set no errno from returning 0, which means success.
int Error_or(int fallback) { return errno != 0 ? errno : fallback; }

// True when both names lead to one file, so creating the copy would empty it.
bool Same_file(const std::string& a, const std::string& b) {
  // Device and inode together identify a file, so two hard links to it match too. A destination
  // that does not exist yet fails stat and counts as different.
  struct stat sa, sb;
  if (::stat(Resolve_path(a).c_str(), &sa) != 0 || ::stat(Resolve_path(b).c_str(), &sb) != 0) return false;
  return sa.st_dev == sb.st_dev && sa.st_ino == sb.st_ino;
}

void Split_mask(const std::string& mask, std::string& directory, std::string& name_mask) {
  std::size_t slash = mask.rfind('/');
  if (slash == std::string::npos) {
    directory = "";
    name_mask = mask;
  } else {
    directory = slash == 0 ? "/" : mask.substr(0, slash);
    name_mask = mask.substr(slash + 1);
  }
}

}  // namespace

bool File_exists(const std::string& name) {
  DosFile file(name, DosFile::Mode::ReadWrite);
  return file.is_open();
}

long Count_lines(const std::string& name) {
  DosFile file(name, DosFile::Mode::Read);
  if (!file.is_open()) return 0;
  long lines = 0;
  // Kept outside the read loop, so a line that spans two buffers counts once. "a", LF, "b" gives 2
  // lines; "a", LF gives 1.
  bool line_open = false;  // characters read since the last line end
  std::vector<char> buffer(CopyPiece);
  std::size_t n;
  while ((n = file.read(buffer.data(), buffer.size())) > 0) {
    for (std::size_t i = 0; i < n; ++i) {
      char c = buffer[i];
      if (c == CtrlZ) return lines + (line_open ? 1 : 0);
      if (c == '\n') {
        ++lines;
        line_open = false;
      } else {
        line_open = true;
      }
    }
  }
  return lines + (line_open ? 1 : 0);
}

long Count_files(const std::string& mask) {
  std::string directory, name_mask;
  Split_mask(mask, directory, name_mask);
  return static_cast<long>(Count_plain_files(directory, name_mask));
}

void Delete_files(const std::string& directory, const std::string& mask) {
  // Must be made before the directory changes, since it brings the program back on return.
  DirGuard back;
  if (!Change_directory(directory)) Run_time_error("change directory to", directory);
  Delete_plain_files("", mask);
}

namespace {

int Copy_into(const std::string& source, const std::string& destination, bool keep_date) {
  errno = 0;
  DosFile in(source, DosFile::Mode::Read);
  if (!in.is_open()) return Error_or(ENOENT);
  if (Same_file(source, destination)) return EINVAL;
  errno = 0;
  ReplaceFile out(destination);
  if (!out.is_open()) return Error_or(EACCES);
  struct stat st;
  if (keep_date) {
    // Asks the open handle, so the time belongs to the very file being read.
    if (::fstat(::fileno(in.handle()), &st) != 0) return Error_or(EIO);
    out.keep_time(st.st_mtim);
  }

  std::vector<char> buffer(CopyPiece);
  // The size is taken once, so bytes added to the source later are not copied. 40,000 bytes make
  // two full pieces and a rest of 8,000.
  int64_t size = in.size();
  int64_t pieces = size / static_cast<int64_t>(CopyPiece);
  std::size_t rest = static_cast<std::size_t>(size % static_cast<int64_t>(CopyPiece));
  // A short read or a failed write would leave a cut copy that looks whole.
  errno = 0;
  for (int64_t i = 0; i < pieces; ++i) {
    if (in.read(buffer.data(), CopyPiece) != CopyPiece || !out.write(buffer.data(), CopyPiece))
      return Error_or(EIO);
  }
  if (in.read(buffer.data(), rest) != rest || !out.write(buffer.data(), rest)) return Error_or(EIO);
  // Each failure above returns before this call, which is what leaves the old destination in
  // place.
  if (!out.commit()) return Error_or(EIO);
  return 0;
}

}  // namespace

int Copy_file(const std::string& source, const std::string& destination) {
  return Copy_into(source, destination, false);
}

int Copy_file_keeping_date(const std::string& source, const std::string& destination) {
  return Copy_into(source, destination, true);
}

std::string Failure_text(const std::string& failed, const std::string& what, int error) {
  if (error == ENOSPC || error == EDQUOT || error == EFBIG) return "No room on the disk for " + what;
  return failed + ": " + std::strerror(error);
}

std::string File_date_text(const std::string& name) {
  std::optional<std::time_t> time = File_time(name);
  if (!time) return "";
  std::tm local{};
  if (!::localtime_r(&*time, &local)) return "";
  std::string text = std::to_string(local.tm_mday) + "." + std::to_string(local.tm_mon + 1) + "." +
                     std::to_string(local.tm_year + 1900);
  // A four-digit year needs at most 10 characters, so the cut touches only far larger years.
  return text.substr(0, MaxDateText);
}

std::string File_size_text(const std::string& name) {
  DosFile file(name, DosFile::Mode::Read);
  if (!file.is_open()) return "0";
  return std::to_string(file.size());
}
