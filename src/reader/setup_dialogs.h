// The small settings dialogs of the reader's "Setup" menu: the screen mode,
// the BBS's signature file and the tagline file.
#pragma once

// Space steps through 80x25, 80x30 and 80x50; Enter switches to the mode
// shown, Esc keeps the old one.
void Screen_mode_dialog();

// A file name for the open BBS's signature, or for the taglines; the
// browser and relative names start in the program directory.
void Signature_file_dialog();
void Tagline_file_dialog();
