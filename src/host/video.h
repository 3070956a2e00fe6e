// The colour text buffer of the PC, as the program writes it.
//
// Cells are (CP437 character, attribute) pairs, 80 columns by up to 50 rows,
// row-major from the top left: exactly the B800h buffer, where the cell at
// column c, row r (both from 1) sits at byte (r - 1) * 160 + (c - 1) * 2.
// Attributes: foreground bits 0-3, background bits 4-6, blink bit 7.
// The UI draws here; a backend only shows it.
#pragma once

#include <cstdint>

struct Cell {
  uint8_t Char;
  uint8_t Attr;
  bool operator==(const Cell&) const = default;
};

constexpr int VideoColumns = 80;
constexpr int VideoMaxRows = 50;

struct VideoMemory {
  Cell Cells[VideoMaxRows][VideoColumns];  // [row - 1][column - 1]
  int Rows;                                // rows the display shows: 25, 30 or 50
  int CursorColumn;                        // 1-based
  int CursorRow;                           // 1-based
  bool CursorVisible;

  Cell& at(int column, int row) { return Cells[row - 1][column - 1]; }
  const Cell& at(int column, int row) const { return Cells[row - 1][column - 1]; }
};

extern VideoMemory Video;

// Blank light grey on black, 25 rows, cursor hidden at the top left.
void Reset_video();
