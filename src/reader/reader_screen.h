// The reader screen: the four header rows, the text area of TextBuffer
// (rows TextTop .. TextTop + TextRows - 1) and the status row. Nothing of
// the screen is kept; whatever a dialog covered is drawn again.
#pragma once

#include <string>

// The text area from TopLine, each row in its line's colour.
void Draw_text();
// Blanks the rows below a message shorter than the text area.
void Clear_text_tail();
// Header rows 1 to 4 with the read percentage, then the status row.
void Draw_header();
// The read percentage at column 70 of row 1.
void Draw_percent();

// After a dialog: the text area again ("redraw text").
void Redraw_text();
// After a dialog that covered the header too ("redraw screen").
void Redraw_screen();
// The line colours worked out anew (the colour settings changed, or a
// screen drew over the text in its own), then Redraw_screen.
void Redraw_recoloured_screen();

// The header's word for a message status byte: "(unread)", "(read)", ...
std::string Status_text(char status);

// The notice window of the reader: text centred at DialogTop + 4, one key;
// the caller draws what it covered.
void Notice_window(const std::string& text);
// The notice window, then the text area drawn again.
void Show_notice(const std::string& text);
