// How many terminal columns a character takes: two for the East Asian wide
// and fullwidth characters (CJK ideographs, kana, Hangul syllables,
// fullwidth forms), one for every other. A fixed table, so that the screen
// counts columns as a UTF-8 terminal does whatever the locale says.
#pragma once

int Char_columns(char32_t c);
