/*
 * Runs the reply list for its command word and repaints the whole screen once the list returns.
 */
#include "replies/reply_list_words.h"

#include "reader/reader_screen.h"
#include "replies/reply_list.h"

namespace {

void Show_replies(const std::string&, const std::string&) {
  Reply_list();
  Redraw_screen();
}

const CommandWord Words[] = {
    {"o", Show_replies},
};

}  // namespace

CommandTable Reply_list_command_words() { return Words; }
