// The key handler every scrolling list shares.
//
// A list's position is three numbers its owner keeps: cursor, the index
// (from 0) of the highlighted entry; row, the highlighted entry's line among
// the visible lines (0 = first); top, the index of the entry on the first
// visible line. With at least one entry List_key keeps 0 <= cursor < count,
// 0 <= row < rows, top = cursor - row, and top <= count - rows when the list
// is longer than its window. Owners start with all three at 0. The numbers
// are as wide as the longest list an owner can be handed (a directory may
// hold millions of names), so no position ever wraps.
#pragma once

#include <cstdint>

// Moves the position for a movement key. Returns 1 when the highlight
// moved; 0 when Down, Up or PgUp could not move it (no redraw needed);
// 2 for any other key, and for PgDn, Home or End that could not move it.
int List_key(int& cursor, int& row, int& top, int count, int rows, uint8_t key);

// For a view without a highlight, whose first shown line is `first` of
// `count` lines, `page` lines at a time: Down and Up move one line, PgDn and
// PgUp a page, Home and End to either end, never past the last full page.
// Returns whether the key was one of these.
bool View_key(int& first, int count, int page, uint8_t key);
