// "save [name]" appends the shown message to a text file ("message.txt"
// without a name); "view [name]" shows a text file, asking for its name in
// a window on rows DialogTop + 2 .. DialogTop + 8 when none is given.
#include "reader/file_words.h"

#include "host/dos_files.h"
#include "reader/reader_screen.h"
#include "reader/save_message.h"
#include "reader/text_viewer.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

void Save(const std::string& s, std::string&) {
  std::string name = Word_of(s, 1);
  if (name.empty()) name = "message.txt";
  if (Save_message(name)) Show_status("Message saved to " + name);
}

// The file name prompt; relative names, and the browser, start in the
// program directory.
void View_dialog() {
  Draw_window(5, DialogTop + 2, 75, DialogTop + 8, Config.WindowBg, Config.WindowFg, "View textfile");
  Write_at(7, DialogTop + 4, "Enter filename:");
  Write_centered("[alt-b] - browse", DialogTop + 7);
  DirGuard back;
  Change_directory(Config.ProgramDir);
  Text_color(Config.WindowHighlight);
  Program.InputBrowseEnabled = 1;
  std::string name = Text_field(7, DialogTop + 5, 67, "");
  Program.InputBrowseEnabled = 0;
  if (name.empty())
    Redraw_screen();
  else
    View_file_screen(name);
}

void View(const std::string& s, std::string&) {
  std::string name = Word_of(s, 1);
  if (name.empty())
    View_dialog();
  else
    View_file_screen(name);
}

const CommandWord Words[] = {
    {"save", Save},
    {"view", View},
};

}  // namespace

CommandTable File_command_words() { return Words; }
