// The frame's command word: "shell" leaves the reader for the user's shell,
// run in the program directory, and comes back to the packet.
#include "frame/frame_words.h"

#include "frame/dos_shell.h"
#include "host/dos_files.h"
#include "reader/reader_screen.h"
#include "state/config_record.h"

namespace {

void Shell(const std::string&, const std::string&) {
  {
    DirGuard back;
    Change_directory(Config.ProgramDir);
    Dos_shell();
  }
  Redraw_screen();
}

const CommandWord Words[] = {
    {"shell", Shell},
};

}  // namespace

CommandTable Frame_command_words() { return Words; }
