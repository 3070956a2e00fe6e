// "save [name]" appends the shown message to a text file ("message.txt"
// without a name); "view [name]" shows a text file, asking for its name in
// a window on rows DialogTop + 2 .. DialogTop + 8 when none is given.
#include "reader/file_words.h"

#include "reader/reader_screen.h"
#include "reader/save_message.h"
#include "reader/setup_dialogs.h"
#include "reader/text_viewer.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

void Save(const std::string& s, const std::string&) {
  std::string name = Word_of(s, 1);
  if (name.empty()) name = "message.txt";
  if (Save_message(name)) Show_status("Message saved to " + name);
}

// The file name prompt; relative names, and the browser, start in the
// program directory.
void View_dialog() {
  std::string name = Ask_file_name("View textfile", "Enter filename:", "");
  if (name.empty())
    Redraw_screen();
  else
    View_file_screen(name);
}

void View(const std::string& s, const std::string&) {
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
