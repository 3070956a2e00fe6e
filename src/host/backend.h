// The one interface between the program and whatever shows its screen.
//
// The program draws into Video and asks for keys; a backend presents Video
// and delivers keys. Two exist: the terminal (ncursesw) and the headless one
// that tests script. Before the full-screen interface starts and after it
// ends, the program writes plain console lines instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

#include "host/video.h"

// One key press in the codes of the PC keyboard: the character, or 128 + the
// scan code (mod 256) for an extended key. Alt and Ctrl say what was held.
struct KeyPress {
  uint8_t Code;
  bool Alt;
  bool Ctrl;
};

class Backend {
 public:
  virtual ~Backend() = default;

  // Plain console: CP437 text, "\n" ends a line.
  virtual void console_write(std::string_view text) = 0;
  // A key read on the plain console (no screen shown).
  virtual KeyPress console_read_key() = 0;

  // Full screen. start_screen may be called again to change the row count.
  virtual void start_screen(int rows) = 0;
  virtual void stop_screen() = 0;

  // Show Video as it is now (only what changed), with its cursor.
  virtual void present(const VideoMemory& video) = 0;

  // Keys. read_key blocks; key_waiting never blocks; wait_input returns when
  // a key may be there or after about ms milliseconds, ms -1 for no time
  // limit (the idle of a key loop).
  virtual KeyPress read_key() = 0;
  virtual bool key_waiting() = 0;
  virtual void wait_input(int ms) = 0;

  // Around an interactive child (editor, shell): give the terminal away and
  // take it back, redrawing everything.
  virtual void suspend() = 0;
  virtual void resume() = 0;
  // In the child itself, between fork and exec: its standard files become
  // the terminal where the program's own are not one.
  virtual void give_child_terminal() {}

  virtual void beep() = 0;

  // The rows the terminal window has now: the screen mode "window" takes
  // them all.
  virtual int window_rows() { return 25; }
};

// The backend in use; set once by main() or by a test harness.
Backend& Current_backend();
void Set_backend(Backend* backend);
bool Backend_is_set();
