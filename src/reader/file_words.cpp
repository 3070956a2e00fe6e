// "save [name]" appends the shown message to a text file ("message.txt"
// without a name); "view [name]" shows a text file, asking for its name in
// a window on rows DialogTop + 2 .. DialogTop + 8 when none is given.
#include "reader/file_words.h"

#include <string>

#include "reader/reader_screen.h"
#include "reader/save_message.h"
#include "reader/setup_dialogs.h"
#include "reader/text_viewer.h"
#include "ui/screen.h"

namespace {

// The file name is the rest of the line after the command word, blanks and
// all ("save my notes.txt"); blanks after it do not count. Commands of a
// macro line were split at ";" before they came here.
std::string File_name_of(const std::string& s) {
  std::size_t start = s.find_first_not_of(' ');
  if (start != std::string::npos) start = s.find(' ', start);
  if (start != std::string::npos) start = s.find_first_not_of(' ', start);
  if (start == std::string::npos) return "";
  return s.substr(start, s.find_last_not_of(' ') + 1 - start);
}

void Save(const std::string& s, const std::string&) {
  std::string name = File_name_of(s);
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
  std::string name = File_name_of(s);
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
