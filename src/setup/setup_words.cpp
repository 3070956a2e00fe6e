// The setup command word: "macro" opens the function-key macro screen.
#include "reader/reader_screen.h"
#include "setup/setup_screens.h"
#include "ui/screen.h"

namespace {

const CommandWord Words[] = {
    {"macro",
     [](const std::string&, const std::string&) {
       Function_key_macros(DialogTop + 1);
       Redraw_screen();
     }},
};

}  // namespace

CommandTable Setup_command_words() { return Words; }
