#include "host/replace_file.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <set>
#include <string>

#include "host/dos_files.h"

namespace {

constexpr const char* TemporaryEnd = ".new";

// The file a temporary of this name stands for: "." + NAME + ".new" gives NAME.
std::optional<std::string> Replaced_name(const std::string& temporary) {
  std::size_t end = std::char_traits<char>::length(TemporaryEnd);
  if (temporary.size() <= end + 1 || temporary[0] != '.') return std::nullopt;
  if (temporary.compare(temporary.size() - end, end, TemporaryEnd) != 0) return std::nullopt;
  return temporary.substr(1, temporary.size() - end - 1);
}

std::string Directory_of(const std::string& path) {
  std::size_t slash = path.rfind('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : path.substr(0, slash);
}

}  // namespace

// The rename is only lasting once the directory itself is on the disk.
void Sync_directory(const std::string& directory) {
  int fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY);
  if (fd < 0) return;
  ::fsync(fd);
  ::close(fd);
}

ReplaceFile::~ReplaceFile() {
  if (file_) std::fclose(file_);
  if ((file_ || lasting_) && !direct_) ::unlink(temporary_.c_str());
}

bool ReplaceFile::open(const std::string& name, NameCase name_case) {
  if (file_) std::fclose(file_);
  if ((file_ || lasting_) && !direct_) ::unlink(temporary_.c_str());
  file_ = nullptr;
  lasting_ = false;
  // The name the file has now, so a case twin is replaced as DOS would.
  target_ = name_case == NameCase::Resolve ? Resolve_path(name) : name;
  // A link stays a link: the file it names is the one replaced.
  struct stat st;
  if (::lstat(target_.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    if (char* real = ::realpath(target_.c_str(), nullptr)) {
      target_ = real;
      std::free(real);
    }
  }
  std::size_t slash = target_.rfind('/');
  std::string base = slash == std::string::npos ? target_ : target_.substr(slash + 1);
  std::string dir = slash == std::string::npos ? "" : target_.substr(0, slash + 1);
  temporary_ = dir + "." + base + TemporaryEnd;
  failed_ = false;
  error_ = 0;
  time_.reset();
  // A read-only file stays as it is, as it would under DOS.
  if (::access(target_.c_str(), F_OK) == 0 && ::access(target_.c_str(), W_OK) != 0) {
    errno = EACCES;
    return false;
  }
  direct_ = false;
  file_ = std::fopen(temporary_.c_str(), "wb");
  // The new file keeps the permissions the user gave the old one.
  if (file_ && ::stat(target_.c_str(), &st) == 0) ::fchmod(::fileno(file_), st.st_mode & 07777);
  const int refused = errno;
  if (!file_ && refused == EACCES && ::access(target_.c_str(), W_OK) == 0) {
    // A directory that takes no new file but lets its files be written:
    // the file is written in place, as nothing else can be done there.
    direct_ = true;
    file_ = std::fopen(target_.c_str(), "wb");
  } else if (!file_) {
    errno = refused;  // why the directory refused, not why the probe failed
  }
  return file_ != nullptr;
}

bool ReplaceFile::restrict_to_owner() {
  if (!file_) return false;
  return ::fchmod(::fileno(file_), 0600) == 0;
}

bool ReplaceFile::write(const void* data, std::size_t count) {
  if (!file_ || failed_) return false;
  if (count > 0 && std::fwrite(data, 1, count, file_) != count) {
    failed_ = true;
    error_ = errno != 0 ? errno : EIO;
  }
  return !failed_;
}

bool ReplaceFile::fail() {
  failed_ = true;
  error_ = errno != 0 ? errno : EIO;
  return false;
}

bool ReplaceFile::flush() {
  if (!file_ || failed_) return false;
  if (std::fflush(file_) != 0) return fail();
  return true;
}

bool ReplaceFile::make_lasting() {
  if (!file_) return false;
  if (!failed_ && std::fflush(file_) != 0) fail();
  if (!failed_ && time_) {
    const timespec times[2] = {{0, UTIME_OMIT}, *time_};
    if (::futimens(::fileno(file_), times) != 0) fail();
  }
  if (!failed_ && ::fsync(::fileno(file_)) != 0) fail();
  if (std::fclose(file_) != 0 && !failed_) fail();
  file_ = nullptr;
  lasting_ = true;
  if (failed_) {
    if (!direct_) ::unlink(temporary_.c_str());
    lasting_ = false;
    errno = error_;
    return false;
  }
  return true;
}

bool ReplaceFile::take_name(bool sync_directory) {
  if (!lasting_) return false;
  lasting_ = false;
  if (!direct_ && std::rename(temporary_.c_str(), target_.c_str()) != 0) {
    fail();
    ::unlink(temporary_.c_str());
    errno = error_;
    return false;
  }
  if (sync_directory) Sync_directory(Directory_of(target_));
  // The name may be new to the directory: lookups see it.
  Forget_directory_listings();
  return true;
}

bool ReplaceFile::commit(bool sync_directory) { return make_lasting() && take_name(sync_directory); }

bool File_holds(const std::string& name, const std::string& bytes, NameCase name_case) {
  const std::string path = name_case == NameCase::Resolve ? Resolve_path(name) : name;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode) || static_cast<std::size_t>(st.st_size) != bytes.size())
    return false;
  if (::access(path.c_str(), W_OK) != 0) return false;
  int fd = ::open(path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) return false;
  std::string held(bytes.size() + 1, '\0');
  std::size_t got = 0;
  for (ssize_t n; got < held.size() && (n = ::read(fd, held.data() + got, held.size() - got)) > 0;)
    got += static_cast<std::size_t>(n);
  ::close(fd);
  return got == bytes.size() && held.compare(0, got, bytes) == 0;
}

bool Replace_file(const std::string& name, const std::string& bytes, NameCase name_case, bool sync_directory) {
  // The bytes were made lasting when they were written.
  if (File_holds(name, bytes, name_case)) return true;
  ReplaceFile file;
  if (!file.open(name, name_case)) return false;
  file.write(bytes.data(), bytes.size());
  return file.commit(sync_directory);
}

bool Replace_files(const std::vector<FileBytes>& files, NameCase name_case, std::string* failed) {
  // Each file's bytes reach the kernel before any is synced, and each is
  // synced before any takes its name: one sync after another then finds
  // the directory and the inode blocks its neighbours share already
  // written, and a crash leaves no name over a file not yet whole.
  std::vector<std::unique_ptr<ReplaceFile>> open;
  auto give_up = [&](const std::string& name) {
    if (failed) *failed = name;
    const int error = errno;
    open.clear();  // the temporaries not renamed go
    errno = error;
    return false;
  };
  for (const FileBytes& file : files) {
    if (File_holds(file.Name, file.Bytes, name_case)) continue;
    auto replace = std::make_unique<ReplaceFile>();
    if (!replace->open(file.Name, name_case) || !replace->write(file.Bytes.data(), file.Bytes.size()) ||
        !replace->flush())
      return give_up(file.Name);
    open.push_back(std::move(replace));
  }
  for (std::size_t i = 0; i < open.size(); ++i)
    if (!open[i]->make_lasting()) return give_up(open[i]->name());
  std::set<std::string> directories;
  for (const auto& replace : open) {
    if (!replace->take_name(false)) return give_up(replace->name());
    directories.insert(Directory_of(replace->name()));
  }
  for (const std::string& directory : directories) Sync_directory(directory);
  return true;
}

void Remove_unfinished_files(const std::string& directory, const std::vector<std::string>& masks) {
  DIR* dir = ::opendir(Resolve_path(directory).c_str());
  if (!dir) return;
  int fd = ::dirfd(dir);
  bool removed = false;
  while (dirent* entry = ::readdir(dir)) {
    std::optional<std::string> name = Replaced_name(entry->d_name);
    if (!name) continue;
    bool ours = false;
    for (const std::string& mask : masks) ours = ours || Matches_dos_mask(*name, mask);
    struct stat st;
    if (!ours || ::fstatat(fd, entry->d_name, &st, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(st.st_mode)) continue;
    removed = ::unlinkat(fd, entry->d_name, 0) == 0 || removed;
  }
  ::closedir(dir);
  if (removed) Forget_directory_listings();
}
