// Code page 437, the PC's character set, and Unicode.
//
// Inside the program all text is CP437 bytes; only the terminal and test
// files speak UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern const char32_t Cp437Glyphs[256];

// The CP437 byte for a character, -1 when the code page lacks it.
int Unicode_to_cp437(char32_t c);

std::string Cp437_to_utf8(std::string_view text);
// Characters outside CP437 are dropped.
std::string Utf8_to_cp437(std::string_view text);

// Decodes the first UTF-8 character of bytes into c. Returns the bytes used,
// 0 when the character is not complete yet; a malformed byte gives U+FFFD.
std::size_t Decode_utf8(std::string_view bytes, char32_t& c);

// Files people read or write with other programs (saved messages, viewed
// text files). Control bytes and ASCII pass unchanged either way.
//
// True when the user's locale (LC_ALL, else LC_CTYPE, else LANG) is UTF-8.
bool User_locale_is_utf8();
// Text for the user: UTF-8 when the locale is UTF-8, else the CP437 bytes.
std::string Cp437_for_user(std::string_view text);
// Text from the user: a valid UTF-8 text becomes CP437 (a character the
// code page lacks becomes "?"); any other text is taken as CP437 already.
std::string Cp437_from_user(std::string_view text);
