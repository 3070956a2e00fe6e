// "Color setup": the twenty colour numbers of Config, typed one by one, and
// the way into the colour sets. The reader behind shows every change.
#include <string>

#include "reader/message_render.h"
#include "reader/reader_screen.h"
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

// One line opens the colour sets and twenty hold colour numbers. With 14 of the 21 on show, first
// can run from 0 to 7; a higher value would make Draw_entries read past the table.
constexpr int Entries = 21;
constexpr int PageLines = 14;

struct ColorEntry {
  const char* Label;
  // The member of Config this line shows and edits; null marks the line that has no number.
  uint8_t ConfigRecord::*Field;
};

// The null entry must stay first: Color_setup tests cursor == 0, not the pointer, before it writes
// through Field. Labels with a number are 22 characters wide, so the value starts at column 22 +
// 22 = 44, where the input field opens.
const ColorEntry Colors[Entries] = {
    {"Predefined color sets   ", nullptr},
    {"Header - foreground : ", &ConfigRecord::HeaderFg},
    {"Header - background : ", &ConfigRecord::HeaderBg},
    {"Message - foreground: ", &ConfigRecord::MessageFg},
    {"Message - background: ", &ConfigRecord::MessageBg},
    {"Message - quote     : ", &ConfigRecord::QuoteFg},
    {"Message - tagline   : ", &ConfigRecord::TaglineFg},
    {"Message - special   : ", &ConfigRecord::SpecialFg},
    {"Info - foreground   : ", &ConfigRecord::InfoFg},
    {"Info - background   : ", &ConfigRecord::InfoBg},
    {"Window - foreground : ", &ConfigRecord::WindowFg},
    {"Window - background : ", &ConfigRecord::WindowBg},
    {"Window - highlight  : ", &ConfigRecord::WindowHighlight},
    {"Menu - foreground   : ", &ConfigRecord::MenuFg},
    {"Menu - background   : ", &ConfigRecord::MenuBg},
    {"Menu - hotkey       : ", &ConfigRecord::MenuHotkey},
    {"P-Man. - foreground : ", &ConfigRecord::ManagerFg},
    {"P-Man. - background : ", &ConfigRecord::ManagerBg},
    {"P-Man. - highlight  : ", &ConfigRecord::ManagerHighlight},
    {"P-Man. - upper fg   : ", &ConfigRecord::ManagerTitleFg},
    {"P-Man. - upper bg   : ", &ConfigRecord::ManagerTitleBg},
};

void Draw_setup_window(int top) {
  Draw_window(20, top, 60, top + 15, Config.WindowBg, Config.WindowFg, "Color setup");
}

void Draw_entries(int top, int cursor, int first) {
  for (int line = 0; line < PageLines; ++line) {
    int e = first + line;
    std::string text = Colors[e].Label;
    // The two blanks wipe what a longer number left behind: 7 written over 15 would otherwise read
    // 75.
    if (Colors[e].Field) text += std::to_string(Config.*Colors[e].Field) + "  ";
    Text_color(e == cursor ? Config.WindowHighlight : Config.WindowFg);
    Write_at(22, top + 1 + line, text);
  }
}

}  // namespace


void Color_setup(int top) {
  Program.HelpContext = 61;
  Draw_setup_window(top);
  int cursor = 0, row = 0, first = 0;
  for (;;) {
    Draw_entries(top, cursor, first);
    uint8_t key = Read_key();
    List_key(cursor, row, first, Entries, PageLines, key);
    if (key == Key::Esc) break;
    if (key == Key::F1) {
      Open_help(61);
      Redraw_screen();
      Draw_setup_window(top);
    }
    if (key != Key::Enter) continue;
    Text_color(Config.WindowHighlight);
    if (cursor == 0) {
      Color_sets();
    } else {
      int32_t typed = 0;
      // The field is placed by row, the line within the page, so that it lies over the highlighted
      // entry after scrolling too; cursor counts from the top of the table.
      std::string text = Number_field(44, top + 1 + row, 2);
      // The message background takes only the eight colours a background can have.
      const int limit = Colors[cursor].Field == &ConfigRecord::MessageBg ? 8 : 16;
      // A number out of range is dropped, not cut to the limit: typing 8 leaves the message
      // background as it was, while the other colours take up to 15.
      if (Read_number(text, typed) && typed >= 0 && typed < limit)
        Config.*Colors[cursor].Field = static_cast<uint8_t>(typed);
    }
    // The window is drawn after the reader so that it ends up on top; the entries follow at the
    // head of the loop.
    Redraw_recoloured_screen();
    Draw_setup_window(top);
  }
  Program.HelpContext = 0;
}
