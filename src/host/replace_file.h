// Files written for keeps: the new bytes go to a hidden temporary name in
// the file's own directory and take the file's name only once every byte is
// on the disk. A full disk, a kill or a crash in between leaves the old file
// whole (and at worst the hidden temporary, which the next write replaces).
// Only where the directory takes no new file is the file written in place.
#pragma once

#include <cstddef>
#include <cstdio>
#include <string>

class ReplaceFile {
 public:
  ReplaceFile() = default;
  explicit ReplaceFile(const std::string& name) { open(name); }
  ~ReplaceFile();
  ReplaceFile(const ReplaceFile&) = delete;
  ReplaceFile& operator=(const ReplaceFile&) = delete;

  // Starts the new file; false (errno set) when the directory refuses it.
  bool open(const std::string& name);
  bool is_open() const { return file_ != nullptr; }
  // False once any write failed; the file is then never put in place.
  bool write(const void* data, std::size_t count);
  // Flushes to the disk and renames over the old file. False, with errno
  // set and the old file untouched, when anything on the way failed.
  bool commit();

 private:
  std::FILE* file_ = nullptr;
  std::string target_;
  std::string temporary_;
  bool failed_ = false;
  bool direct_ = false;  // written in place: the directory takes no new file
  int error_ = 0;
};

// The whole file at once; false (errno set) when the old one had to stay.
bool Replace_file(const std::string& name, const std::string& bytes);
