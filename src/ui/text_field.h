// Single-line input fields edited in place on the screen.
//
// A field is written from (column, row) in the current TextAttr; the caller
// places it, gives it room for maxLength characters and sets the colour. The
// field owns the keyboard until Enter or Esc. Texts are CP437 bytes.
#pragma once

#include <string>

// A text of at most maxLength (at most 255) characters, starting as
// `initial` with the cursor after it. Enter returns the edited text; Esc and
// Tab return `initial` unchanged.
std::string Text_field(int column, int row, int maxLength, const std::string& initial);

// Digits only, starting empty. Enter returns the digits typed (possibly
// none); Esc returns "65535", which callers take as no answer.
std::string Number_field(int column, int row, int maxLength);

// A secret (a password), starting empty: each character shows as "*".
// Enter returns true with the text typed (possibly none); Esc returns
// false. There is no browsing.
bool Secret_field(int column, int row, int maxLength, std::string& text);

// Changes to a directory chosen in the file browser: relative to the
// current directory unless it starts with "/"; a trailing "/" is dropped.
// Errors are ignored.
void Change_dir(const std::string& path);
