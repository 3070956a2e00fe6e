// The bar is a window over rows 2-4 with title j at column 18 j + 3 of row
// 3; menu m with n items of label width w is a window from (18 m + 2, 5) to
// (18 m + w + 5, 6 + n), item i written at column 18 m + 4 of row 6 + i.
// One character of every title and label is its hotkey, drawn in
// MenuHotkey; the open title and the current item have foreground and
// background exchanged.
#include "reader/pull_down_menus.h"

#include <array>
#include <cstdint>
#include <string>

#include "qwk/info_files_dialog.h"
#include "qwk/packet_model.h"
#include "reader/command_interpreter.h"
#include "reader/key_dialogs.h"
#include "reader/reader_screen.h"
#include "reader/reader_state.h"
#include "reader/setup_dialogs.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

// What an item does: its command word, or a screen of its own (Run), which
// for the screens above the reader is handed in at start-up.
struct MenuItem {
  // Needs at least Hotkey characters, since Hotkey_of reads position Hotkey - 1; for "Text search"
  // position 21 is the Z at the very end of the label.
  const char* Label;
  uint8_t Hotkey;  // position of the hotkey character in the label, from 1
  const char* Word = nullptr;
  MenuAction Run = nullptr;
};

// Count must equal the number of items filled in: the unused places of Items have a null Label,
// which must never reach Write_label. Width has to be the length of the labels, because the right
// edge of the window is computed from it.
struct Menu {
  const char* Title;
  int Width;  // of the labels
  int Count;
  std::array<MenuItem, 13> Items;
};

constexpr int MenuCount = 4;

// Only raises the flag; Run_reader leaves its loop once the key that opened the menu has been
// handled.
void Close_packet() { Reader.ReaderQuit = 1; }
void Exit_program() {
  Reader.ReaderQuit = 1;
  Program.QuitRequested = 1;
}
// MenuAction takes no arguments, so the two search screens, which are passed one, need these
// wrappers to stand in the table.
void Search_without_help() { Search_dialog(false); }
void Continue_search_without_help() { Continue_search(false); }

// The order of the menus is fixed by Menu_for_alt_key and by the callers of Set_menu_action, which
// address them by number. Within a menu no two items may share a hotkey, as the first match wins.
// An item with neither a word nor a function does nothing until Set_menu_action gives it one.
Menu Menus[MenuCount] = {
    {"Reader", 19, 10,
     {{
         {"Close packet  ALT-X", 1, nullptr, Close_packet},
         {"Reply packet  ALT-R", 1, "rep"},
         {"Open packed replies", 1, "openrep"},
         {"Packet info        ", 1, "bbs"},
         {"Information files  ", 1, nullptr, Info_files_dialog},
         {"Screensaver        ", 1, "scrsaver"},
         {"Parser          TAB", 2, nullptr, Command_line_dialog},
         {"CD-player          ", 5, "cdplay"},
         {"Dos shell     ALT-J", 1, "shell"},
         {"Exit to Dos   ALT-D", 1, nullptr, Exit_program},
     }}},
    {"Message", 20, 11,
     {{
         {"List messages      L", 1, "l"},
         {"Area messages  ALT-L", 6, "ll"},
         {"Message history    H", 9, "h"},
         {"Select area        A", 8, nullptr, Select_area_dialog},
         {"Personals          P", 1, "sp"},
         {"Next personal  ALT-P", 1, "p"},
         {"Reply              R", 1, "r"},
         {"New message        E", 2, "r e"},
         {"Show replies       O", 3, "o"},
         {"Save message       S", 1, nullptr, Save_dialog},
         {"Vote           ALT-V", 1, "vote"},
     }}},
    {"Functions", 21, 13,
     {{
         {"Jump to message     J", 1, nullptr, Jump_dialog},
         {"Text search         Z", 21, nullptr, Search_without_help},
         {"Continue search     N", 3, nullptr, Continue_search_without_help},
         {"Find follower   ALT-F", 1, "fn"},
         {"Find next follower  F", 7, "f"},
         {"Org. message    ALT-O", 1, "org"},
         {"Filters             I", 2, "filter"},
         {"Mark message    ALT-M", 1, "mark"},
         {"Show marks          M", 1, "sm"},
         {"Top writers         T", 1, "topw"},
         {"Top subjects        U", 6, "tops"},
         {"Autoscroll on/off   C", 6, "as"},
         {"Rot-13          ALT-T", 5, "rot"},
     }}},
    {"Setup", 18, 10,
     {{
         {"Set screen mode   ", 12, nullptr, Screen_mode_dialog},
         {"Set signature file", 5, nullptr, Signature_file_dialog},
         {"Set tagline file  ", 5, nullptr, Tagline_file_dialog},
         {"Programs & dirs.. ", 1},
         {"Packet..          ", 2},
         {"Miscellaneous..   ", 2},
         {"Func. key macros..", 1, "macro"},
         {"Custom macros..   ", 1},
         {"Colors..          ", 2},
         {"Strings..         ", 3},
     }}},
};

// While a menu is open these codes switch menus, although Handle_alt_key gives 147, 178 and 161
// other meanings in the reader itself.
constexpr uint8_t AltR = 147, AltM = 178, AltF = 161, AltS = 159, Alt1 = 248, Alt4 = 251;
// Help topics 40 to 43 belong to the four menus in order.
constexpr int HelpTopicBase = 40;

char Hotkey_of(const MenuItem& item) { return item.Label[item.Hotkey - 1]; }

// A label character by character; `current` exchanges the colours.
void Write_label(int column, int row, const std::string& label, int hotkey, bool current) {
  // Exchanging the colours affects the hotkey only in its background; its foreground stays
  // MenuHotkey, so it remains marked in the current item too.
  const int fg = current ? Config.MenuBg : Config.MenuFg;
  const int bg = current ? Config.MenuFg : Config.MenuBg;
  for (std::size_t i = 0; i < label.size(); ++i) {
    Text_color(static_cast<int>(i) + 1 == hotkey ? Config.MenuHotkey : fg);
    Text_background(bg);
    Write_at(column + static_cast<int>(i), row, std::string(1, label[i]));
  }
}

void Draw_bar() { Draw_window(1, 2, 80, 4, Config.MenuBg, Config.MenuFg, ""); }

void Draw_titles(int open) {
  // Passing -1 or another number outside 0..3 would show no title as open. The hotkey of each
  // title is its first letter, the one that opens the menu with Alt.
  for (int j = 0; j < MenuCount; ++j) Write_label(18 * j + 3, 3, Menus[j].Title, 1, j == open);
}

void Draw_menu_window(int m) {
  // For "Message", m = 1 with width 20 and 11 items, this is the window from (20, 5) to (43, 17),
  // with the items on rows 6 to 16.
  Draw_window(18 * m + 2, 5, 18 * m + Menus[m].Width + 5, 6 + Menus[m].Count, Config.MenuBg, Config.MenuFg, "");
}

void Draw_items(int m, int current) {
  for (int i = 0; i < Menus[m].Count; ++i)
    Write_label(18 * m + 4, 6 + i, Menus[m].Items[static_cast<std::size_t>(i)].Label,
                Menus[m].Items[static_cast<std::size_t>(i)].Hotkey, i == current);
}

// What an item does: the screen handed in or its own, else its command word.
void Carry_out(int m, int item) {
  const MenuItem& chosen = Menus[m].Items[static_cast<std::size_t>(item)];
  // Run goes before Word, so a function set by Set_menu_action replaces the item's command word.
  if (chosen.Run)
    chosen.Run();
  else if (chosen.Word)
    CommandInterpreter(chosen.Word);
}

// The item whose hotkey is the key, or -1.
int Item_for_key(int m, uint8_t key) {
  // Case is ignored on both sides. In "Functions" the key z gives item 1, and the key 1 gives item
  // 12, whose hotkey is the 1 of "Rot-13".
  for (int i = 0; i < Menus[m].Count; ++i)
    if (Upper_char(Hotkey_of(Menus[m].Items[static_cast<std::size_t>(i)])) == Upper_char(static_cast<char>(key)))
      return i;
  return -1;
}

bool Is_letter_or_digit(uint8_t key) {
  return (key >= 'a' && key <= 'z') || (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
}

// The menu an Alt key opens, or -1.
int Menu_for_alt_key(uint8_t key) {
  // Without this test the same byte values arriving as ordinary characters would open menus.
  if (!Alt_pressed()) return -1;
  switch (key) {
    case AltR: return 0;
    case AltM: return 1;
    case AltF: return 2;
    case AltS: return 3;
    // Alt with a digit counts menus from the left: 250 - 248 gives 2, "Functions".
    default: return key >= Alt1 && key <= Alt4 ? key - Alt1 : -1;
  }
}

}  // namespace

void Set_menu_action(int menu, int item, MenuAction action) {
  // A position outside the filled items is ignored. Passing a null action returns an item to its
  // command word, if it has one.
  if (menu >= 0 && menu < MenuCount && item >= 0 && item < Menus[menu].Count)
    Menus[menu].Items[static_cast<std::size_t>(item)].Run = action;
}

void Pull_down_menu() {
  // The kept position is checked against the tables before use; an item number too large for its
  // menu falls back to the first item.
  int menu = Reader.MenuNumber < MenuCount ? Reader.MenuNumber : 0;
  int item = Reader.MenuItem < Menus[menu].Count ? Reader.MenuItem : 0;
  Draw_bar();
  Draw_menu_window(menu);
  // The menu whose window is on the screen. When it differs from menu, the old window has to be
  // painted over.
  int shown = menu;
  bool chosen = false;
  for (bool done = false; !done;) {
    if (menu != shown) {
      Clear_text_tail();
      Wait_retrace();
      // The message text goes first to cover the old window, then the bar, then the titles, which
      // the bar would otherwise wipe out.
      Draw_text();
      Draw_bar();
      Draw_titles(menu);
      Draw_menu_window(menu);
      shown = menu;
    } else {
      Wait_retrace();
    }
    Draw_titles(menu);
    Draw_items(menu, item);

    const uint8_t key = Read_key();
    const int last = Menus[menu].Count - 1;
    // Tested before the switch so that an Alt key is taken as a menu change first. The key of the
    // menu already open leaves the highlight where it is.
    if (int other = Menu_for_alt_key(key); other >= 0) {
      if (other != menu) {
        menu = other;
        item = 0;
      }
      continue;
    }
    switch (key) {
      case Key::Left:
        // Left and right go round: left from "Reader" (0) opens "Setup" (3). A new menu starts at
        // item 0, since the old item number may exceed its count.
        menu = menu == 0 ? MenuCount - 1 : menu - 1;
        item = 0;
        break;
      case Key::Right:
        menu = menu == MenuCount - 1 ? 0 : menu + 1;
        item = 0;
        break;
      case Key::Down: item = item == last ? 0 : item + 1; break;
      case Key::Up: item = item == 0 ? last : item - 1; break;
      case Key::Home:
      case Key::PgUp: item = 0; break;
      case Key::End:
      case Key::PgDn: item = last; break;
      case Key::Esc: done = true; break;
      case Key::Enter:
      case ' ':
        chosen = done = true;
        break;
      case Key::F1: Open_help(HelpTopicBase + menu); break;
      default:
        if (Is_letter_or_digit(key)) {
          if (int hit = Item_for_key(menu, key); hit >= 0) {
            // A hotkey moves the highlight and carries the item out at once, without Enter.
            item = hit;
            chosen = done = true;
          }
        }
        break;
    }
  }
  // The position is kept after Esc as well, so the next opening starts where this one ended.
  Reader.MenuNumber = static_cast<uint8_t>(menu);
  Reader.MenuItem = static_cast<uint8_t>(item);
  if (chosen) {
    // The menu is removed before the item runs, so its screen or command starts from the plain
    // reader screen. The redraw below is needed again for whatever the item left behind.
    Clear_text_tail();
    Draw_text();
    Draw_header();
    Carry_out(menu, item);
  }
  Clear_text_tail();
  Draw_text();
  Draw_header();
}
