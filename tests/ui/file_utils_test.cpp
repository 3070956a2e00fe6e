// File services on a real temporary directory: copies compared byte for
// byte, line counts of text files, counting and deleting by mask.
#include <gtest/gtest.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <ctime>
#include <filesystem>
#include <string>

#include "host/dos_files.h"
#include "host/headless_backend.h"
#include "support/temp_dir.h"
#include "ui/file_utils.h"

namespace {

// Bytes that differ from piece to piece, so a misplaced piece shows.
std::string Pattern(std::size_t size) {
  std::string bytes(size, '\0');
  // The low byte of i * 7 alone repeats every 256 bytes, and 32000 is a multiple of 256, so bytes
  // 0 and 32000 would both be 0. Adding i / 16000 shifts each piece by its own number: byte 32000
  // becomes 2, and the third piece no longer equals the first.
  for (std::size_t i = 0; i < size; ++i) bytes[i] = static_cast<char>((i * 7 + i / 16000) & 0xFF);
  return bytes;
}

}  // namespace

TEST(CopyFile, IdenticalCopiesAroundTheBufferSize) {
  TempDir dir;
  // Empty, one byte, then one below, at and one above a piece of 16000, and the same at and above
  // two pieces: a last piece that is exactly full or holds a single byte shows a copy loop that
  // stops too early or too late.
  for (std::size_t size : {0u, 1u, 15999u, 16000u, 16001u, 32000u, 32001u}) {
    SCOPED_TRACE(size);
    std::string bytes = Pattern(size);
    Write_file(dir.file("src.bin"), bytes);
    // This is longer than the largest source, so old bytes left past the end of the copy would
    // make the comparison fail.
    Write_file(dir.file("dst.bin"), std::string(50000, 'x'));  // replaced, not overwritten in place
    EXPECT_EQ(Copy_file(dir.file("src.bin"), dir.file("dst.bin")), 0);
    EXPECT_EQ(Read_file(dir.file("dst.bin")), bytes);
  }
}

TEST(CopyFile, ErrorCodesWhenSourceOrDestinationFail) {
  TempDir dir;
  EXPECT_EQ(Copy_file(dir.file("missing"), dir.file("out")), ENOENT);
  // A missing source has to be noticed before the destination is created, or an empty file would
  // be left behind.
  EXPECT_FALSE(std::filesystem::exists(dir.file("out")));
  Write_file(dir.file("in"), "data");
  EXPECT_EQ(Copy_file(dir.file("in"), dir.file("no/such/dir/out")), ENOENT);
}

TEST(CopyFile, CaseInsensitiveNamesAndNeverOntoItself) {
  TempDir dir;
  Write_file(dir.file("REPLY.MSG"), "reply text");
  Write_file(dir.file("COPY.MSG"), "old");
  EXPECT_EQ(Copy_file(dir.file("reply.msg"), dir.file("copy.msg")), 0);
  EXPECT_EQ(Read_file(dir.file("COPY.MSG")), "reply text");
  // On a case-sensitive file system, a second file under the lower-case name would mean that the
  // existing COPY.MSG was not the one replaced.
  EXPECT_FALSE(std::filesystem::exists(dir.file("copy.msg")));
  // Creating the destination would empty the source first.
  EXPECT_NE(Copy_file(dir.file("REPLY.MSG"), dir.file("Reply.Msg")), 0);
  EXPECT_EQ(Read_file(dir.file("REPLY.MSG")), "reply text");
}

TEST(CountLines, LineEndsLastLineAndCtrlZ) {
  const struct {
    const char* What;
    // A hex escape takes in every hex digit after it, so text that follows \x1A in the same
    // literal must not begin with a digit or a letter from a to f. The rows below go on with t and
    // o.
    std::string Bytes;
    long Lines;
  } rows[] = {
      {"empty", "", 0},
      {"LF", "one\ntwo\nthree\n", 3},
      {"CR LF", "one\r\ntwo\r\n", 2},
      {"no final line end", "one\r\ntwo", 2},
      {"empty lines", "\n\n\r\n", 3},
      {"Ctrl-Z ends the text", "one\r\ntwo\r\n\x1Athree\r\nfour\r\n", 2},
      {"Ctrl-Z inside a line", "one\r\ntw\x1Ao\r\n", 2},
      {"only Ctrl-Z", "\x1A", 0},
  };
  TempDir dir;
  for (const auto& row : rows) {
    Write_file(dir.file("text.txt"), row.Bytes);
    // Text before the first Ctrl-Z counts as if the file ended there: "tw" is an unfinished second
    // line and gives 2, while a Ctrl-Z straight after a line end adds no line.
    EXPECT_EQ(Count_lines(dir.file("text.txt")), row.Lines) << row.What;
  }
  EXPECT_EQ(Count_lines(dir.file("missing.txt")), 0);
  EXPECT_EQ(Count_lines(dir.path()), 0);
}

TEST(CountLines, ManyLinesAcrossReadPieces) {
  TempDir dir;
  std::string text;
  for (int i = 0; i < 5000; ++i) text += "line of a message text\r\n";
  Write_file(dir.file("long.txt"), text + "last");
  EXPECT_EQ(Count_lines(dir.file("LONG.TXT")), 5001);
}

TEST(FileExists, OpensForReadingAndWriting) {
  TempDir dir;
  Write_file(dir.file("CONTROL.DAT"), "x");
  Write_file(dir.file("locked.dat"), "x");
  ::chmod(dir.file("locked.dat").c_str(), 0444);
  std::filesystem::create_directory(dir.file("sub"));
  EXPECT_TRUE(File_exists(dir.file("CONTROL.DAT")));
  EXPECT_TRUE(File_exists(dir.file("control.dat")));
  EXPECT_FALSE(File_exists(dir.file("missing.dat")));
  EXPECT_FALSE(File_exists(dir.file("sub")));
  if (::geteuid() != 0) {  // root opens any file
    EXPECT_FALSE(File_exists(dir.file("locked.dat")));
  }
}

TEST(FileSizeText, DecimalBytesOrZero) {
  TempDir dir;
  Write_file(dir.file("MESSAGES.DAT"), std::string(12345, 'm'));
  Write_file(dir.file("empty"), "");
  EXPECT_EQ(File_size_text(dir.file("messages.dat")), "12345");
  EXPECT_EQ(File_size_text(dir.file("empty")), "0");
  EXPECT_EQ(File_size_text(dir.file("missing")), "0");
}

TEST(FileDateText, DayMonthYearWithoutLeadingZeros) {
  TempDir dir;
  Write_file(dir.file("PACKET.QWK"), "x");
  const struct {
    int Year, Month, Day;
    const char* Text;
  } rows[] = {{1999, 3, 5, "5.3.1999"}, {2024, 12, 31, "31.12.2024"}, {2000, 1, 1, "1.1.2000"}};
  for (const auto& row : rows) {
    std::tm local{};
    local.tm_year = row.Year - 1900;
    local.tm_mon = row.Month - 1;
    local.tm_mday = row.Day;
    // Noon keeps the time well away from midnight, so an hour of daylight saving cannot move the
    // day. With tm_isdst at -1, mktime works out itself whether it applies.
    local.tm_hour = 12;
    local.tm_isdst = -1;
    std::time_t when = std::mktime(&local);
    struct timespec times[2] = {{when, 0}, {when, 0}};
    ASSERT_EQ(::utimensat(AT_FDCWD, dir.file("PACKET.QWK").c_str(), times, 0), 0);
    EXPECT_EQ(File_date_text(dir.file("packet.qwk")), row.Text);
  }
  EXPECT_EQ(File_date_text(dir.file("missing")), "");
}

TEST(CountFiles, PlainFilesMatchingTheMask) {
  TempDir dir;
  for (const char* name : {"001.NDX", "002.ndx", "PERSONAL.NDX", "CONTROL.DAT", ".hidden.ndx"})
    Write_file(dir.file(name), "x");
  std::filesystem::create_directory(dir.file("dir.ndx"));
  std::filesystem::create_symlink(dir.file("001.NDX"), dir.file("link.ndx"));
  // 001.NDX, 002.ndx and PERSONAL.NDX count. The hidden file, the directory and the symbolic link
  // also fit the mask by name but are left out, or the answer would be 6.
  EXPECT_EQ(Count_files(dir.file("*.ndx")), 3);
  EXPECT_EQ(Count_files(dir.file("*.*")), 4);
  EXPECT_EQ(Count_files(dir.file("00?.NDX")), 2);
  EXPECT_EQ(Count_files(dir.file("*.id")), 0);
  EXPECT_EQ(Count_files(dir.file("nosuchdir/*.*")), 0);

  DirGuard back;
  ASSERT_TRUE(Change_directory(dir.path()));
  EXPECT_EQ(Count_files("*.NDX"), 3);
}

TEST(DeleteFiles, MatchingPlainFilesGoAndTheDirectoryComesBack) {
  TempDir dir;
  for (const char* name : {"WORK/A.HDR", "WORK/b.hdr", "WORK/keep.txt", "WORK/.hidden.hdr", "outside.hdr"})
    Write_file(dir.file(name), "x");
  std::filesystem::create_directory(dir.file("WORK/sub.hdr"));
  std::string before = Current_directory();

  Delete_files(dir.file("work"), "*.HDR");

  EXPECT_EQ(Current_directory(), before);
  EXPECT_FALSE(std::filesystem::exists(dir.file("WORK/A.HDR")));
  EXPECT_FALSE(std::filesystem::exists(dir.file("WORK/b.hdr")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("WORK/keep.txt")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("WORK/.hidden.hdr")));
  EXPECT_TRUE(std::filesystem::is_directory(dir.file("WORK/sub.hdr")));
  EXPECT_TRUE(std::filesystem::exists(dir.file("outside.hdr")));
}

TEST(DeleteFiles, WhatALinkPointsToSurvives) {
  TempDir dir;
  Write_file(dir.file("private.key"), "secret");
  Write_file(dir.file("work/plain.dat"), "x");
  // The link's own name matches the mask while its target lies outside the directory. Only the
  // target is checked below, not whether the link itself is removed.
  std::filesystem::create_symlink(dir.file("private.key"), dir.file("work/messages.dat"));
  Delete_files(dir.file("work"), "*.*");
  EXPECT_FALSE(std::filesystem::exists(dir.file("work/plain.dat")));
  EXPECT_EQ(Read_file(dir.file("private.key")), "secret");
}

TEST(DeleteFilesDeathTest, DirectoryThatCannotBeEnteredStopsTheProgram) {
  TempDir dir;
  std::string missing = dir.file("nowhere");
  // EXPECT_EXIT runs the block in a child process, so the backend set there does not carry over to
  // later tests. The last argument is matched against the child's stderr: the message has to name
  // the directory, and the exit code has to be 1.
  EXPECT_EXIT(
      {
        HeadlessBackend backend;
        Set_backend(&backend);
        Delete_files(missing, "*.*");
      },
      ::testing::ExitedWithCode(1), "nowhere");
}
