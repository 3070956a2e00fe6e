// The small dialogs of the reader's keys: the command line (Tab), jump (j),
// save (s), search (z), continued search (n) and area selection (a).
#pragma once

void Command_line_dialog();
void Jump_dialog();
void Save_dialog();
// The menus open it without a help topic of its own.
void Search_dialog(bool with_help = true);
// The last search again, or the search dialog when there was none.
void Continue_search(bool with_help = true);
// The area list, then a jump to the area chosen.
void Select_area_dialog();
