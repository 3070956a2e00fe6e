// The @-code language of command lines, reply header lines, signatures and
// taglines ("@VER@", "@FROM@", "@DATE@", the user's own macros).
#pragma once

#include <string>

// The text with its @-codes expanded.
std::string Expand_macros(const std::string& text);
