/*
 * Turns a byte stream with ANSI escape sequences into coloured screen cells. write() runs the
 * bytes through Parse, which hands shown bytes to put(), line controls to its control callback and
 * CSI sequences to sequence(); follow_colours() and moves_cursor() use the same parser with
 * callbacks that draw nothing. Drawing goes through cell(), which picks the screen or the canvas
 * by whether canvas_ is null. put() and go_to() share the cursor and two end flags, and go_to()
 * clears both, so text shows again after a move.
 */
#include "ui/ansi_console.h"

#include <algorithm>

#include "host/video.h"

namespace {

constexpr uint8_t Esc = 0x1B;
constexpr int MaxParams = 16;
constexpr int MaxParamValue = 9999;
// ANSI colour numbers in PC colour numbers: red is 1 in ANSI, 4 on the PC.
constexpr uint8_t PcColour[8] = {0, 4, 2, 6, 1, 5, 3, 7};

// A missing parameter and a zero both give the fallback, so ESC[C and ESC[0C each move one column.
int Param(const int* params, int count, int k, int fallback) {
  return k < count && params[k] > 0 ? params[k] : fallback;
}

// Codes apply from left to right, so a 0 undoes only what stands before it: 1;0;31 ends as plain
// colours with a red foreground, not bold.
void Apply_sgr(AnsiColours& c, const AnsiColours& plain, const int* params, int count) {
  if (count == 0) {
    c = plain;
    return;
  }
  for (int k = 0; k < count; ++k) {
    int p = params[k];
    if (p == 0) c = plain;
    else if (p == 1) c.Bold = true;
    else if (p == 5 || p == 6) c.Blink = true;
    else if (p == 7) c.Reverse = true;
    else if (p == 8) c.Concealed = true;
    else if (p == 22) c.Bold = false;
    else if (p == 25) c.Blink = false;
    else if (p == 27) c.Reverse = false;
    else if (p == 28) c.Concealed = false;
    else if (p >= 30 && p <= 37) c.Foreground = static_cast<uint8_t>(p - 30);
    else if (p == 39) c.Foreground = plain.Foreground;
    else if (p >= 40 && p <= 47) c.Background = static_cast<uint8_t>(p - 40);
    else if (p == 49) c.Background = plain.Background;
    else if (p >= 90 && p <= 97) {
      // Bright colours are the base colour plus bold: 91 stores 1 and Bold, which attr() turns
      // into 4 | 8 = 12.
      c.Foreground = static_cast<uint8_t>(p - 90);
      c.Bold = true;
    } else if (p >= 100 && p <= 107) c.Background = static_cast<uint8_t>(p - 100);
  }
}

// Walks the bytes, calling text(ch) for each byte to show, control(ch) for
// CR, LF, BS and TAB, and seq(final, params, count) for each CSI sequence.
template <typename Text, typename Control, typename Seq>
void Parse(std::string_view bytes, Text text, Control control, Seq seq) {
  std::size_t i = 0;
  const std::size_t n = bytes.size();
  while (i < n) {
    uint8_t ch = static_cast<uint8_t>(bytes[i++]);
    if (ch == '\r' || ch == '\n' || ch == '\b' || ch == '\t') {
      control(ch);
      continue;
    }
    if (ch == 7) continue;  // the bell stays silent in a viewer
    if (ch != Esc) {
      text(ch);
      continue;
    }
    if (i >= n) return;
    uint8_t kind = static_cast<uint8_t>(bytes[i++]);
    if (kind == '[') {
      // Parameter bytes, then intermediates, then the final byte.
      std::size_t first = i;
      while (i < n && static_cast<uint8_t>(bytes[i]) >= 0x30 && static_cast<uint8_t>(bytes[i]) <= 0x3F) ++i;
      std::string_view text = bytes.substr(first, i - first);
      while (i < n && static_cast<uint8_t>(bytes[i]) >= 0x20 && static_cast<uint8_t>(bytes[i]) <= 0x2F) ++i;
      if (i >= n) return;
      uint8_t final = static_cast<uint8_t>(bytes[i++]);
      int params[MaxParams] = {};
      // Empty text keeps the count at 0, while each ";" opens a parameter that starts as 0: "5;"
      // gives 5 and 0.
      int count = text.empty() ? 0 : 1;
      for (char b : text) {
        if (b == ';') {
          // Stopping at MaxParams keeps params[count - 1] inside the array.
          if (count < MaxParams) ++count;
        } else if (b >= '0' && b <= '9') {
          int& value = params[count - 1];
          // Capping after each digit means the product never exceeds 99,999, so a long run of
          // digits cannot overflow the int.
          value = std::min(value * 10 + (b - '0'), MaxParamValue);
        }
      }
      if (final >= 0x40 && final <= 0x7E) seq(static_cast<char>(final), params, count);
    } else if (kind == ']' || kind == 'P' || kind == '_' || kind == '^' || kind == 'X') {
      // A string for the terminal (a title, a query): up to BEL or ESC \.
      while (i < n) {
        uint8_t b = static_cast<uint8_t>(bytes[i++]);
        if (b == 7) break;
        if (b == Esc) {
          if (i < n && bytes[i] == '\\') ++i;
          break;
        }
      }
    }
    // Any other ESC x is a two-byte sequence that changes nothing here.
  }
}

}  // namespace

// Background goes in bits 4 to 6, blink in bit 7. Bold red on blue is foreground 1 and background
// 4, which map to 4 and 1 and give 0x1C.
uint8_t AnsiColours::attr() const {
  uint8_t fg = PcColour[Foreground & 7];
  uint8_t bg = PcColour[Background & 7];
  // The swap comes before bold is added, so bold brightens the colour that ends up in front: 7 on
  // 0, reversed and bold, is 0x78.
  if (Reverse) std::swap(fg, bg);
  const uint8_t blink = Blink ? 0x80 : 0;
  // Bold is left out here, since it would make the text differ from its background.
  if (Concealed) return static_cast<uint8_t>(bg | (bg << 4) | blink);
  return static_cast<uint8_t>(fg | (Bold ? 8 : 0) | (bg << 4) | blink);
}

// top must not be greater than Video.Rows, because std::clamp needs a lower bound no higher than
// its upper one.
AnsiConsole::AnsiConsole(int top, int bottom)
    : top_(std::max(top, 1)), bottom_(std::clamp(bottom, std::max(top, 1), Video.Rows)) {
  column_ = saved_column_ = 1;
  row_ = saved_row_ = top_;
}

// Only a pointer to canvas is kept, so the vector must outlive the console's drawing.
AnsiConsole::AnsiConsole(std::vector<Cell>& canvas, int max_rows, const AnsiColours& plain)
    : colours(plain), canvas_(&canvas), plain_(plain), top_(1), bottom_(std::max(max_rows, 1)),
      saved_colours_(plain) {
  column_ = saved_column_ = 1;
  row_ = saved_row_ = top_;
}

// The canvas grows by whole rows, filled in the plain colours and not the current ones. Growing
// can move the cells, so a returned reference is good only until the next call. Column 5 of row 3
// needs 240 cells and is index 164.
Cell& AnsiConsole::cell(int column, int row) {
  if (!canvas_) return Video.at(column, row);
  const std::size_t needed = static_cast<std::size_t>(row) * VideoColumns;
  if (canvas_->size() < needed) canvas_->resize(needed, Cell{' ', plain_.attr()});
  return (*canvas_)[static_cast<std::size_t>(row - 1) * VideoColumns + static_cast<std::size_t>(column - 1)];
}

int AnsiConsole::last_row() const {
  if (!canvas_) return bottom_;
  // The cursor may stand below the rows drawn so far; counting its row lets an erase from the
  // cursor cover that row.
  return std::max(static_cast<int>(canvas_->size() / VideoColumns), row_);
}

void AnsiConsole::go_to(int column, int row) {
  column_ = std::clamp(column, 1, VideoColumns);
  row_ = std::clamp(row, top_, bottom_);
  past_end_ = false;
  wrap_pending_ = false;
}

void AnsiConsole::put(uint8_t ch) {
  if (past_end_) return;
  // A canvas wrap put off at column 80 happens here, once another byte has to be shown. On the
  // bottom row there is no next row, so this byte and the text after it are dropped until go_to()
  // is called.
  if (wrap_pending_) {
    wrap_pending_ = false;
    if (row_ == bottom_) {
      past_end_ = true;
      return;
    }
    column_ = 1;
    ++row_;
  }
  cell(column_, row_) = Cp437_cell(ch, colours.attr());
  if (column_ < VideoColumns) {
    ++column_;
  } else if (canvas_) {
    wrap_pending_ = true;  // a line end or a move after the 80th cell starts from its row
  } else if (row_ < bottom_) {
    column_ = 1;
    ++row_;
  } else {
    past_end_ = true;  // the band does not scroll
  }
}

// The range runs as text does, both ends included: from (70, 2) to (10, 4) blanks the end of row
// 2, all of row 3 and the first ten cells of row 4.
void AnsiConsole::erase(int from_column, int from_row, int to_column, int to_row) {
  const Cell blank{' ', colours.attr()};
  for (int r = from_row; r <= to_row; ++r) {
    int first = r == from_row ? from_column : 1;
    int last = r == to_row ? to_column : VideoColumns;
    for (int c = first; c <= last; ++c) cell(c, r) = blank;
  }
}

void AnsiConsole::blank_to_end_of_row() {
  // After the last cell is written the cursor still stands on it, so erasing then would blank that
  // character.
  if (!past_end_) erase(column_, row_, VideoColumns, row_);
}

void AnsiConsole::sequence(char final, const int* params, int count) {
  const int n = Param(params, count, 0, 1);
  switch (final) {
    case 'A': go_to(column_, row_ - n); break;
    case 'B': go_to(column_, row_ + n); break;
    case 'C': go_to(column_ + n, row_); break;
    case 'D': go_to(column_ - n, row_); break;
    case 'H':
    // The row comes first and counts from the band's top: with top_ at 5, ESC[3;10H goes to column
    // 10 of row 7.
    case 'f': go_to(Param(params, count, 1, 1), top_ - 1 + Param(params, count, 0, 1)); break;
    case 'J': {
      // Read directly and not through Param, because 0 is a mode of its own here.
      int mode = count > 0 ? params[0] : 0;
      if (mode == 2) {
        erase(1, top_, VideoColumns, last_row());
        go_to(1, top_);
      } else if (mode == 1) {
        erase(1, top_, column_, row_);
      } else {
        erase(column_, row_, VideoColumns, last_row());
      }
      break;
    }
    case 'K': {
      int mode = count > 0 ? params[0] : 0;
      if (mode == 1) erase(1, row_, column_, row_);
      else if (mode == 2) erase(1, row_, VideoColumns, row_);
      else erase(column_, row_, VideoColumns, row_);
      break;
    }
    case 'm': Apply_sgr(colours, plain_, params, count); break;
    case 's':
      saved_column_ = column_;
      saved_row_ = row_;
      saved_colours_ = colours;
      break;
    // The constructors fill the saved values, so a restore without an earlier save goes to the top
    // left corner.
    case 'u':
      go_to(saved_column_, saved_row_);
      if (canvas_) colours = saved_colours_;
      break;
    default: break;  // modes, device reports and the rest change nothing
  }
}

// Cursor and colours carry over between calls, so a picture can come in several pieces, but a
// piece must not end inside a sequence.
void AnsiConsole::write(std::string_view bytes) {
  Parse(
      bytes, [this](uint8_t ch) { put(ch); },
      [this](uint8_t ch) {
        if (ch == '\r') go_to(1, row_);
        else if (ch == '\n') go_to(column_, row_ + 1);
        else if (ch == '\b') go_to(column_ - 1, row_);
        else if (canvas_) go_to(column_ + 8 - (column_ - 1) % 8, row_);  // a terminal's tab stop paints nothing
        else for (int k = 8 - (column_ - 1) % 8; k > 0; --k) put(' ');
      },
      [this](char final, const int* params, int count) { sequence(final, params, count); });
}

// A reset here gives the default colours, 7 on 0, not those passed in.
void AnsiConsole::follow_colours(std::string_view bytes, AnsiColours& colours) {
  Parse(
      bytes, [](uint8_t) {}, [](uint8_t) {},
      [&colours](char final, const int* params, int count) {
        if (final == 'm') Apply_sgr(colours, AnsiColours{}, params, count);
      });
}

// CR, LF, BS and TAB do not count, as their callback is empty.
bool AnsiConsole::moves_cursor(std::string_view bytes) {
  static constexpr std::string_view Moves = "ABCDHfJKsu";
  bool moves = false;
  Parse(
      bytes, [](uint8_t) {}, [](uint8_t) {},
      [&moves](char final, const int*, int) {
        if (Moves.find(final) != std::string_view::npos) moves = true;
      });
  return moves;
}
