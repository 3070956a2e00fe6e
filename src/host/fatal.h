// Run-time I/O errors: the few environment failures that stop the program.
#pragma once

#include <string>

// Restores the terminal, prints one line naming the operation and the path
// on standard error, and exits with status 1.
[[noreturn]] void Run_time_error(const std::string& operation, const std::string& path);
// The same with a line of its own: "zantrel: " + line.
[[noreturn]] void Fatal_error(const std::string& line);
