// Rendering a message of messages.dat into the reader's TextBuffer: its text
// wrapped at 80 columns between words into lines separated by E3h, net headers stripped,
// foreign Scandinavian letters fixed, the elite and ROT13 display modes, the
// header strings of MessageView, and one colour per line in LineColors.
// A message in ANSI colour keeps a colour per byte in CharColors; one that
// moves the cursor is drawn as a terminal draws it, each row a line.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

// Renders Reader.CurrentMessage and redraws the whole reader screen.
void Load_message();
// Only the rendering: TextBuffer, LineColors and MessageView, nothing drawn.
void Render_message();

// Where a byte of the message's text as read (in CP437, colour sequences
// taken out) stands in TextBuffer; a byte of a line not shown stands at the
// end of the shown line before it.
int32_t Shown_text_offset(int32_t text_offset);

// A message that moves the cursor or erases is a picture: it is drawn as an
// ANSI terminal draws it, into rows of 80 columns, and each row becomes a
// line of the text (E3h line ends), blanks in the message's colours cut from
// its end; colours gets one colour per byte of it.
std::string Draw_ansi_picture(const std::string& raw, std::vector<uint16_t>& colours);

// The characters of TextBuffer where the message shows its own, one per
// byte up to TextEnd, 0 where the byte is the character itself; empty for a
// message without any (CP437, pictures, colour).
std::u32string Own_chars_of_text();

// Colours every line of TextBuffer, plus 50 normal entries for the empty
// rows below the text; other screens call it for their own texts too.
void Color_lines();

// ISO 8859-1 and 7-bit national ä, ö, Ä, Ö as the code page's letters.
std::string Fix_scand_chars(const std::string& text);

// The short tone of a personal message: the terminal bell, held 50 ms.
void Beep();
