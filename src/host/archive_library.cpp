/*
 * Lists, reads, unpacks and writes archives through libarchive. The readers walk an archive header
 * by header, take only regular files and cut each name to its last component. Unpacking adds a map
 * of folded names, so that case variants land on one file, and one byte budget that all members
 * draw down; running out of budget or disk ends the walk and empties the directory. Packing
 * streams the sorted files of the current directory into a ZIP and removes it if a step fails.
 */
#include "host/archive_library.h"

#include <archive.h>
#include <archive_entry.h>
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstring>
#include <memory>
#include <unordered_map>
#include <vector>

#include "host/dos_files.h"

namespace {

using ArchivePtr = std::unique_ptr<archive, int (*)(archive*)>;

// Big reads: a packet's MESSAGES.DAT is most of it.
constexpr std::size_t BlockSize = std::size_t{1} << 17;

// The key under which a name is the same name whatever its case, as the
// file layer matches names.
std::string Folded(const std::string& name) {
  std::string key = name;
  // Only ASCII letters change, whatever the locale: "ReadMe.txt" becomes "README.TXT", and bytes
  // from 80h up must match exactly.
  for (char& c : key)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return key;
}

// The last component of a name in the archive, separators of DOS and of
// Unix alike; empty when nothing of it may be a file name here.
std::string Last_component(const char* path) {
  std::string name = path ? path : "";
  // "a\b/c.txt" gives "c.txt"; a name that ends in a separator gives the empty string, which
  // unpacking skips.
  std::size_t cut = name.find_last_of("/\\");
  if (cut != std::string::npos) name.erase(0, cut + 1);
  if (name == "." || name == "..") return "";
  return name;
}

std::string Entry_name(archive_entry* entry) {
  const char* name = archive_entry_pathname(entry);
  // The plain form is null when libarchive cannot supply the name in the locale's charset. If both
  // forms are null, Last_component turns that into an empty name.
  if (!name) name = archive_entry_pathname_utf8(entry);
  return Last_component(name);
}

// The names in the directory now, by their folded key.
std::unordered_map<std::string, std::string> Names_in(int dir_fd) {
  std::unordered_map<std::string, std::string> names;
  // closedir closes the descriptor it was given, so it gets a copy and the caller's dir_fd stays
  // open for the writes that follow.
  int fd = ::dup(dir_fd);
  if (fd < 0) return names;
  DIR* dir = ::fdopendir(fd);
  if (!dir) {
    ::close(fd);
    return names;
  }
  while (dirent* entry = ::readdir(dir)) {
    if (std::strcmp(entry->d_name, ".") == 0 || std::strcmp(entry->d_name, "..") == 0) continue;
    // emplace keeps the first spelling: of two files that differ only in case, the one read first
    // stands for both.
    names.emplace(Folded(entry->d_name), entry->d_name);
  }
  ::closedir(dir);
  return names;
}

bool Write_all(int fd, const char* bytes, std::size_t size, int64_t offset) {
  // pwrite may take only part of the block, so pointer, size and offset move on together until
  // nothing is left.
  while (size > 0) {
    ssize_t n = ::pwrite(fd, bytes, size, offset);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      // A write of zero bytes sets no errno. The caller picks its result from errno, so it is set
      // here to count as a full disk.
      if (n == 0) errno = ENOSPC;
      return false;
    }
    bytes += n;
    size -= static_cast<std::size_t>(n);
    offset += n;
  }
  return true;
}

// PastLimit and NoRoom end the whole unpacking; Skipped and Broken cost only the one member.
enum class Member : uint8_t { Written, Skipped, PastLimit, NoRoom, Broken };

// One plain file of the archive into the directory, under `name`.
Member Write_member(archive* a, archive_entry* entry, int dir_fd, const std::string& name, int64_t& left) {
  // A new file only, never through a link. Whatever is there under the
  // name goes first; a directory stays, and the member is left out.
  constexpr int Create = O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC;
  int fd = ::openat(dir_fd, name.c_str(), Create, 0666);
  if (fd < 0 && errno == EEXIST) {
    struct stat st;
    // The link itself is examined, not its target, so a link to a directory is unlinked like a
    // file and only a real directory blocks the name.
    if (::fstatat(dir_fd, name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 &&
        (S_ISDIR(st.st_mode) || ::unlinkat(dir_fd, name.c_str(), 0) != 0))
      return Member::Skipped;
    fd = ::openat(dir_fd, name.c_str(), Create, 0666);
  }
  // Only a full disk or quota stops the unpacking. Another error, such as a name the file system
  // refuses, loses this member alone.
  if (fd < 0) return errno == ENOSPC || errno == EDQUOT ? Member::NoRoom : Member::Skipped;
  Member result = Member::Written;
  int64_t end = 0;
  for (;;) {
    const void* block = nullptr;
    size_t size = 0;
    la_int64_t offset = 0;
    int status = archive_read_data_block(a, &block, &size, &offset);
    if (status == ARCHIVE_EOF) break;
    // libarchive's codes fall as errors get worse, so a warning still delivers its block and
    // anything below it does not.
    if (status < ARCHIVE_WARN) {
      result = Member::Broken;
      break;
    }
    // What the file grows by counts, holes too: a block far out would
    // make a file as large as its offset.
    if (offset < 0 || offset > INT64_MAX - static_cast<int64_t>(size)) {
      result = Member::Broken;
      break;
    }
    int64_t block_end = offset + static_cast<int64_t>(size);
    // With 100 left, 10 bytes at offset 0 leave 90; 10 more at offset 50 end at 60 and cost 50,
    // leaving 40. A block inside the part already counted costs nothing. The budget is not given
    // back if the member is removed later.
    left -= std::max<int64_t>(block_end - end, 0);
    end = std::max(end, block_end);
    // Tested before the write, so the block that breaks the limit is not written; reaching exactly
    // zero is allowed.
    if (left < 0) {
      result = Member::PastLimit;
      break;
    }
    if (!Write_all(fd, static_cast<const char*>(block), size, offset)) {
      result = errno == ENOSPC || errno == EDQUOT || errno == EFBIG ? Member::NoRoom : Member::Broken;
      break;
    }
  }
  // Set after the last write, because each write would change the modification time again. The
  // access time is left as it is.
  if (result == Member::Written && archive_entry_mtime_is_set(entry)) {
    const struct timespec times[2] = {{0, UTIME_OMIT},
                                      {archive_entry_mtime(entry), archive_entry_mtime_nsec(entry)}};
    ::futimens(fd, times);
  }
  // Some file systems report a failed write only on close, so a member counts as written only once
  // that succeeds.
  if (::close(fd) != 0 && result == Member::Written) result = Member::NoRoom;
  // A partial file does not stay behind, whatever the reason it stopped.
  if (result != Member::Written) ::unlinkat(dir_fd, name.c_str(), 0);
  return result;
}

// The archive opened for reading in every format a packet comes in; null
// when it is none of them.
ArchivePtr Open_archive(const std::string& archive_path) {
  // The deleter frees the handle on every way out, also when opening fails.
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a) return a;
  archive_read_support_format_zip(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_7zip(a.get());
  if (archive_read_open_filename(a.get(), archive_path.c_str(), BlockSize) != ARCHIVE_OK)
    return ArchivePtr(nullptr, archive_read_free);
  return a;
}

}  // namespace

bool List_archive(const std::string& archive_path, std::vector<Archive_member>& members) {
  // Cleared before anything can fail; a false return may still leave the members read up to the
  // error.
  members.clear();
  ArchivePtr a(archive_read_new(), archive_read_free);
  if (!a) return false;
  // A ZIP's central directory gives every size without reading the data.
  archive_read_support_format_zip_seekable(a.get());
  archive_read_support_format_lha(a.get());
  archive_read_support_format_rar(a.get());
  archive_read_support_format_rar5(a.get());
  archive_read_support_format_7zip(a.get());
  if (archive_read_open_filename(a.get(), archive_path.c_str(), BlockSize) != ARCHIVE_OK) return false;
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF) return true;
    // A fatal error ends the walk, while a lesser failure below skips just one entry.
    if (status == ARCHIVE_FATAL) return false;
    if (status < ARCHIVE_WARN || archive_entry_filetype(entry) != AE_IFREG) continue;
    members.push_back({Entry_name(entry), archive_entry_size_is_set(entry) ? archive_entry_size(entry) : -1});
  }
}

bool Read_archive_member(const std::string& archive_path, const std::string& name,
                         const std::function<void(std::string_view)>& take) {
  ArchivePtr a = Open_archive(archive_path);
  if (!a) return false;
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF || status == ARCHIVE_FATAL) return false;
    if (status < ARCHIVE_WARN || archive_entry_filetype(entry) != AE_IFREG) continue;
    if (Folded(Entry_name(entry)) != Folded(name)) continue;
    const void* block = nullptr;
    std::size_t size = 0;
    la_int64_t offset = 0;
    // The first member that matches settles the answer. On a bad block the result is false, though
    // take may already have received earlier pieces.
    for (;;) {
      int got = archive_read_data_block(a.get(), &block, &size, &offset);
      if (got == ARCHIVE_EOF) return true;
      if (got < ARCHIVE_WARN) return false;
      take(std::string_view(static_cast<const char*>(block), size));
    }
  }
}

LibraryUnpack Unpack_archive(const std::string& archive_path, const std::string& directory, int64_t limit) {
  ArchivePtr a = Open_archive(archive_path);
  if (!a) return LibraryUnpack::Unreadable;
  int dir_fd = ::open(directory.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir_fd < 0) return LibraryUnpack::Unreadable;

  std::unordered_map<std::string, std::string> names = Names_in(dir_fd);
  LibraryUnpack result = LibraryUnpack::Unpacked;
  int64_t left = limit;
  bool any = false;
  for (;;) {
    archive_entry* entry = nullptr;
    int status = archive_read_next_header(a.get(), &entry);
    if (status == ARCHIVE_EOF || status == ARCHIVE_FATAL) break;
    if (status < ARCHIVE_WARN) continue;  // this member is unreadable, the next may not be
    // Set before the type test, so an archive of nothing but folders still counts as unpacked,
    // while one with no readable header is Unreadable.
    any = true;
    // A hard link can carry the type of a regular file, so it needs its own test.
    if (archive_entry_filetype(entry) != AE_IFREG || archive_entry_hardlink(entry)) continue;
    std::string name = Entry_name(entry);
    if (name.empty()) continue;
    // A known key keeps its old spelling: with "README.TXT" in the directory, member "readme.txt"
    // replaces that file under the name "README.TXT". A later member with the same folded name
    // replaces an earlier one in the same way.
    auto [known, fresh] = names.emplace(Folded(name), name);
    (void)fresh;
    Member member = Write_member(a.get(), entry, dir_fd, known->second, left);
    if (member == Member::PastLimit) result = LibraryUnpack::PastLimit;
    if (member == Member::NoRoom) result = LibraryUnpack::NoRoom;
    if (result != LibraryUnpack::Unpacked) break;
  }
  ::close(dir_fd);
  if (result != LibraryUnpack::Unpacked) Empty_directory(directory);
  // Comes after the emptying, so an archive without members does not cost the directory its files.
  if (result == LibraryUnpack::Unpacked && !any) result = LibraryUnpack::Unreadable;
  // Needed after success and failure alike, since both may have changed the directory. The early
  // returns above come before any write.
  Forget_directory_listings();
  return result;
}

bool Pack_zip(const std::string& archive_path) {
  std::vector<std::string> names;
  if (DIR* dir = ::opendir(".")) {
    while (dirent* entry = ::readdir(dir)) {
      std::string name = entry->d_name;
      struct stat st;
      if (name.empty() || name[0] == '.' || name == archive_path) continue;
      // lstat does not follow links, so a link to a regular file is not packed.
      if (::lstat(name.c_str(), &st) == 0 && S_ISREG(st.st_mode)) names.push_back(name);
    }
    ::closedir(dir);
  }
  // readdir gives no fixed order; sorting makes the member order depend on the names alone.
  std::sort(names.begin(), names.end());

  ArchivePtr a(archive_write_new(), archive_write_free);
  if (!a) return false;
  bool ok = archive_write_set_format_zip(a.get()) == ARCHIVE_OK &&
            archive_write_zip_set_compression_deflate(a.get()) == ARCHIVE_OK &&
            archive_write_open_filename(a.get(), archive_path.c_str()) == ARCHIVE_OK;
  std::vector<char> buffer(BlockSize);
  for (std::size_t i = 0; ok && i < names.size(); ++i) {
    int fd = ::open(names[i].c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    struct stat st;
    // The size and time come from the open descriptor, so they belong to the very file that is
    // read below.
    if (fd < 0 || ::fstat(fd, &st) != 0) {
      if (fd >= 0) ::close(fd);
      ok = false;
      break;
    }
    std::unique_ptr<archive_entry, void (*)(archive_entry*)> entry(archive_entry_new(), archive_entry_free);
    archive_entry_set_pathname(entry.get(), names[i].c_str());
    archive_entry_set_filetype(entry.get(), AE_IFREG);
    archive_entry_set_perm(entry.get(), 0644);
    // The header announces the size before the data, so the loop below has to deliver that many
    // bytes.
    archive_entry_set_size(entry.get(), st.st_size);
    archive_entry_set_mtime(entry.get(), st.st_mtim.tv_sec, st.st_mtim.tv_nsec);
    ok = archive_write_header(a.get(), entry.get()) == ARCHIVE_OK;
    int64_t left = st.st_size;
    while (ok && left > 0) {
      ssize_t got = ::read(fd, buffer.data(), buffer.size());
      if (got < 0 && errno == EINTR) continue;
      // Reaching the end while bytes are still due means the file shrank after fstat; the archive
      // is given up.
      if (got <= 0) {
        ok = false;
        break;
      }
      ok = archive_write_data(a.get(), buffer.data(), static_cast<std::size_t>(got)) == got;
      left -= got;
    }
    ::close(fd);
  }
  // Closing writes the ZIP's central directory and can be the first step to meet a full disk, so
  // its result counts too.
  if (archive_write_close(a.get()) != ARCHIVE_OK) ok = false;
  if (!ok) ::unlink(archive_path.c_str());
  Forget_directory_listings();
  return ok;
}
