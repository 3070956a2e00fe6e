// A single-line text field on the plain console, before the full screen exists.
//
// It edits like the full-screen text field but draws on the terminal's own
// line: it starts at the cursor, writes the characters that changed and
// backs up over them with "\b". Texts are CP437 bytes.
#pragma once

#include <string>

// A text of at most maxLength (at most 255) characters, starting as
// `initial` (written at the cursor) with the cursor after it. Enter returns
// the edited text; Esc and Tab return `initial` unchanged. The cursor is
// left inside the line; the caller ends it.
std::string Console_text_field(int maxLength, const std::string& initial);
