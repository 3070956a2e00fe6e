// Message texts in charsets other than CP437, as today's packets tag them
// (UTF-8, Latin-1, Latin-9, CP850, CP866, KOI8-R): their characters, their
// nearest CP437 letters, and CP437 text written out as UTF-8 again for a
// reply to such a message.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// The first character of bytes when it is well-formed: the bytes it takes
// (c set), or 0.
std::size_t Valid_char(std::string_view bytes, char32_t& c);

// Well-formed UTF-8: shortest forms, no surrogates, at most U+10FFFF.
bool Is_valid_utf8(std::string_view bytes);

// The CP437 byte for a character: its own where CP437 has it, else its
// nearest CP437 letter or sign (e with a caron becomes e), else "?".
char Nearest_cp437(char32_t c);

// The characters of bytes 80h-FFh in the 8-bit charsets; their lower
// halves are ASCII. ISO 8859-1 is the first 256 code points.
extern const char32_t Latin9High[128];  // ISO 8859-15
extern const char32_t Cp850High[128];
extern const char32_t Cp866High[128];
extern const char32_t Koi8rHigh[128];

// UTF-8 text as CP437 through Nearest_cp437; call it on valid UTF-8.
std::string Utf8_text_to_cp437(std::string_view utf8);
// ISO 8859-1 text as CP437 through Nearest_cp437.
std::string Latin1_text_to_cp437(std::string_view latin1);

// CP437 text as UTF-8 for a reply to a UTF-8 message: bytes below 80h as
// they are (line ends, tabs, the ESC of colour codes), the others as the
// letters they show. No CP437 letter lies at U+3000 or above, so no byte of
// the result is E3h, the QWK line end.
std::string Cp437_text_to_utf8(std::string_view cp437);
