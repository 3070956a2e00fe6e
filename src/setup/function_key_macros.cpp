// "Function key macros": the command lines F2 to F10 run in the reader. F1
// is help and has no macro.
#include <string>

#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

// "Macro F1 : ..." to "Macro F10: ...", blanks up to column 67.
std::string Line(int k) {
  std::string line = "Macro F" + std::to_string(k + 1) + (k < 9 ? " " : "");
  line += k == 0 ? ": (reserved for help)" : ": " + Config.FunctionKeyMacros[k].str();
  return Pad_text(line, 54);
}

}  // namespace

void Function_key_macros(int top) {
  Program.HelpContext = 30;
  Draw_window(12, top, 68, top + 11, Config.WindowBg, Config.WindowFg, "Function key macros");
  int cursor = 0, row = 0, first = 0;
  for (;;) {
    for (int k = 0; k < 10; ++k) {
      Text_color(k == cursor ? Config.WindowHighlight : Config.WindowFg);
      Write_at(14, top + 1 + k, Line(k));
    }
    uint8_t key = Read_key();
    List_key(cursor, row, first, 10, 10, key);
    if (key == Key::Esc) break;
    if (key == Key::F1) Open_help(30);
    if (key == Key::Enter && cursor > 0) {
      Text_color(Config.WindowHighlight);
      Config.FunctionKeyMacros[cursor] = Text_field(25, top + 1 + cursor, 40, Config.FunctionKeyMacros[cursor].str());
    }
  }
  Program.HelpContext = 0;
}
