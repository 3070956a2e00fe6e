// Files written for keeps: the new bytes go to a hidden temporary name in
// the file's own directory and take the file's name only once every byte is
// on the disk. A full disk, a kill or a crash in between leaves the old file
// whole (and at worst the hidden temporary, which the next start removes).
// Only where the directory takes no new file is the file written in place.
#pragma once

#include <ctime>
#include <cstddef>
#include <cstdio>
#include <optional>
#include <string>
#include <vector>

// How the file's name is taken: looked up as DOS would, ignoring case, or
// as written, for a caller that has just read the directory and knows no
// name there differs from it only in case (and so saves a reading of it).
enum class NameCase { Resolve, AsWritten };

class ReplaceFile {
 public:
  ReplaceFile() = default;
  explicit ReplaceFile(const std::string& name) { open(name); }
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // Starts the new file; false (errno set) when the directory refuses it.
  bool open(const std::string& name, NameCase name_case = NameCase::Resolve);
  bool is_open() const { return file_ != nullptr; }
  // False once any write failed; the file is then never put in place.
  bool write(const void* data, std::size_t count);
  // The new file takes this modification time (a copy keeps its source's
  // date) before it takes the file's name.
  void keep_time(const timespec& modified) { time_ = modified; }
  // Only the owner may read or write the new file (mode 0600), from before
  // its first byte: for files that hold passwords. False (errno set) when
  // the mode cannot be set.
  bool restrict_to_owner();
  // Flushes to the disk and renames over the old file. False, with errno
  // set and the old file untouched, when anything on the way failed.
  // Without sync_directory the new name is lasting only once the caller
  // syncs the directory (one sync after many files).
  bool commit(bool sync_directory = true);
  // commit in two steps, for many files at once: every byte on the disk
  // and the file closed, then the rename. A file made lasting but never
  // renamed leaves no temporary behind.
  bool make_lasting();
  // The bytes written so far go to the kernel, not yet to the disk.
  bool flush();
  const std::string& name() const { return target_; }
  bool take_name(bool sync_directory);

 private:
  bool fail();

  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
  bool failed_ = false;
  bool direct_ = false;  // written in place: the directory takes no new file
  bool lasting_ = false;  // closed on the disk, the temporary not yet renamed
  int error_ = 0;
  std::optional<timespec> time_;
};

// True when the file already holds exactly these bytes and may be written:
// writing it again would change nothing on the disk.
bool File_holds(const std::string& name, const std::string& bytes, NameCase name_case = NameCase::Resolve);
// The whole file at once; false (errno set) when the old one had to stay.
// A file that already holds the bytes is left as it is.
bool Replace_file(const std::string& name, const std::string& bytes, NameCase name_case = NameCase::Resolve,
                  bool sync_directory = true);
// Many files at once, as Replace_file writes each: all of them are written,
// then made lasting, then renamed, and each directory is synced once, so a
// batch costs one sync of each file and one of its directory. False (errno
// set, `failed` naming the file) at the first failure: the files renamed
// before it stay, the others keep their old contents.
struct FileBytes {
  std::string Name;
  std::string Bytes;
};
bool Replace_files(const std::vector<FileBytes>& files, NameCase name_case = NameCase::Resolve,
                   std::string* failed = nullptr);
// Makes the names given in the directory lasting.
void Sync_directory(const std::string& directory);

// Removes the hidden temporaries a kill or a crash left in the directory
// while files of a name matching one of the DOS masks were written: regular
// files only, never through a link, nothing in subdirectories.
void Remove_unfinished_files(const std::string& directory, const std::vector<std::string>& masks);
