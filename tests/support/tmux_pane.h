// A real terminal for tests: a private tmux server with one pane running a
// shell command, read back with capture-pane. The server and its socket
// directory go away with the object.
#pragma once

#include <string>
#include <vector>

#include "support/temp_dir.h"

// Runs argv and returns its standard output (standard error goes along).
std::string Output_of(const std::vector<std::string>& argv);

// The packet manager of a home without packets, line by line.
extern const std::vector<std::string> NoMailScreen;

// The lines of a capture, trailing blanks removed.
std::vector<std::string> Lines(const std::string& text);

class TmuxPane {
 public:
  TmuxPane(const std::string& directory, const std::string& script, int columns = 80, int rows = 25);
  ~TmuxPane();
  TmuxPane(const TmuxPane&) = delete;
  TmuxPane& operator=(const TmuxPane&) = delete;

  // The pane as it shows now; with history, also what scrolled off the top.
  std::string capture(bool history = false) const;
  // The pane with its colours and attributes as escape sequences.
  std::string capture_with_colours() const;
  // The title the program in the pane has given its terminal.
  std::string title() const;
  void send_keys(const std::vector<std::string>& keys) const;
  // Makes the window this size, as a user dragging its corner would.
  void resize(int columns, int rows) const;
  // The process id of the program the pane's shell started (its first child).
  std::string child_pid() const;
  // Waits for the program (not for a time): polls until the pane holds one
  // of the texts; returns its index, or -1 after a generous deadline.
  int wait_for(const std::vector<std::string>& texts) const;
  // Waits until the pane no longer holds text; false after the deadline.
  bool wait_until_gone(const std::string& text) const;
  // From an empty packet list: takes the packet waiting in the download
  // directory and opens it; true once the reader shows `subject`.
  bool import_and_open(const std::string& subject) const;
  // From the packet list: opens the highlighted packet; true once the
  // reader shows `subject`.
  bool open_packet(const std::string& subject) const;
  // XDG_DATA_HOME of the pane's programs: a private directory.
  std::string data_home() const { return socket_dir_.file("xdg"); }
  // Waits the same way for a file the program writes; false after the deadline.
  static bool wait_for_file(const std::string& path);

 private:
  TempDir socket_dir_;
  std::string socket_;
};
