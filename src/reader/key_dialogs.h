// The small dialogs of the reader's keys: the command line (Tab), jump (j),
// save (s) and search (z).
#pragma once

void Command_line_dialog();
void Jump_dialog();
void Save_dialog();
void Search_dialog();
