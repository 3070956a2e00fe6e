// The small settings dialogs of the reader's "Setup" menu: the screen mode,
// the BBS's signature file and the tagline file.
#pragma once

#include <string>

// Space steps through 80x25, 80x30 and 80x50; Enter switches to the mode
// shown, Esc keeps the old one.
void Screen_mode_dialog();

// A file name for the open BBS's signature, or for the taglines; the
// browser and relative names start in the program directory.
void Signature_file_dialog();
void Tagline_file_dialog();

// The window these and the "view" prompt share: the prompt, a name field
// holding `initial`, the browse hint; the typed name, "" for none.
std::string Ask_file_name(const std::string& title, const std::string& prompt, const std::string& initial);
