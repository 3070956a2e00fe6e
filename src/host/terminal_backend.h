// The terminal backend: shows Video on the terminal, and turns what the
// terminal sends into PC key codes.
//
// Until the first start_screen the terminal stays a plain console. The full
// screen uses the alternate screen, so leaving it gives the user's terminal
// back as it was. Where standard input or output is not a terminal (the
// output piped into a log), keys and screen go through /dev/tty, and so do
// the children's. Ctrl-Z stops the program as the shell's job control
// expects, and the screen comes back whole when the shell continues it.
#pragma once

#include <memory>
#include <string>

#include "host/backend.h"

class TerminalBackend : public Backend {
 public:
  TerminalBackend();
  ~TerminalBackend() override;

  // Why this terminal cannot show the full screen (one line for standard
  // error), or empty when it can.
  std::string check_terminal();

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
  void give_child_terminal() override;
  void beep() override;
  int window_rows() override;

 private:
  struct State;
  std::unique_ptr<State> state_;
};
