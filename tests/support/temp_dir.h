// A fresh directory under /tmp, removed with everything in it at scope end.
#pragma once

#include <string>

class TempDir {
 public:
  TempDir();
  ~TempDir();
  TempDir(const TempDir&) = delete;
  TempDir& operator=(const TempDir&) = delete;
  const std::string& path() const { return path_; }
  // path() + "/" + name
  std::string file(const std::string& name) const { return path_ + "/" + name; }

 private:
  std::string path_;
};

// Writes bytes to a file, creating directories on the way; asserts success.
void Write_file(const std::string& path, const std::string& bytes);
// The file's bytes, or an empty string when it cannot be read.
std::string Read_file(const std::string& path);
