// Runs the whole program in-process on the headless backend.
//
//   TempDir home;
//   HeadlessRun run(home.path());
//   run.keys().type("q");          // script the user
//   run.keys().snap("after q");
//   run.start();                    // start-up, main loop, shutdown
//   EXPECT_EQ(Screen_row(run.snapshot("after q"), 1), "...");
//
// The program runs in `home` as its current directory, with a manual tick
// source the script advances. The run ends when the program quits or asks
// for a key after the script's last step.
#pragma once

#include <string>

#include "host/headless_backend.h"
#include "host/ticks.h"

class HeadlessRun {
 public:
  explicit HeadlessRun(const std::string& home);
  ~HeadlessRun();

  HeadlessBackend& keys() { return backend_; }
  ManualTicks& ticks() { return ticks_; }

  // Returns the exit code, or -1 when the script ran out first.
  int start();
  bool quit_by_itself() const { return exit_code_ >= 0; }

  const VideoMemory& screen() const { return backend_.shown(); }
  const VideoMemory& snapshot(const std::string& name) const;
  const std::string& console() const { return backend_.console_text(); }

 private:
  std::string home_;
  ManualTicks ticks_;
  HeadlessBackend backend_{&ticks_};
  int exit_code_ = -1;
};

// One row (1-based) of a screen as UTF-8, trailing blanks removed.
std::string Screen_row(const VideoMemory& screen, int row);
// All rows, one per line.
std::string Screen_text(const VideoMemory& screen);
// The attributes of all rows, two hex digits per cell, one row per line.
std::string Screen_attributes(const VideoMemory& screen);
