/*
 * Runs the input fields as loops that redraw the text, place the cursor, wait for one key and
 * apply it. They share Insert for new characters and Edit_key for movement and deletion; both work
 * on the text and on p, which stays between 0 and the text's length. The cursor is switched on at
 * the start of a field and off on every way out. Text_field can also hand over to the file
 * browser, where Browse follows the chosen directories with Change_dir.
 */
#include "ui/text_field.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>

#include "host/dos_files.h"
#include "host/video.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/file_browser.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int MaxFieldLength = 255;

// Field cells stay on their row: a field that reaches column 80 must not
// wrap into the next row or scroll the screen.
void Put_text(int column, int row, const std::string& text) {
  if (row < 1 || row > Video.Rows) return;
  for (std::size_t i = 0; i < text.size(); ++i) {
    int c = column + static_cast<int>(i);
    if (c >= 1 && c <= VideoColumns) Video.at(c, row) = Cp437_cell(static_cast<uint8_t>(text[i]), TextAttr);
  }
}

// The help window draws in its own colours; the field goes on in the caller's.
void Field_help() {
  Cursor_off();
  uint8_t attr = TextAttr;
  Open_help(Program.HelpContext);
  TextAttr = attr;
  Cursor_on();
}

// The editing keys both fields share; p counts the characters left of the cursor.
void Edit_key(std::string& text, std::size_t& p, uint8_t key) {
  switch (key) {
    case Key::Backspace:
      if (!text.empty() && p > 0) {
        text.erase(p - 1, 1);
        --p;
      }
      break;
    case Key::Del:
      if (p < text.size()) text.erase(p, 1);
      break;
    case Key::Left:
      if (p > 0) --p;
      break;
    case Key::Right:
      if (p < text.size()) ++p;
      break;
    case Key::Home: p = 0; break;
    case Key::End: p = text.size(); break;
    case Key::F1: Field_help(); break;
    // Enter ends up here as well: it leaves the text alone, and the field's loop condition then
    // ends the field.
    default: break;
  }
}

void Insert(std::string& text, std::size_t& p, uint8_t key, int maxLength) {
  // A full text ignores the character instead of pushing out its last one.
  if (static_cast<int>(text.size()) >= maxLength) return;
  text.insert(p, 1, static_cast<char>(key));
  ++p;
}

std::string Without_trailing_slash(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

// Walks the directories until a file is chosen: its bare name in the
// program directory, its full path anywhere else; Esc gives `initial`.
std::string Browse(const std::string& initial) {
  // The "/" only gets the loop started. An answer with a slash in it is a directory to enter
  // before browsing again; a bare name or an empty text ends the loop.
  std::string text = "/";
  while (text.find('/') != std::string::npos) {
    Draw_window(18, 4, 62, 22, Config.WindowBg, Config.WindowFg, "");
    text = File_browser(20, 5, Config.WindowFg, Config.WindowBg, Config.WindowHighlight, Config.WindowBg, 17, "");
    if (text.find('/') != std::string::npos) Change_dir(text);
  }
  if (text.empty()) return initial;
  // Both paths lose their trailing slashes first, so "/zt/" and "/zt" count as the same directory.
  std::string current = Without_trailing_slash(Current_directory());
  if (current == Without_trailing_slash(Config.ProgramDir.str())) return text;
  // In the root the prefix is dropped, which gives "/name" and not "//name".
  return (current == "/" ? "" : current) + "/" + text;
}

int Clamp_length(int maxLength) { return std::clamp(maxLength, 0, MaxFieldLength); }

}  // namespace

std::string Text_field(int column, int row, int maxLength, const std::string& initial) {
  maxLength = Clamp_length(maxLength);
  Cursor_on();
  std::string text = initial;
  std::size_t p = text.size();
  uint8_t key = 0;
  do {
    // The blank after the text erases the character a deletion left behind.
    Put_text(column + static_cast<int>(text.size()), row, " ");
    Put_text(column, row, text);
    Goto_xy(column + static_cast<int>(p), row);

    key = Read_key();
    if (Ctrl_pressed()) {
      // A continue still evaluates the loop condition, so the key is zeroed; otherwise Ctrl with
      // code 13 would end the field like Enter.
      key = 0;
      continue;
    }
    if (key == Key::AltB && Alt_pressed()) {
      if (Program.InputBrowseEnabled != 1) continue;
      // The browser's result replaces whatever was typed so far, and the field ends without
      // waiting for Enter.
      text = Browse(initial);
      break;
    }
    // Backspace (8), F1 (187) and the keys from Home (199) to Del (211) lie outside this range and
    // so reach Edit_key.
    if (key >= 32 && key <= 165) {
      Insert(text, p, key, maxLength);
    } else if (key == Key::Esc || key == Key::Tab) {
      text = initial;
      break;
    } else {
      Edit_key(text, p, key);
    }
  } while (key != Key::Enter);
  Cursor_off();
  return text;
}

std::string Number_field(int column, int row, int maxLength) {
  maxLength = Clamp_length(maxLength);
  Cursor_on();
  std::string text;
  std::size_t p = 0;
  uint8_t key = 0;
  do {
    // The full width is blanked before the digits are drawn, so a deletion leaves nothing behind.
    Put_text(column, row, std::string(static_cast<std::size_t>(maxLength), ' '));
    Put_text(column, row, text);
    Goto_xy(column + static_cast<int>(p), row);

    key = Read_key();
    if (Alt_pressed() || Ctrl_pressed()) {
      key = 0;
      continue;
    }
    if (key >= '0' && key <= '9') {
      Insert(text, p, key, maxLength);
    } else if (key == Key::Esc) {
      // With maxLength below 5 no typed number can equal this answer; from 5 on, typing 65535
      // gives the same result as Esc.
      text = "65535";
      break;
    } else {
      Edit_key(text, p, key);
    }
  } while (key != Key::Enter);
  Cursor_off();
  return text;
}

bool Secret_field(int column, int row, int maxLength, std::string& text) {
  maxLength = Clamp_length(maxLength);
  Cursor_on();
  text.clear();
  std::size_t p = 0;
  uint8_t key = 0;
  do {
    Put_text(column, row, std::string(static_cast<std::size_t>(maxLength), ' '));
    Put_text(column, row, std::string(text.size(), '*'));
    Goto_xy(column + static_cast<int>(p), row);

    key = Read_key();
    if (Ctrl_pressed()) continue;
    if (key >= 32 && key <= 165 && !Alt_pressed()) {
      Insert(text, p, key, maxLength);
    } else if (key == Key::Esc) {
      // Emptied before returning, so a cancelled entry leaves no typed characters in the caller's
      // string.
      text.clear();
      Cursor_off();
      return false;
    } else {
      Edit_key(text, p, key);
    }
  } while (key != Key::Enter);
  Cursor_off();
  return true;
}

void Change_dir(const std::string& path) {
  std::string t = path;
  if (t.empty() || t[0] != '/') {
    std::string current = Current_directory();
    // In the root this leaves an empty prefix, so "sub" becomes "/sub". From "/home", "mail/"
    // becomes "/home/mail/" and loses its last slash below; an empty path ends as "/home" itself.
    if (!current.empty() && current.back() == '/') current.pop_back();
    t = current + "/" + t;
  }
  if (t != "/" && t.back() == '/') t.pop_back();
  Change_directory(t);
}
