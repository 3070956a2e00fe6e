// The text screen: geometry, the current attribute, console output at the
// cursor, framed windows with their shadow, the status row.
//
// Everything here writes Video (host/video.h); coordinates are columns 1..80
// and rows 1..ScreenRows, counted from the top left. Nothing reaches the
// terminal until the program waits for a key.
#pragma once

#include <cstdint>
#include <string>

// Screen geometry, set by Set_screenmode.
extern int ScreenRows;  // 25, 30, 50 or the window's rows
extern int DialogTop;   // lists and dialogs start below this row: 5

// The attribute all console output uses: foreground bits 0-3, background
// bits 4-6, blink bit 7.
extern uint8_t TextAttr;

// The last text shown in the status row, cut to 78 characters.
extern std::string StatusText;

// 0 = 80x25, 1 = 80x30, 2 = 80x50, 3 = the terminal window's rows (25 at
// least); sets ScreenRows, DialogTop and Config.TextRows. Any other mode
// only resets the display to 25 rows.
void Set_screenmode(int mode);
constexpr int WindowScreenMode = 3;
// The rows the "window" mode takes now.
int Window_mode_rows();

void Cursor_on();
void Cursor_off();
void Wait_retrace();

// Foreground above 15 sets the blink bit and keeps the low four bits.
void Text_color(int foreground);
// Background keeps the low three bits.
void Text_background(int background);

// Console output: places the cursor, writes at it in TextAttr; the text
// wraps at column 80 and the screen scrolls up at its last row.
void Goto_xy(int column, int row);
int Where_x();
int Where_y();
// CR, LF, BS and BEL act as on a PC console: only for the program's own texts.
void Write_text(const std::string& text);
// Every byte drawn as its CP437 glyph, controls too: for anything a packet
// or a file may have put there (names, subjects, file names).
void Write_glyphs(const std::string& text);
// Code points as they are, one cell each: a text whose glyphs the caller
// chose (header fields in their own characters).
void Write_chars(const std::u32string& chars);
// Goto_xy, then Write_glyphs.
void Write_at(int column, int row, const std::string& text);

void Draw_window(int left, int top, int right, int bottom, int background, int foreground,
                 const std::string& title);
void Write_centered(const std::string& text, int row);
void Message_box(const std::string& text);
void Show_status(const std::string& text);
void Clear_screen();
