// Files written for keeps keep what the user gave them: their permissions,
// and a link stays a link to the file it names.
#include <gtest/gtest.h>

#include <sys/stat.h>

#include <filesystem>
#include <set>
#include <string>

#include "host/replace_file.h"
#include "support/temp_dir.h"

namespace fs = std::filesystem;

TEST(ReplaceFile, KeepsPermissionsAndLinks) {
  TempDir dir;
  Write_file(dir.file("private.cnf"), "old");
  ASSERT_EQ(::chmod(dir.file("private.cnf").c_str(), 0600), 0);
  Write_file(dir.file("real/kept.cnf"), "old");
  fs::create_symlink(dir.file("real/kept.cnf"), dir.file("link.cnf"));

  ASSERT_TRUE(Replace_file(dir.file("private.cnf"), "new"));
  ASSERT_TRUE(Replace_file(dir.file("link.cnf"), "new"));

  EXPECT_EQ(Read_file(dir.file("private.cnf")), "new");
  EXPECT_EQ(fs::status(dir.file("private.cnf")).permissions() & fs::perms::all, fs::perms::owner_read | fs::perms::owner_write);
  EXPECT_TRUE(fs::is_symlink(dir.file("link.cnf")));
  EXPECT_EQ(Read_file(dir.file("real/kept.cnf")), "new");
}

// Many files written together: all of them take their new contents, or,
// when one cannot be written, none does, as no name is taken before every
// file is whole; no temporary stays.
TEST(ReplaceFile, ManyFilesTogetherAreAllWrittenOrLeftAsTheyWere) {
  TempDir dir;
  Write_file(dir.file("store/1.txt"), "old");
  std::string failed;
  ASSERT_TRUE(Replace_files({{dir.file("store/0.txt"), "zero"}, {dir.file("store/1.txt"), "one"}}, NameCase::AsWritten,
                            &failed));
  EXPECT_EQ(Read_file(dir.file("store/0.txt")), "zero");
  EXPECT_EQ(Read_file(dir.file("store/1.txt")), "one");

  EXPECT_FALSE(Replace_files({{dir.file("store/0.txt"), "new zero"}, {dir.file("gone/2.txt"), "two"}},
                             NameCase::AsWritten, &failed));
  EXPECT_EQ(failed, dir.file("gone/2.txt"));
  EXPECT_EQ(Read_file(dir.file("store/0.txt")), "zero");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.file("store"))) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"0.txt", "1.txt"}));
}
