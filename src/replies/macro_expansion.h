// The @-code language of command lines, reply header lines, signatures and
// taglines ("@VER@", "@FROM@", "@DATE@", the user's own macros).
//
// A token runs from one "@" to the next; its replacement comes from the
// packet, the message on screen, the reply store, the clock, the tagline
// file or the user's custom macros. Replacements are not scanned again,
// so a stranger's subject or name never expands.
#pragma once

#include <ctime>
#include <string>

// The text with its @-codes expanded, cut to 255 characters.
std::string Expand_macros(const std::string& text);

// The replacement of one token that begins and ends with "@"; any other
// token, and one that names no code, comes back unchanged.
std::string Expand_code(const std::string& token);

// A tagline's own text expanded: a tagline code in it draws from that file
// in turn, down to a fixed depth where it stays as written, so a file that
// names itself cannot loop.
std::string Expand_tagline(const std::string& line);

// Where @DATE@, @TIME@, @YEAR@ and @DOW@ read the local time; tests fix it.
extern std::time_t (*Macro_clock)();
