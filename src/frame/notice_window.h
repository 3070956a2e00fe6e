// A window of lines for the user to read: what a call brought, or why a
// file was refused. Lines are CP437 texts; a line too long for the window
// breaks between words. The user closes it with a key.
#pragma once

#include <string>
#include <vector>

// Centred below DialogTop, as wide as the longest line needs (at most 74
// text columns); more lines than fit scroll with Up, Down, PgUp, PgDn, Home
// and End, F1 opens the help of the screen (HelpContext), and any other
// key closes the window.
void Notice_window(const std::string& title, const std::vector<std::string>& lines);
