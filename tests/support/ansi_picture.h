// A BBS advertisement as BBSes draw them in ANSI: CP437 boxes and blocks,
// bright and background colours, and the cursor moved up, down, forward,
// back and to positions, rows erased, the cursor saved and restored, a tab,
// rows that fill all 80 columns, and more rows than the reader's window holds.
#pragma once

#include <string>

// The picture's bytes, lines ending in "\n".
std::string Bbs_advertisement();
// The text of its last row, shown only once the reader pages down.
const char* Last_advertisement_line();
