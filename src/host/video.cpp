/*
 * Defines the shared screen buffer; a reset blanks every row, shown or not.
 */
#include "host/video.h"

VideoMemory Video;

void Reset_video() {
  for (auto& row : Video.Cells)
    for (auto& cell : row) cell = Cell{' ', 0x07};
  Video.Rows = 25;
  Video.CursorColumn = 1;
  Video.CursorRow = 1;
  Video.CursorVisible = false;
}
