// The message list: one line per message from the summary window, all
// messages or those of one conference, in style 1 or 2.
#pragma once

#include <cstdint>

// Opens on message start with its text from column column + 1 and its window
// from row top; mode 1 keeps the highlight inside start's conference.
// Returns the chosen message, -1 for none.
int32_t Message_list(int32_t start, int column, int top, int mode);
