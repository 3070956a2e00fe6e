// The colour text buffer of the PC, as the program writes it.
//
// Cells are (character, attribute) pairs, 80 columns by up to 160 rows,
// row-major from the top left, laid out as the B800h buffer is. The
// character is a Unicode code point: CP437 text is written as the code points
// of its glyphs (Cp437Glyphs), so a byte 0xB3 is stored as U+2502.
// Attributes: foreground bits 0-3, background bits 4-6, blink bit 7.
// A character two columns wide fills its cell and the next, which holds
// WideTail: the terminal shows nothing of its own there.
// The UI draws here; a backend only shows it.
#pragma once

#include <cstdint>

#include "host/cp437.h"

struct Cell {
  char32_t Char;
  uint8_t Attr;
  bool operator==(const Cell&) const = default;
};

// Beyond every code point: the right half of the wide character to its left.
constexpr char32_t WideTail = 0x110000;

// The cell that shows a CP437 byte as its glyph.
inline Cell Cp437_cell(uint8_t byte, uint8_t attr) { return Cell{Cp437Glyphs[byte], attr}; }

constexpr int VideoColumns = 80;
constexpr int VideoMaxRows = 160;  // the tallest window the "window" mode fills

struct VideoMemory {
  Cell Cells[VideoMaxRows][VideoColumns];  // [row - 1][column - 1]
  int Rows;                                // rows the display shows: 25, 30, 50 or the window's
  int CursorColumn;                        // 1-based
  int CursorRow;                           // 1-based
  bool CursorVisible;

  Cell& at(int column, int row) { return Cells[row - 1][column - 1]; }
  const Cell& at(int column, int row) const { return Cells[row - 1][column - 1]; }
};

extern VideoMemory Video;

// Blank light grey on black, 25 rows, cursor hidden at the top left.
void Reset_video();
