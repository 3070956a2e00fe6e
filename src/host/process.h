// Child processes through the command interpreter.
//
// The interpreter is $COMSPEC when set and not empty, else /bin/sh, called
// with "-c" and one command text. The user's own command texts (archivers,
// editor, "exec") are shell text and run as written; every name the program
// appends to them goes through Shell_quote. The program waits for each child.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

// The name as one shell word: single-quoted, with ' written as '\''.
std::string Shell_quote(const std::string& name);

// What DOS wrote as " >nul": standard output and error to /dev/null.
extern const char* const NulRedirect;

std::string Command_interpreter();

enum class ChildMode {
  Interactive,  // gets the terminal: the screen is given away and redrawn after
  Quiet,        // archivers: no terminal, input from /dev/null
};

// Runs `interpreter -c command` and waits. Returns the exit status, or -1 when
// the child could not be started.
int Run_command(const std::string& command, ChildMode mode);

// Runs `interpreter -c command` quietly, as Run_command does, and asks
// room_left() how many more bytes the child may write: at once, again the
// sooner the less room there is (every 5 to 100 ms), and once after it
// ended. When the room is below zero, the child and whatever it started are
// killed at once and the result is -2. No file the child writes grows past
// max_file bytes plus one.
constexpr int StoppedByBound = -2;
int Run_bounded(const std::string& command, int64_t max_file, const std::function<int64_t()>& room_left);

// The interactive shell: $COMSPEC, else $SHELL, else /bin/sh.
std::string Interactive_shell();
// Runs the interactive shell. The banner is printed on the terminal before
// the shell starts.
int Run_shell(const std::string& banner = "");
