// The words that choose a message from a list or find one by its text.
// Every list draws over the reader screen; a chosen message becomes the
// current one, and without a choice the reader screen comes back.
#include "reader/list_words.h"

#include <string>

#include "qwk/packet_model.h"
#include "reader/marked_list.h"
#include "reader/message_history.h"
#include "reader/message_list.h"
#include "reader/message_render.h"
#include "reader/personal_list.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/text_search.h"
#include "reader/thread_navigation.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

void Take_choice(int32_t chosen) {
  if (chosen < 0 || chosen >= static_cast<int32_t>(Packet.MessageCount)) {
    Redraw_screen();
    return;
  }
  Leave_message(Reader.CurrentMessage);
  Reader.CurrentMessage = chosen;
  Load_message();
}

using Line = const std::string&;
using Word = const std::string&;

const CommandWord Words[] = {
    {"h", [](Line, Word) { Take_choice(Show_msghistory()); }},
    {"l", [](Line, Word) { Take_choice(Message_list(Reader.CurrentMessage, 2, DialogTop + 1, 0)); }},
    {"ll", [](Line, Word) { Take_choice(Message_list(Reader.CurrentMessage, 2, DialogTop + 1, 1)); }},
    {"sp", [](Line, Word) { Take_choice(Personal_list(Reader.CurrentMessage)); }},
    {"sm", [](Line, Word) { Take_choice(Marked_list(Reader.CurrentMessage)); }},
    {"z", [](Line s, Word) { Run_search(Command_arguments(s)); }},
};

}  // namespace

CommandTable List_command_words() { return Words; }
