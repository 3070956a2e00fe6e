// Files and directories with the manners of DOS, on a Linux file system.
//
// Names are byte strings with "/" as separator; relative names are taken in
// the current directory. An existing file or directory is found whatever the
// case of the name given (real packets say CONTROL.DAT, our code control.dat),
// and creating a file whose name exists in another case replaces that file.
// Wildcard masks follow DOS: "*" fills the rest of the name or extension,
// "?" is any one character or none at the end, case is ignored. Names that
// begin with "." count as hidden; symbolic links are neither files nor
// directories here, so no search ever follows one, save the one search
// that asks to (the user's own directories, browsed).
#pragma once

#include <cstdint>
#include <cstdio>
#include <ctime>
#include <optional>
#include <string>
#include <vector>

// The name of the existing file or directory that `name` means: `name` itself
// when it exists as written, else each component matched without regard to
// case. Components that match nothing are kept as given.
std::string Resolve_path(const std::string& name);

// Lookups keep directory listings while the directories stay unchanged;
// whatever changes a directory behind this file layer's back (a command
// run, a raw system call) calls this.
void Forget_directory_listings();

// Whether two file names are the same name to DOS (A-Z and a-z alike).
bool Same_name_ignoring_case(const std::string& a, const std::string& b);

bool File_is_regular(const std::string& name);
bool Directory_is_there(const std::string& name);

// The absolute current directory ("the current drive and path").
std::string Current_directory();
bool Change_directory(const std::string& path);
bool Make_directory(const std::string& path);
// Everything inside the directory goes, hidden names and subdirectories
// too; links are removed, never followed.
void Empty_directory(const std::string& directory);

// False, with errno saying why, when the file is still there (or never was).
bool Delete_file(const std::string& name);
bool Rename_file(const std::string& from, const std::string& to);
std::optional<int64_t> File_size(const std::string& name);
std::optional<std::time_t> File_time(const std::string& name);

// DOS wildcard match of a bare file name against a mask, ignoring case.
bool Matches_dos_mask(const std::string& name, const std::string& mask);

struct DirEntry {
  std::string Name;
  bool IsDirectory;
  bool ReadOnly;
  int64_t Size;
  std::time_t Time;
};

// ThroughLinks takes a link as the file or directory it points to and
// leaves out a link that points at nothing; it is for browsing the user's
// own directories, never for the program's, where links stay unfollowed.
enum class FindKind { Files, FilesAndDirectories, FilesAndDirectoriesThroughLinks };

// Entries of `directory` matching `mask`, hidden ones left out, sorted by
// name so that every run lists them in the same order.
std::vector<DirEntry> Find_files(const std::string& directory, const std::string& mask,
                                 FindKind kind = FindKind::Files);

// The plain files Find_files(directory, mask) lists, counted or deleted
// from the names the directory gives, without a stat for each: what is
// done to every file a packet leaves. The deletion goes on past a file
// that stays and gives the first such path (errno says why); "" when all went.
std::size_t Count_plain_files(const std::string& directory, const std::string& mask = "*.*");
std::string Delete_plain_files(const std::string& directory, const std::string& mask = "*.*");

// An open file, closed when it goes out of scope.
class DosFile {
 public:
  enum class Mode { Read, ReadWrite, Create, Append };

  DosFile() = default;
  DosFile(const std::string& name, Mode mode) { open(name, mode); }
  ~DosFile() { close(); }
  DosFile(const DosFile&) = delete;
  DosFile& operator=(const DosFile&) = delete;
  DosFile(DosFile&& other) noexcept : file_(other.file_), read_only_(other.read_only_) { other.file_ = nullptr; }

  bool open(const std::string& name, Mode mode);
  bool is_open() const { return file_ != nullptr; }
  // Returns false when closing (flushing) failed.
  bool close();

  // Bytes read: fewer than asked at the end of the file.
  std::size_t read(void* buffer, std::size_t count);
  bool write(const void* data, std::size_t count);
  bool seek(int64_t offset);
  int64_t size();
  std::FILE* handle() { return file_; }

 private:
  std::FILE* file_ = nullptr;
  bool read_only_ = false;  // nothing written waits in the buffer
};

// Whole-file helpers for small files; nullopt / false when it fails.
std::optional<std::string> Read_whole_file(const std::string& name);
bool Write_whole_file(const std::string& name, const std::string& bytes);

// Remembers the current directory and changes back to it on every way out.
// Failing to change back is a run-time I/O error.
class DirGuard {
 public:
  DirGuard();
  ~DirGuard();
  DirGuard(const DirGuard&) = delete;
  DirGuard& operator=(const DirGuard&) = delete;
  const std::string& saved() const { return saved_; }

 private:
  std::string saved_;
};
