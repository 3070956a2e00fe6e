// Code page 437, the PC's character set, and Unicode.
//
// The program's texts are CP437 bytes; the screen holds the code points of
// their glyphs, and the terminal and test files speak UTF-8.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

extern const char32_t Cp437Glyphs[256];

// The CP437 byte for a character, -1 when the code page lacks it.
int Unicode_to_cp437(char32_t c);

// The CP437 byte whose glyph is c, the control range's glyphs too; "?"
// when no byte draws it. A blank is ' '.
char Cp437_byte(char32_t c);

std::string Cp437_to_utf8(std::string_view text);
// One code point as UTF-8, appended to out; a value beyond the code points
// (WideTail) adds nothing.
void Append_utf8(std::string& out, char32_t c);
// Characters outside CP437 are dropped.
std::string Utf8_to_cp437(std::string_view text);

// Decodes the first UTF-8 character of bytes into c. Returns the bytes used,
// 0 when the character is not complete yet; a malformed byte gives U+FFFD.
std::size_t Decode_utf8(std::string_view bytes, char32_t& c);
