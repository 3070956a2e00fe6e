// The menu is drawn like the reader's Setup menu: its items keep their
// labels and hotkey letters there. The packet and string screens hold
// per-BBS settings and the colour screens redraw the reader, so they wait
// for an open packet.
#include "frame/manager_setup.h"

#include <cstdint>
#include <string>

#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "tools/help_viewer.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

struct SetupItem {
  const char* Label;
  int Hotkey;  // position of the hotkey character in the label, from 1
  void (*Open)();
};

const SetupItem Items[] = {
    {"Programs & dirs.. ", 1, Programs_setup},
    {"Miscellaneous..   ", 2, Miscellaneous_setup},
    {"Func. key macros..", 1, [] { Function_key_macros(DialogTop + 1); }},
    {"Custom macros..   ", 1, [] { Custom_macros(DialogTop + 1); }},
};
constexpr int ItemCount = sizeof Items / sizeof Items[0];
constexpr int Left = 30, Top = 8, Width = 18;
// The help topic of the reader's Setup menu.
constexpr int SetupHelpTopic = 43;

void Draw_items(int current) {
  for (int i = 0; i < ItemCount; ++i) {
    const std::string label = Items[i].Label;
    const int fg = i == current ? Config.MenuBg : Config.MenuFg;
    const int bg = i == current ? Config.MenuFg : Config.MenuBg;
    for (std::size_t k = 0; k < label.size(); ++k) {
      Text_color(static_cast<int>(k) + 1 == Items[i].Hotkey ? Config.MenuHotkey : fg);
      Text_background(bg);
      Write_at(Left + 2 + static_cast<int>(k), Top + 1 + i, std::string(1, label[k]));
    }
  }
}

int Item_for_key(uint8_t key) {
  for (int i = 0; i < ItemCount; ++i)
    if (Upper_char(Items[i].Label[Items[i].Hotkey - 1]) == Upper_char(static_cast<char>(key))) return i;
  return -1;
}

void Draw_menu() { Draw_window(Left, Top, Left + Width + 3, Top + ItemCount + 1, Config.MenuBg, Config.MenuFg, ""); }

}  // namespace

void Manager_setup_menu() {
  Draw_menu();
  for (int item = 0;;) {
    Draw_items(item);
    const uint8_t key = Read_key();
    int chosen = -1;
    switch (key) {
      case Key::Down: item = item == ItemCount - 1 ? 0 : item + 1; break;
      case Key::Up: item = item == 0 ? ItemCount - 1 : item - 1; break;
      case Key::Home:
      case Key::PgUp: item = 0; break;
      case Key::End:
      case Key::PgDn: item = ItemCount - 1; break;
      case Key::Esc: return;
      case Key::Enter:
      case ' ': chosen = item; break;
      case Key::F1: Show_help(SetupHelpTopic); break;
      default:
        if (!Alt_pressed() && !Ctrl_pressed() && key < 128) chosen = Item_for_key(key);
        break;
    }
    if (chosen >= 0) {
      Items[chosen].Open();
      return;
    }
  }
}
