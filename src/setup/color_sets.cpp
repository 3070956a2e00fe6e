// "Color sets": four built-in colour themes and the colours in force when the
// chooser opened, each previewed on the reader as the highlight reaches it.
#include <cstring>
#include <string>

#include "reader/reader_screen.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

// Previews a theme by writing it straight into the global Config, which the drawing calls then
// read. The copy taken on entry is both entry 0 of the list and what Esc puts back. Enter leaves
// the highlighted entry's colours in Config; storing them is not done here.
const char* const Names[5] = {"Current configuration", "Default - Borland/ZAZ", "Blue & brown theme", "Black theme",
                              "Brown & green theme"};

// The twenty colours of a theme, in the order of the fields below.
constexpr int ColorCount = 20;
// The order pairs each field with a column of Themes, so both change together: the first theme
// starts 0, 7, giving HeaderFg 0 and HeaderBg 7.
uint8_t ConfigRecord::* const Fields[ColorCount] = {
    &ConfigRecord::HeaderFg,        &ConfigRecord::HeaderBg,   &ConfigRecord::MessageFg,
    &ConfigRecord::MessageBg,       &ConfigRecord::QuoteFg,    &ConfigRecord::TaglineFg,
    &ConfigRecord::SpecialFg,       &ConfigRecord::InfoFg,     &ConfigRecord::InfoBg,
    &ConfigRecord::WindowFg,        &ConfigRecord::WindowBg,   &ConfigRecord::WindowHighlight,
    &ConfigRecord::MenuFg,          &ConfigRecord::MenuBg,     &ConfigRecord::MenuHotkey,
    &ConfigRecord::ManagerFg,       &ConfigRecord::ManagerBg,  &ConfigRecord::ManagerHighlight,
    &ConfigRecord::ManagerTitleFg,  &ConfigRecord::ManagerTitleBg,
};

const uint8_t Themes[4][ColorCount] = {
    {0, 7, 7, 1, 15, 3, 3, 1, 3, 0, 3, 15, 0, 7, 4, 7, 1, 15, 15, 4},
    {10, 6, 7, 1, 11, 3, 3, 11, 6, 3, 1, 11, 3, 9, 11, 3, 1, 11, 10, 6},
    {14, 1, 3, 0, 11, 8, 9, 11, 1, 7, 1, 15, 7, 1, 15, 3, 0, 15, 14, 1},
    {14, 2, 14, 6, 15, 10, 10, 14, 0, 0, 2, 10, 0, 2, 10, 7, 6, 15, 14, 2},
};

// Entry 0 restores the whole record, while 1 to 4 overwrite just the colours from the row one
// lower: entry 2 takes Themes[1], so HeaderFg becomes 10.
void Apply(int entry, const ConfigRecord& saved) {
  if (entry == 0) {
    Config = saved;
    return;
  }
  for (int f = 0; f < ColorCount; ++f) Config.*Fields[f] = Themes[entry - 1][f];
}

}  // namespace

void Color_sets() {
  const ConfigRecord saved = Config;
  int cursor = 0, row = 0, top = 0;
  bool moved = true;
  for (;;) {
    // Comes before any drawing, as the window and list take their colours from Config.
    Apply(cursor, saved);
    if (moved) {
      Redraw_recoloured_screen();
      Draw_window(20, DialogTop + 3, 60, DialogTop + 9, Config.WindowBg, Config.WindowFg, "Color sets");
    }
    for (int i = 0; i < 5; ++i) {
      Text_color(i == cursor ? Config.WindowHighlight : Config.WindowFg);
      Write_at(22, DialogTop + 4 + i, Pad_text(Names[i], 38));
    }
    uint8_t key = Read_key();
    moved = List_key(cursor, row, top, 5, 5, key) == 1;
    // Returns past the restore below, which keeps the previewed colours.
    if (key == Key::Enter) return;
    if (key == Key::F1) {
      Open_help(61);
      // Set after List_key's result is stored, which would otherwise overwrite it, so the next
      // pass repaints the screen and window.
      moved = true;
    }
    if (key == Key::Esc) break;
  }
  Config = saved;
}
