// The headless backend: keys come from a script, the screen is kept for tests.
//
// A script is a list of steps. Keys are typed one at a time: a key becomes
// visible to Key_pressed only after the program has looked once and found
// nothing, as when a user waits for the screen before typing. Keys marked
// "ahead" are typed before the program looks (type-ahead). Snapshots, tick
// steps and calls run when the program next waits for a key, that is, when
// the screen is complete: all of them before a blocking read, one per idle
// moment of a polling key loop. When the program asks for a key after the last
// step, the backend throws HeadlessInputEnded, which ends the run.
#pragma once

#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "host/backend.h"
#include "host/ticks.h"
#include "host/video.h"

struct HeadlessInputEnded {};

struct Snapshot {
  std::string Name;
  VideoMemory Screen;
  bool FullScreen;  // false while the program writes plain console lines
};

class HeadlessBackend : public Backend {
 public:
  explicit HeadlessBackend(ManualTicks* ticks = nullptr) : ticks_(ticks) {}

  // Script building. Key notation: plain characters (UTF-8, turned into
  // CP437), and names in angle brackets: <Enter> <Esc> <Tab> <BS> <S-Tab>
  // <Up> <Down> <Left> <Right> <Home> <End> <PgUp> <PgDn> <Ins> <Del>
  // <F1>..<F12>, <A-x> for Alt with a letter or digit, <C-x> for Ctrl with a
  // letter, <lt> for "<". Returns false on a name it does not know.
  bool type(const std::string& notation, bool ahead = false);
  void key(KeyPress press, bool ahead = false);
  void snap(const std::string& name);
  void ticks(long count);
  void call(std::function<void()> action);
  // Sees every screen the program presents, also those between key waits.
  void on_present(std::function<void(const VideoMemory&)> watcher) { watcher_ = std::move(watcher); }

  // What the run left.
  const std::vector<Snapshot>& snapshots() const { return snapshots_; }
  const Snapshot* snapshot(const std::string& name) const;
  const std::string& console_text() const { return console_; }
  const VideoMemory& shown() const { return shown_; }
  bool full_screen() const { return full_screen_; }
  int suspends() const { return suspends_; }
  int beeps() const { return beeps_; }
  bool script_done() const { return steps_.empty(); }
  // The time limit of every idle wait the program asked for, in order.
  const std::vector<int>& waits() const { return waits_; }

  // Backend
  void console_write(std::string_view text) override;
  KeyPress console_read_key() override;
  void start_screen(int rows) override;
  void stop_screen() override;
  void present(const VideoMemory& video) override;
  KeyPress read_key() override;
  bool key_waiting() override;
  void wait_input(int ms) override;
  void suspend() override;
  void resume() override;
  void beep() override;
  int window_rows() override { return window_rows_; }
  // The rows of the window the program runs in: 25 until a test sets them.
  void set_window_rows(int rows) { window_rows_ = rows; }

 private:
  struct Step {
    enum class Kind { Key, Snap, Ticks, Call } Kind = Kind::Key;
    KeyPress Press{};
    bool Ahead = false;
    bool Arrived = false;
    long Count = 0;
    std::string Name;
    std::function<void()> Action;
  };

  // Runs the snapshot, tick and call steps at the head of the script.
  void run_waiting_steps();
  void run_one_step();

  std::deque<Step> steps_;
  std::vector<Snapshot> snapshots_;
  std::string console_;
  VideoMemory shown_{};
  bool full_screen_ = false;
  int suspends_ = 0;
  int beeps_ = 0;
  int window_rows_ = 25;
  std::vector<int> waits_;
  ManualTicks* ticks_;
  std::function<void(const VideoMemory&)> watcher_;
};

// Parses key notation into presses; false on an unknown name.
bool Parse_key_notation(const std::string& notation, std::vector<KeyPress>& presses);
