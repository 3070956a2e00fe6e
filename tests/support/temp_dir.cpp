/*
 * Makes and removes a private scratch directory, and writes and reads whole files in binary so
 * that their bytes pass unchanged.
 */
#include "support/temp_dir.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <fstream>
#include <sstream>

TempDir::TempDir() {
  // $TMPDIR as Linux programs take it, so that a benchmark can put its
  // homes on another file system.
  const char* base = std::getenv("TMPDIR");
  std::string pattern = std::string(base && *base ? base : "/tmp") + "/zantrel-test-XXXXXX";
  // mkdtemp replaces the six X in place, so the pattern must be a writable string.
  char* made = ::mkdtemp(pattern.data());
  EXPECT_NE(made, nullptr);
  path_ = made ? made : "/tmp";
}

TempDir::~TempDir() {
  std::error_code ignored;
  // The fallback path is the shared /tmp, which must outlive the object. The error code keeps
  // remove_all from throwing on a file system error in the destructor.
  if (path_ != "/tmp") std::filesystem::remove_all(path_, ignored);
}

void Write_file(const std::string& path, const std::string& bytes) {
  std::filesystem::path p(path);
  if (p.has_parent_path()) std::filesystem::create_directories(p.parent_path());
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  ASSERT_TRUE(out.good()) << "cannot write " << path;
}

std::string Read_file(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream s;
  s << in.rdbuf();
  return s.str();
}
