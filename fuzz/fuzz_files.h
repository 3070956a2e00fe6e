// What the fuzz targets share: one scratch directory per process, inputs
// that hold several named files, and a home laid out as the program's.
//
// A files input is a list of parts separated by Separator; each part is a
// file name, a newline, and the file's bytes. Names keep letters, digits,
// "." "_" and "-" (anything else becomes "_"), at most 12 characters, so
// 4001.NDX, 000.ndx beside 000.NDX, and several index files all occur.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "host/backend.h"

constexpr std::string_view Separator = "\xFF\xFE\xFD\xFC";

struct FuzzFile {
  std::string Name;
  std::string_view Bytes;
};

// The scratch directory of this process, made (and entered) at the first
// call and removed at exit.
const std::string& Scratch_dir();

// Splits into at most max_parts parts (the last one takes the rest).
std::vector<std::string_view> Split_parts(std::string_view data, std::size_t max_parts);
// The named files of a files input.
std::vector<FuzzFile> Parse_files(std::string_view data);

// Empties dir (plain files only) and writes the files into it.
void Replace_files(const std::string& dir, const std::vector<FuzzFile>& files);
void Put_file(const std::string& path, std::string_view bytes);

// A backend that shows nothing and answers every key request with the next
// scripted key, then with Esc, the key that leaves any dialog; it counts the
// bell.
class FuzzBackend : public Backend {
 public:
  // Keys to answer with, one code per byte, before the Esc keys.
  void script_keys(std::string_view keys) { keys_ = keys; }
  void console_write(std::string_view) override {}
  KeyPress console_read_key() override { return next_key(); }
  void start_screen(int) override {}
  void stop_screen() override {}
  void present(const VideoMemory&) override {}
  KeyPress read_key() override { return next_key(); }
  bool key_waiting() override { return false; }
  void wait_input(int) override {}
  void suspend() override {}
  void resume() override {}
  void beep() override { ++beeps_; }
  int beeps() const { return beeps_; }

 private:
  KeyPress next_key() {
    if (keys_.empty()) return {27, false, false};
    uint8_t code = static_cast<uint8_t>(keys_.front());
    keys_.remove_prefix(1);
    return {code, false, false};
  }
  std::string_view keys_;
  int beeps_ = 0;
};

// A directory tree built from bytes, so that the fuzzer shapes the entries
// a stranger's archive or download leaves: a tree input is a list of parts
// separated by Separator, each a kind byte, a path, a newline and the
// entry's bytes. The kind byte (taken modulo 7) makes
//   0 a file of the bytes        1 a directory
//   2 a link to the path the bytes name, inside the tree
//   3 a link to Outside_file()   4 a link to Outside_dir()
//   5 a fifo                     6 a hard link to the entry the bytes name
// Paths are up to three names joined by "/", each of any bytes but NUL (up
// to 64, "." and ".." becoming "_"); missing parents become directories, and
// no entry is made through a link. An entry that cannot be made is left out.
enum class TreeKind { File, Directory, InsideLink, OutsideFileLink, OutsideDirLink, Fifo, HardLink };
struct TreeEntry {
  TreeKind Kind;
  std::string Path;  // relative to the tree
  std::string_view Bytes;
};
std::vector<TreeEntry> Parse_tree(std::string_view data);
// Empties dir (taking links as themselves) and makes the entries in it.
// Returns the entries that were made.
std::vector<TreeEntry> Build_tree(const std::string& dir, const std::vector<TreeEntry>& entries);
// Removes everything inside dir, links taken as themselves.
void Empty_tree(const std::string& dir);
// A file and a directory outside every tree, which no target may change or
// copy: the file and the directory's one file hold OutsideBytes.
const std::string& Outside_file();
const std::string& Outside_dir();
constexpr std::string_view OutsideBytes = "outside the program's directories";
// Whether the outside file and directory are as they were made.
bool Outside_intact();

// The default settings with every working directory inside the scratch
// directory (created), the fuzz backend set, and the current directory the
// scratch directory.
void Enter_fuzz_home();
FuzzBackend& Fuzz_backend();

std::string_view As_text(const uint8_t* data, std::size_t size);
