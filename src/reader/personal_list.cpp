/*
 * Opens the entry list on the personal messages, highlighting the first one whose index is not
 * below the current message, or the first entry when all come earlier.
 */
#include "reader/personal_list.h"

#include "reader/list_lines.h"
#include "reader/reader_screen.h"
#include "reader/thread_navigation.h"

int32_t Personal_list(int32_t current) {
  if (PersonalTable.empty()) {
    Notice_window("There are no messages for you in this packet.");
    return -1;
  }
  int highlight = 0;
  for (std::size_t k = 0; k < PersonalTable.size(); ++k) {
    if (PersonalTable[k].Index >= current) {
      highlight = static_cast<int>(k);
      break;
    }
  }
  return Run_entry_list("Personal messages", PersonalTable, highlight, false).Message;
}
