// "Custom macros": ten @-codes of the user's own, a name such as @SIG@ and
// the text it stands for in reply headers, signatures and taglines.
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

// Each part padded to where the next begins, so a shorter name or text
// leaves nothing of the old one behind.
void Draw_entry(int k, int row) {
  Write_at(10, row, Pad_text("[ " + Config.CustomMacroNames[k].str(), 15));
  Write_at(25, row, Pad_text("]: [ " + Config.CustomMacroTexts[k].str(), 46));
  Write_at(71, row, "] ");
}

}  // namespace

// Upper case between two "@"; a name too long for its 12 places loses its
// 12th character, at most twice.
std::string Macro_name(const std::string& typed) {
  std::string name = Upper_text(typed);
  if (name.empty()) return name;
  if (name.front() != '@') name.insert(0, 1, '@');
  if (name.back() != '@') name += '@';
  for (int cut = 0; cut < 2 && name.size() > 12; ++cut) name.erase(11, 1);
  return name;
}

void Custom_macros(int top) {
  Program.HelpContext = 30;
  Draw_window(8, top, 73, top + 11, Config.WindowBg, Config.WindowFg, "Custom macros");
  int cursor = 0, row = 0, first = 0;
  for (;;) {
    for (int k = 0; k < 10; ++k) {
      Text_color(k == cursor ? Config.WindowHighlight : Config.WindowFg);
      Draw_entry(k, top + 1 + k);
    }
    uint8_t key = Read_key();
    List_key(cursor, row, first, 10, 10, key);
    if (key == Key::Esc) break;
    if (key == Key::F1) Open_help(30);
    if (key == Key::Enter) {
      Text_color(Config.WindowHighlight);
      const int line = top + 1 + cursor;
      std::string name = Text_field(12, line, 12, Config.CustomMacroNames[cursor].str());
      Config.CustomMacroTexts[cursor] = Text_field(30, line, 40, Config.CustomMacroTexts[cursor].str());
      Config.CustomMacroNames[cursor] = Macro_name(name);
    }
  }
  Program.HelpContext = 0;
}
