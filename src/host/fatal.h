// Run-time I/O errors: the few environment failures that stop the program.
#pragma once

#include <string>
#include <string_view>

// Restores the terminal, prints one line naming the operation and the path
// on standard error, and exits with status 1.
[[noreturn]] void Run_time_error(const std::string& operation, const std::string& path);
// The same with a line of its own: "zantrel: " + line.
[[noreturn]] void Fatal_error(const std::string& line);

// Text from outside (a path from the settings, an argument, TERM) as a line
// on the terminal may carry it: UTF-8 characters as they are, every control
// character and every byte that is not UTF-8 as \xNN, so no byte of it can
// move the cursor, retitle the window or end the line.
std::string Printable_text(std::string_view bytes);
