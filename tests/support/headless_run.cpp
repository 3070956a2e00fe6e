/*
 * Runs the program's main function inside the test process, with a scripted backend and manual
 * ticks in place, and turns screens into text. start installs both and the destructor takes them
 * out again, so runs should not overlap.
 */
#include "support/headless_run.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdio>

#include "frame/program.h"
#include "host/cp437.h"
#include "host/dos_files.h"

HeadlessRun::HeadlessRun(const std::string& home) : home_(home) {}

HeadlessRun::~HeadlessRun() {
  Set_backend(nullptr);
  Set_ticks(nullptr);
}

int HeadlessRun::start() {
  // The current directory belongs to the whole process, so it is put back after the run.
  std::string before = Current_directory();
  Set_backend(&backend_);
  Set_ticks(&ticks_);
  EXPECT_EQ(::chdir(home_.c_str()), 0);
  try {
    exit_code_ = Zantrel_main();
  } catch (const HeadlessInputEnded&) {
    exit_code_ = -1;
  }
  ticks_.detach();
  EXPECT_EQ(::chdir(before.c_str()), 0);
  return exit_code_;
}

const VideoMemory& HeadlessRun::snapshot(const std::string& name) const {
  const Snapshot* s = backend_.snapshot(name);
  EXPECT_NE(s, nullptr) << "no snapshot named " << name;
  // A missing name fails the test, yet a reference must be returned, so the current screen stands
  // in.
  return s ? s->Screen : backend_.shown();
}

std::string Screen_row(const VideoMemory& screen, int row) {
  // Falls to 0 on a blank row, which then gives an empty string.
  int end = VideoColumns;
  while (end > 0 && screen.at(end, row).Char == ' ') --end;
  std::string text;
  for (int column = 1; column <= end; ++column)
    if (screen.at(column, row).Char != WideTail) Append_utf8(text, screen.at(column, row).Char);
  return text;
}

std::string Screen_text(const VideoMemory& screen) {
  std::string text;
  for (int row = 1; row <= screen.Rows; ++row) text += Screen_row(screen, row) + "\n";
  return text;
}

std::string Screen_attributes(const VideoMemory& screen) {
  std::string text;
  // Two digits and the terminating zero.
  char hex[3];
  for (int row = 1; row <= screen.Rows; ++row) {
    for (int column = 1; column <= VideoColumns; ++column) {
      std::snprintf(hex, sizeof hex, "%02x", screen.at(column, row).Attr);
      text += hex;
    }
    text += "\n";
  }
  return text;
}
