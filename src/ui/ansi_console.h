// A console that understands the escape sequences of ANSI.SYS, the PC's
// ANSI console driver, as BBS screens use them: colours (SGR), cursor
// movement and positioning, erasing, saving and restoring the cursor.
//
// It draws into a band of the virtual screen, rows Top..Bottom across all
// 80 columns, and nowhere else: a position outside the band is brought back
// to its edge, text that runs past the band's last cell is dropped, and
// the band never scrolls. Sequences it does not know (terminal titles,
// modes, device reports) are read whole and change nothing. Bytes only ever
// become cells, so nothing from a file reaches the terminal as it is.
//
// It can draw into a canvas instead: rows of 80 cells, as many as the
// drawing reaches up to a limit, for a picture that scrolls like text.
// There it draws as a terminal emulator does, for pictures made on one:
// after the 80th cell of a row the cursor waits on it, so the line end that
// follows starts the next row rather than leaving a blank one, a tab moves
// to the next stop over the cells it passes, and restoring the cursor also
// brings back the colours saved with it.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

#include "host/video.h"

// The colour state SGR sequences change; attr() is the PC attribute byte.
struct AnsiColours {
  uint8_t Foreground = 7;  // ANSI colour number 0..7 (30..37)
  uint8_t Background = 0;  // 0..7 (40..47)
  bool Bold = false, Blink = false, Reverse = false, Concealed = false;

  uint8_t attr() const;
  bool operator==(const AnsiColours&) const = default;
};

class AnsiConsole {
 public:
  AnsiConsole(int top, int bottom);
  // Draws into canvas, row r's cells at (r - 1) * 80 .. r * 80 - 1: rows 1..
  // max_rows, the canvas growing to the lowest row drawn on. `plain` are the
  // colours a reset gives and blank rows have.
  AnsiConsole(std::vector<Cell>& canvas, int max_rows, const AnsiColours& plain);

  // Column 1..80, row Top..Bottom; outside values are brought to the edge.
  void go_to(int column, int row);
  int column() const { return column_; }
  int row() const { return row_; }

  AnsiColours colours;

  // Interprets bytes: printable ones (and the PC glyphs of control codes)
  // become cells; CR, LF, BS, TAB and escape sequences act. A sequence cut
  // off at the end of `bytes` is dropped.
  void write(std::string_view bytes);
  // Blanks from the cursor to column 80 of its row, in the current colours.
  void blank_to_end_of_row();

  // Only the colour changes of `bytes`, nothing drawn: what the colours are
  // after a line, for a page that starts below it.
  static void follow_colours(std::string_view bytes, AnsiColours& colours);
  // True when bytes move the cursor or erase: CSI A, B, C, D, H, f, J, K, s
  // or u. Text holding only colours reads the same without the console.
  static bool moves_cursor(std::string_view bytes);

 private:
  void put(uint8_t ch);
  void sequence(char final, const int* params, int count);
  void erase(int from_column, int from_row, int to_column, int to_row);
  Cell& cell(int column, int row);
  // The lowest row erasing reaches: the band's, or the canvas's so far.
  int last_row() const;

  std::vector<Cell>* canvas_ = nullptr;
  AnsiColours plain_;
  int top_, bottom_;
  int column_, row_;
  bool past_end_ = false;      // the last cell was written; further text is dropped
  bool wrap_pending_ = false;  // canvas: the cursor waits on the 80th cell; only more text wraps
  int saved_column_, saved_row_;
  AnsiColours saved_colours_;
};
