// The small dialogs of the reader's keys: the command line (Tab), jump (j),
// save (s) and search (z).
#pragma once

void Command_line_dialog();
void Jump_dialog();
void Save_dialog();
// The menus open it without a help topic of its own.
void Search_dialog(bool with_help = true);
