#include "host/dos_files.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <ctime>
#include <filesystem>

#include "host/fatal.h"

namespace {

char Fold(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

bool Exists_as_written(const std::string& path) {
  struct stat st;
  return ::lstat(path.c_str(), &st) == 0;
}

// Case-blind lookups keep each directory's listing while the directory
// stays as it was: unzip leaves MESSAGES.DAT in capitals, and every open of
// "messages.dat" would otherwise read the whole directory again. A listing
// is known by the directory's identity and change times. It is kept only
// when those times lie before the moment the reading began, so a change in
// the same clock tick as the reading cannot hide behind an equal time;
// changes made through this file layer, or by a command it ran, drop every
// listing at once.
struct Listing {
  dev_t Device;
  ino_t Inode;
  timespec Modified;
  timespec Changed;
  // The entries in the order of their upper-cased names; of names that
  // differ only in case just the lexically smallest, so that they always
  // resolve the same way.
  std::vector<std::string> Names;
};

constexpr std::size_t KeptListings = 8;
std::vector<Listing> Listings;

bool Same_time(const timespec& a, const timespec& b) { return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec; }
bool Before(const timespec& a, const timespec& b) {
  return a.tv_sec < b.tv_sec || (a.tv_sec == b.tv_sec && a.tv_nsec < b.tv_nsec);
}

bool Folded_less(const std::string& a, const std::string& b) {
  return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(), [](char x, char y) {
    return static_cast<unsigned char>(Fold(x)) < static_cast<unsigned char>(Fold(y));
  });
}

const Listing* Kept_listing(const struct stat& st) {
  for (const Listing& l : Listings)
    if (l.Device == st.st_dev && l.Inode == st.st_ino && Same_time(l.Modified, st.st_mtim) &&
        Same_time(l.Changed, st.st_ctim))
      return &l;
  return nullptr;
}

std::optional<std::string> Look_up(const Listing& listing, const std::string& component) {
  auto it = std::lower_bound(listing.Names.begin(), listing.Names.end(), component, Folded_less);
  if (it == listing.Names.end() || !Same_name_ignoring_case(*it, component)) return std::nullopt;
  return *it;
}

// The entry of `dir` whose name equals `component` ignoring case, if any.
std::optional<std::string> Find_in_directory(const std::string& dir, const std::string& component) {
  const std::string path = dir.empty() ? "." : dir;
  struct stat st;
  if (::stat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return std::nullopt;
  if (const Listing* kept = Kept_listing(st)) return Look_up(*kept, component);

  timespec began{};
  ::clock_gettime(CLOCK_REALTIME_COARSE, &began);
  DIR* d = ::opendir(path.c_str());
  if (!d) return std::nullopt;
  Listing listing{st.st_dev, st.st_ino, st.st_mtim, st.st_ctim, {}};
  while (dirent* e = ::readdir(d)) listing.Names.emplace_back(e->d_name);
  ::closedir(d);
  std::sort(listing.Names.begin(), listing.Names.end(), [](const std::string& a, const std::string& b) {
    return Folded_less(a, b) || (!Folded_less(b, a) && a < b);
  });
  auto alike = [](const std::string& a, const std::string& b) { return Same_name_ignoring_case(a, b); };
  listing.Names.erase(std::unique(listing.Names.begin(), listing.Names.end(), alike), listing.Names.end());
  listing.Names.shrink_to_fit();

  std::optional<std::string> found = Look_up(listing, component);
  if (Before(st.st_mtim, began) && Before(st.st_ctim, began)) {
    if (Listings.size() >= KeptListings) Listings.erase(Listings.begin());
    Listings.push_back(std::move(listing));
  }
  return found;
}

std::string Join(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '/') return dir + name;
  return dir + "/" + name;
}

// One field (name or extension) of a DOS mask: "*" matches the rest, "?" one
// character or nothing at the end.
bool Field_matches(const std::string& field, const std::string& mask) {
  std::size_t i = 0;
  for (std::size_t m = 0; m < mask.size(); ++m) {
    char mc = mask[m];
    if (mc == '*') return true;
    if (mc == '?') {
      if (i < field.size()) ++i;
      continue;
    }
    if (i >= field.size() || Fold(field[i]) != Fold(mc)) return false;
    ++i;
  }
  return i == field.size();
}

void Split_extension(const std::string& name, std::string& base, std::string& ext) {
  std::size_t dot = name.rfind('.');
  if (dot == std::string::npos || dot == 0) {
    base = name;
    ext.clear();
  } else {
    base = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
}

}  // namespace

void Forget_directory_listings() { Listings.clear(); }

bool Same_name_ignoring_case(const std::string& a, const std::string& b) {
  if (a.size() != b.size()) return false;
  for (std::size_t i = 0; i < a.size(); ++i)
    if (Fold(a[i]) != Fold(b[i])) return false;
  return true;
}

std::string Resolve_path(const std::string& name) {
  if (name.empty() || Exists_as_written(name)) return name;
  std::string resolved = name[0] == '/' ? "/" : "";
  std::size_t pos = name[0] == '/' ? 1 : 0;
  bool matching = true;
  while (pos <= name.size()) {
    std::size_t slash = name.find('/', pos);
    std::string component = name.substr(pos, slash == std::string::npos ? std::string::npos : slash - pos);
    if (!component.empty()) {
      std::string candidate = Join(resolved, component);
      // The whole name was looked up as written already.
      if (matching && component != "." && component != ".." &&
          (candidate == name || !Exists_as_written(candidate))) {
        if (auto real = Find_in_directory(resolved, component))
          candidate = Join(resolved, *real);
        else
          matching = false;
      }
      resolved = candidate;
    }
    if (slash == std::string::npos) break;
    if (slash == name.size() - 1) resolved += "/";
    pos = slash + 1;
  }
  return resolved;
}

bool File_is_regular(const std::string& name) {
  struct stat st;
  return ::lstat(Resolve_path(name).c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

bool Directory_is_there(const std::string& name) {
  struct stat st;
  return ::stat(Resolve_path(name).c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

std::string Current_directory() {
  char buffer[PATH_MAX];
  if (!::getcwd(buffer, sizeof buffer)) return "/";
  return buffer;
}

bool Change_directory(const std::string& path) {
  return !path.empty() && ::chdir(Resolve_path(path).c_str()) == 0;
}

bool Make_directory(const std::string& path) {
  bool made = ::mkdir(Resolve_path(path).c_str(), 0777) == 0;
  Forget_directory_listings();
  return made;
}

void Empty_directory(const std::string& directory) {
  std::error_code error;
  for (const auto& entry : std::filesystem::directory_iterator(Resolve_path(directory), error)) {
    std::error_code ignored;
    std::filesystem::remove_all(entry.path(), ignored);
  }
  Forget_directory_listings();
}

bool Delete_file(const std::string& name) {
  std::string real = Resolve_path(name);
  struct stat st;
  if (::lstat(real.c_str(), &st) != 0) return false;
  if (S_ISDIR(st.st_mode)) {
    errno = EISDIR;
    return false;
  }
  bool deleted = ::unlink(real.c_str()) == 0;
  int error = errno;
  Forget_directory_listings();
  errno = error;
  return deleted;
}

bool Rename_file(const std::string& from, const std::string& to) {
  bool renamed = ::rename(Resolve_path(from).c_str(), Resolve_path(to).c_str()) == 0;
  Forget_directory_listings();
  return renamed;
}

std::optional<int64_t> File_size(const std::string& name) {
  struct stat st;
  if (::stat(Resolve_path(name).c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  return static_cast<int64_t>(st.st_size);
}

std::optional<std::time_t> File_time(const std::string& name) {
  struct stat st;
  if (::stat(Resolve_path(name).c_str(), &st) != 0) return std::nullopt;
  return st.st_mtime;
}

bool Matches_dos_mask(const std::string& name, const std::string& mask) {
  std::string name_base, name_ext, mask_base, mask_ext;
  Split_extension(name, name_base, name_ext);
  Split_extension(mask, mask_base, mask_ext);
  return Field_matches(name_base, mask_base) && Field_matches(name_ext, mask_ext);
}

std::vector<DirEntry> Find_files(const std::string& directory, const std::string& mask, FindKind kind) {
  std::vector<DirEntry> found;
  std::string dir = directory.empty() ? "." : Resolve_path(directory);
  DIR* d = ::opendir(dir.c_str());
  if (!d) return found;
  while (dirent* e = ::readdir(d)) {
    std::string name = e->d_name;
    if (name.empty() || name[0] == '.') continue;  // hidden, and the . and .. entries
    // Names first: a stat for every entry of a packet's 200 files costs.
    if (!Matches_dos_mask(name, mask)) continue;
    struct stat st;
    const std::string path = Join(dir, name);
    const bool through_links = kind == FindKind::FilesAndDirectoriesThroughLinks;
    if ((through_links ? ::stat(path.c_str(), &st) : ::lstat(path.c_str(), &st)) != 0) continue;
    bool is_dir = S_ISDIR(st.st_mode);
    if (!S_ISREG(st.st_mode) && !(is_dir && kind != FindKind::Files)) continue;
    found.push_back(DirEntry{name, is_dir, (st.st_mode & S_IWUSR) == 0, static_cast<int64_t>(st.st_size),
                             st.st_mtime});
  }
  ::closedir(d);
  std::sort(found.begin(), found.end(), [](const DirEntry& a, const DirEntry& b) { return a.Name < b.Name; });
  return found;
}

namespace {

// The directory as the system names it: "" is the current one.
std::string Real_directory(const std::string& directory) { return directory.empty() ? "." : Resolve_path(directory); }

// Calls `each` with the name of every plain file of the directory (as
// Real_directory gives it) that matches the mask, hidden ones left out;
// false when it cannot be read.
template <typename Each>
bool For_plain_files(const std::string& real, const std::string& mask, Each each) {
  DIR* d = ::opendir(real.c_str());
  if (!d) return false;
  while (dirent* e = ::readdir(d)) {
    if (e->d_name[0] == '.' || e->d_name[0] == '\0' || !Matches_dos_mask(e->d_name, mask)) continue;
    bool plain = e->d_type == DT_REG;
    if (e->d_type == DT_UNKNOWN) {
      struct stat st;
      plain = ::fstatat(::dirfd(d), e->d_name, &st, AT_SYMLINK_NOFOLLOW) == 0 && S_ISREG(st.st_mode);
    }
    if (plain) each(e->d_name);
  }
  ::closedir(d);
  return true;
}

}  // namespace

std::size_t Count_plain_files(const std::string& directory, const std::string& mask) {
  std::size_t count = 0;
  For_plain_files(Real_directory(directory), mask, [&](const char*) { ++count; });
  return count;
}

std::string Delete_plain_files(const std::string& directory, const std::string& mask) {
  // In the order of their names, so that a file that stays is always the same one.
  const std::string real = Real_directory(directory);
  std::vector<std::string> names;
  For_plain_files(real, mask, [&](const char* name) { names.emplace_back(name); });
  std::sort(names.begin(), names.end());
  std::string stayed;
  int error = 0;
  for (const std::string& name : names)
    if (::unlink(Join(real, name).c_str()) != 0 && stayed.empty()) {
      error = errno;
      stayed = Join(directory, name);
    }
  Forget_directory_listings();
  errno = error;
  return stayed;
}

bool DosFile::open(const std::string& name, Mode mode) {
  close();
  const char* how = "rb";
  switch (mode) {
    case Mode::Read: how = "rb"; break;
    case Mode::ReadWrite: how = "r+b"; break;
    case Mode::Create: how = "wb"; break;
    case Mode::Append: how = "ab"; break;
  }
  // A directory opens under Linux for reading; under DOS it never opens.
  // A plain file found as written is none: no second look.
  struct stat st;
  const bool plain = !name.empty() && ::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode);
  std::string real = plain ? name : Resolve_path(name);
  if (!plain && ::stat(real.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) return false;
  file_ = std::fopen(real.c_str(), how);
  read_only_ = mode == Mode::Read;
  if (mode != Mode::Read) Forget_directory_listings();  // it may have made the file
  return file_ != nullptr;
}

bool DosFile::close() {
  if (!file_) return true;
  bool ok = std::fclose(file_) == 0;
  file_ = nullptr;
  return ok;
}

std::size_t DosFile::read(void* buffer, std::size_t count) {
  return file_ ? std::fread(buffer, 1, count, file_) : 0;
}

bool DosFile::write(const void* data, std::size_t count) {
  return file_ && (count == 0 || std::fwrite(data, 1, count, file_) == count);
}

bool DosFile::seek(int64_t offset) { return file_ && ::fseeko(file_, offset, SEEK_SET) == 0; }

int64_t DosFile::size() {
  if (!file_) return 0;
  struct stat st;
  // Bytes written must count; a file only read would lose what it has read
  // ahead, and the next read would go to the disk again.
  if (!read_only_) std::fflush(file_);
  if (::fstat(::fileno(file_), &st) != 0) return 0;
  return st.st_size;
}

std::optional<std::string> Read_whole_file(const std::string& name) {
  DosFile f(name, DosFile::Mode::Read);
  if (!f.is_open()) return std::nullopt;
  std::string bytes;
  char buffer[65536];
  std::size_t n;
  while ((n = f.read(buffer, sizeof buffer)) > 0) bytes.append(buffer, n);
  return bytes;
}

bool Write_whole_file(const std::string& name, const std::string& bytes) {
  DosFile f(name, DosFile::Mode::Create);
  if (!f.is_open()) return false;
  bool ok = f.write(bytes.data(), bytes.size());
  return f.close() && ok;
}

DirGuard::DirGuard() : saved_(Current_directory()) {}

DirGuard::~DirGuard() {
  if (::chdir(saved_.c_str()) != 0) Run_time_error("change directory back to", saved_);
}
