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

// A backend that shows nothing and answers every key request with Esc, the
// key that leaves any dialog; it counts the bell.
class FuzzBackend : public Backend {
 public:
  void console_write(std::string_view) override {}
  KeyPress console_read_key() override { return Esc(); }
  void start_screen(int) override {}
  void stop_screen() override {}
  void present(const VideoMemory&) override {}
  KeyPress read_key() override { return Esc(); }
  bool key_waiting() override { return false; }
  void wait_input(int) override {}
  void suspend() override {}
  void resume() override {}
  void beep() override { ++beeps_; }
  int beeps() const { return beeps_; }

 private:
  static KeyPress Esc() { return {27, false, false}; }
  int beeps_ = 0;
};

// The default settings with every working directory inside the scratch
// directory (created), the fuzz backend set, and the current directory the
// scratch directory.
void Enter_fuzz_home();
FuzzBackend& Fuzz_backend();

std::string_view As_text(const uint8_t* data, std::size_t size);
