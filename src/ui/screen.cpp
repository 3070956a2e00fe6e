/*
 * Draws text and windows into the shared Video cell grid. Console output goes through Write_cell,
 * which stores one cell at the cursor and advances it, wrapping and scrolling through New_line.
 * Windows and the status row use Put, which takes explicit coordinates, leaves the cursor alone
 * and drops cells outside the grid. The colour setters change TextAttr, so the colours a window
 * was drawn in stay in force for the text written after it.
 */
#include "ui/screen.h"

#include <algorithm>

#include "host/backend.h"
#include "host/video.h"
#include "state/config_record.h"
#include "ui/keyboard.h"

int ScreenRows = 25;
int DialogTop = 5;
uint8_t TextAttr = 0x07;
std::string StatusText;

namespace {

constexpr uint8_t ShadowAttr = 0x08;

bool On_screen(int column, int row) {
  return column >= 1 && column <= VideoColumns && row >= 1 && row <= Video.Rows;
}

void Put(int column, int row, uint8_t ch, uint8_t attr) {
  if (On_screen(column, row)) Video.at(column, row) = Cp437_cell(ch, attr);
}

void Scroll_up() {
  // Copying from the top down reads each row before it is overwritten. The freed last row takes
  // the current TextAttr, so a background colour set earlier shows there.
  for (int row = 1; row < Video.Rows; ++row)
    for (int column = 1; column <= VideoColumns; ++column) Video.at(column, row) = Video.at(column, row + 1);
  for (int column = 1; column <= VideoColumns; ++column) Video.at(column, Video.Rows) = Cell{' ', TextAttr};
}

// Keeps the column, so a bare LF moves straight down; Write_cell sets column 1 itself before it
// calls this.
void New_line() {
  if (Video.CursorRow < Video.Rows)
    ++Video.CursorRow;
  else
    Scroll_up();
}

// What a BIOS mode set leaves: every cell a light grey blank.
void Blank_display(int rows) {
  Video.Rows = rows;
  // Rows below the new height are blanked too, so no old text stays in the part of the grid that
  // is not shown.
  for (int row = 1; row <= VideoMaxRows; ++row)
    for (int column = 1; column <= VideoColumns; ++column) Video.at(column, row) = Cell{' ', 0x07};
  Video.CursorColumn = 1;
  Video.CursorRow = 1;
  Current_backend().start_screen(rows);
}

void Write_cell(Cell cell) {
  if (On_screen(Video.CursorColumn, Video.CursorRow)) Video.at(Video.CursorColumn, Video.CursorRow) = cell;
  // The wrap happens right after column 80 is filled, not before the next character, so writing
  // the last cell of the last row scrolls the screen at once.
  if (++Video.CursorColumn > VideoColumns) {
    Video.CursorColumn = 1;
    New_line();
  }
}

void Write_glyph(uint8_t ch) { Write_cell(Cp437_cell(ch, TextAttr)); }

}  // namespace

int Window_mode_rows() { return std::clamp(Current_backend().window_rows(), 25, VideoMaxRows); }

void Set_screenmode(int mode) {
  static constexpr int Rows[3] = {25, 30, 50};
  if (mode < 0 || mode > WindowScreenMode) {
    Blank_display(25);
  } else {
    int rows = mode == WindowScreenMode ? Window_mode_rows() : Rows[mode];
    Blank_display(rows);
    ScreenRows = rows;
    Config.TextRows = static_cast<uint8_t>(rows - 5);  // below the four header rows, above the status row
    DialogTop = 5;
  }
  Cursor_off();
}

void Cursor_on() { Video.CursorVisible = true; }
void Cursor_off() { Video.CursorVisible = false; }

// The terminal shows whole frames; there is no retrace to wait for.
void Wait_retrace() {}

void Text_color(int foreground) {
  // The old blink bit is not kept: a foreground up to 15 clears it. With TextAttr 17h, foreground
  // 20 gives 10h + 04h + 80h = 94h.
  TextAttr = static_cast<uint8_t>((TextAttr & 0x70) | (foreground & 0x0F) | (foreground > 15 ? 0x80 : 0));
}

void Text_background(int background) {
  TextAttr = static_cast<uint8_t>((TextAttr & 0x8F) | ((background & 0x07) << 4));
}

void Goto_xy(int column, int row) {
  if (!On_screen(column, row)) return;
  Video.CursorColumn = column;
  Video.CursorRow = row;
}

int Where_x() { return Video.CursorColumn; }
int Where_y() { return Video.CursorRow; }

void Write_text(const std::string& text) {
  for (unsigned char ch : text) {
    switch (ch) {
      case '\r': Video.CursorColumn = 1; break;
      case '\n': New_line(); break;
      case 7: Current_backend().beep(); break;
      case 8:
        if (Video.CursorColumn > 1) --Video.CursorColumn;
        break;
      default: Write_glyph(ch);
    }
  }
}

void Write_glyphs(const std::string& text) {
  for (unsigned char ch : text) Write_glyph(ch);
}

void Write_chars(const std::u32string& chars) {
  for (char32_t c : chars) Write_cell(Cell{c, TextAttr});
}

void Write_at(int column, int row, const std::string& text) {
  Goto_xy(column, row);
  Write_glyphs(text);
}

void Draw_window(int left, int top, int right, int bottom, int background, int foreground,
                 const std::string& title) {
  // The fill uses the background as its foreground too; the frame below switches to the real
  // foreground, and TextAttr stays that way for the caller's text.
  Text_color(background);
  Text_background(background);
  for (int row = top; row <= bottom; ++row)
    for (int column = left; column < right; ++column) Put(column, row, ' ', TextAttr);

  Text_color(foreground);
  Put(left, top, 0xDA, TextAttr);
  Put(right, top, 0xBF, TextAttr);
  Put(left, bottom, 0xC0, TextAttr);
  Put(right, bottom, 0xD9, TextAttr);
  for (int column = left + 1; column < right; ++column) {
    Put(column, top, 0xC4, TextAttr);
    Put(column, bottom, 0xC4, TextAttr);
  }
  for (int row = top + 1; row < bottom; ++row) {
    Put(left, row, 0xB3, TextAttr);
    Put(right, row, 0xB3, TextAttr);
  }

  // The shadow darkens what lies below and right, keeping its characters.
  auto shade = [](int column, int row) {
    if (On_screen(column, row)) Video.at(column, row).Attr = ShadowAttr;
  };
  // The shadow is shifted one row down and two columns right: a window over columns 10-20 and rows
  // 5-8 shades columns 11-22 of row 9 and columns 21-22 of rows 6-8.
  for (int column = left + 1; column <= right + 2; ++column) shade(column, bottom + 1);
  for (int row = top + 1; row <= bottom; ++row) {
    shade(right + 1, row);
    shade(right + 2, row);
  }

  if (!title.empty()) {
    // The 2 counts the blanks around the title. Between columns 30 and 50, "Help" starts at 30 +
    // 10 - 3 = 37 and fills columns 37 to 42.
    int column = left + (right - left) / 2 - (static_cast<int>(title.size()) + 2) / 2;
    Write_at(column, top, " " + title + " ");
  }
}

void Write_centered(const std::string& text, int row) {
  Write_at(40 - static_cast<int>(text.size()) / 2, row, text);
}

void Message_box(const std::string& text) {
  int half = static_cast<int>(text.size()) / 2;
  // The box grows with the text: 20 characters give half = 10, a frame from column 20 to 60, and
  // text from column 30.
  Draw_window(30 - half, DialogTop + 2, 50 + half, DialogTop + 6, Config.WindowBg, Config.WindowFg, "");
  Write_centered(text, DialogTop + 4);
  // One key closes the box; the loop then empties the key queue, so keys typed ahead do not act on
  // whatever the caller shows next.
  Read_key();
  while (Key_pressed()) Read_key();
}

void Show_status(const std::string& text) {
  StatusText = text.substr(0, 78);
  // The attribute is built here and handed to Put, so TextAttr and the cursor stay as the caller
  // left them.
  uint8_t attr = static_cast<uint8_t>(Config.InfoFg + 16 * Config.InfoBg);
  for (int column = 1; column <= VideoColumns; ++column) {
    std::size_t i = static_cast<std::size_t>(column - 1);
    Put(column, ScreenRows, i < text.size() ? static_cast<uint8_t>(text[i]) : ' ', attr);
  }
}

void Clear_screen() {
  for (int row = 1; row <= ScreenRows; ++row)
    for (int column = 1; column <= VideoColumns; ++column) Put(column, row, ' ', TextAttr);
  Video.CursorColumn = 1;
  Video.CursorRow = 1;
}
