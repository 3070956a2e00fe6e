#include "setup/setting_screen.h"

#include <algorithm>
#include <cstdint>

#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

void Draw_lines(const SettingScreen& screen, int highlight) {
  for (int i = 0; i < screen.Lines; ++i) {
    Text_color(i == highlight ? Config.WindowHighlight : Config.WindowFg);
    Write_at(screen.Column, screen.Top + 1 + i, screen.Line(i));
  }
}

void Draw_frame(const SettingScreen& screen) {
  Draw_window(screen.Left, screen.Top, screen.Right, screen.Bottom, Config.WindowBg, Config.WindowFg, "");
}

}  // namespace

// A number past 16 bits would wrap into some other value (70000 into 4464):
// it is refused, not taken for the line's limit.
bool Typed_number(const std::string& text, uint16_t maximum, uint16_t& value) {
  int32_t number = 0;
  if (!Read_number(text, number) || number < 0) return false;
  if (number > 65535) {
    Show_status(text + " is too large a number; the setting keeps its value.");
    return false;
  }
  if (number == 65535) return false;
  value = static_cast<uint16_t>(std::min<int32_t>(number, maximum));
  return true;
}

void Run_setting_screen(const SettingScreen& screen) {
  if (screen.HelpTopic >= 0) Program.HelpContext = static_cast<int16_t>(screen.HelpTopic);
  Draw_frame(screen);
  int cursor = 0, row = 0, top = 0;
  for (;;) {
    Draw_lines(screen, cursor);
    uint8_t key = Read_key();
    List_key(cursor, row, top, screen.Lines, screen.Lines, key);
    if (key == Key::Esc) break;
    if (key == Key::F1) {
      // The help viewer puts back the screen it covered, the reader's or
      // the packet manager's.
      Open_help(Program.HelpContext);
      Draw_frame(screen);
    } else if (key == Key::Enter || (screen.SpaceEdits && key == ' ')) {
      Text_color(Config.WindowHighlight);
      if (screen.Edit(cursor)) Draw_frame(screen);
    }
  }
  Program.HelpContext = 0;
}
