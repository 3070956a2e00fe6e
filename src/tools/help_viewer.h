// The help viewer: one numbered topic of zt.hlp in a window over whatever
// screen the user is in.
//
// The help file is plain text. A topic starts at the first line that holds
// exactly its number and runs to a line "---" or to the end of the file.
// The text is laid out like the reader's TextBuffer (lines ended by E3h, the
// rest of the block E3h) so the reader's scrolling moves through it.
#pragma once

#include <cstdint>
#include <string>

// The help file the program reads: ProgramDir's own zt.hlp, else the copy
// installed beside the program, else the one of the source tree.
std::string Help_file_path();

struct HelpText {
  int32_t LineCount;  // 0: no such topic, or an empty one
  std::string Block;  // the lines, each ended by E3h, filled with E3h
};

// Reads one topic of the help file at `path`; lines are cut to 80 characters.
HelpText Load_help(int topic, const std::string& path);
HelpText Load_help(int topic);

// Shows topic `topic` (0: the topic of the current screen, HelpContext)
// until Esc; everything it borrows, the screen included, is put back.
void Show_help(int topic);
