// The window (2, DialogTop + 1)-(79, DialogTop + 18): a heading on row
// DialogTop + 2, twelve connection lines from DialogTop + 4 at column 4,
// a note on the highlighted connection on DialogTop + 16 and the keys on
// DialogTop + 17. The edit dialog (3, DialogTop + 3)-(78, DialogTop + 14)
// goes over the list.
//
// Passwords are never drawn, not even as a row of stars as long as they
// are: a line only says that one is set. What connections.ini holds is
// UTF-8; the screen shows and takes CP437.
#include "frame/connections_screen.h"

#include <algorithm>
#include <string>
#include <vector>

#include "host/cp437.h"
#include "mailrun/connections.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "frame/notice_window.h"
#include "tools/help_viewer.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

constexpr int PageRows = 12;
constexpr int LineColumn = 4;
constexpr int LineWidth = 74;
constexpr int IdWidth = 9, UrlWidth = 34, UserWidth = 14, PasswordWidth = 8;

// The edit dialog's rows and columns.
constexpr int FieldColumn = 16;
constexpr int UrlLength = 60, UserLength = 40, PasswordLength = 40;
constexpr const char* ClearPassword = "-";

int List_top() { return DialogTop + 1; }
int First_line_row() { return DialogTop + 4; }
int Note_row() { return DialogTop + 16; }

std::string Shown(const std::string& utf8) { return Utf8_to_cp437(utf8); }

struct ListPosition {
  int Cursor = 0, Row = 0, Top = 0;
};

// Why ftp:// and http:// are no place for a password, and what is.
std::string Clear_text_note(const std::string& url) {
  if (!Sends_password_in_clear(url)) return "";
  bool ftp = Lower_text(url.substr(0, 4)) == "ftp:";
  return ftp ? "ftp:// sends the password in the clear: ftpes:// protects it."
             : "http:// sends the password in the clear: https:// protects it.";
}

std::string Connection_line(const Connection& c) {
  std::string line = Pad_text(Shown(c.id), IdWidth) + Pad_text(Shown(c.url), UrlWidth - 1) + " " +
                     Pad_text(Shown(c.user), UserWidth - 1) + " " +
                     Pad_text(c.password.empty() ? "-" : "set", PasswordWidth) +
                     (Sends_password_in_clear(c.url) ? "in clear" : "");
  return Pad_text(line, LineWidth);
}

void Draw_frame() {
  Draw_window(2, List_top(), 79, List_top() + 17, Config.WindowBg, Config.WindowFg, "Connections");
  Write_at(LineColumn, List_top() + 1,
           Pad_text("BBS id", IdWidth) + Pad_text("URL", UrlWidth) + Pad_text("User", UserWidth) + "Password");
  Write_at(LineColumn, List_top() + 2, std::string(LineWidth, '\xC4'));
  Write_centered("[ins] - add  *  [enter] - edit  *  [del] - delete  *  [esc] - back", List_top() + 16);
}

void Draw_lines(const std::vector<Connection>& list, const ListPosition& at) {
  const int count = static_cast<int>(list.size());
  for (int r = 0; r < PageRows; ++r) {
    int i = at.Top + r;
    Text_color(i == at.Cursor && i < count ? Config.WindowHighlight : Config.WindowFg);
    std::string line = Blanks(LineWidth);
    if (i < count) line = Connection_line(list[static_cast<std::size_t>(i)]);
    else if (i == 0) line = Pad_text("No connections yet: press Ins to add one.", LineWidth);
    Write_at(LineColumn, First_line_row() + r, line);
  }
  Text_color(Config.WindowFg);
  std::string note = count > 0 ? Clear_text_note(list[static_cast<std::size_t>(at.Cursor)].url) : "";
  Write_at(LineColumn, Note_row(), Pad_text(note, LineWidth));
}

// After a deletion the highlight stays on a connection that is still there.
void Keep_in_list(ListPosition& at, int count) {
  int cursor = std::min(at.Cursor, std::max(count - 1, 0));
  int top = std::clamp(at.Top, 0, std::max(count - PageRows, 0));
  if (cursor < top) top = cursor;
  if (cursor - top >= PageRows) top = cursor - PageRows + 1;
  at = {cursor, cursor - top, top};
}

// --- The edit dialog -------------------------------------------------------

int Dialog_top() { return DialogTop + 3; }

void Draw_dialog(const std::string& title, const Connection& c) {
  const int top = Dialog_top();
  Draw_window(3, top, 78, top + 11, Config.WindowBg, Config.WindowFg, title);
  Write_at(5, top + 2, "BBS id:");
  Write_at(5, top + 3, "URL:");
  Write_at(5, top + 4, "User:");
  Write_at(5, top + 5, "Password:");
  // Only a password already stored can be kept or cleared.
  if (!c.password.empty()) Write_at(5, top + 8, "An empty password field keeps the password; a single - clears it.");
  Write_at(5, top + 9, "Without a password the netrc file is used, else the call asks.");
  Text_color(Config.WindowHighlight);
  Write_at(FieldColumn, top + 2, Pad_text(Shown(c.id), 8));
  Write_at(FieldColumn, top + 3, Pad_text(Shown(c.url), UrlLength));
  Write_at(FieldColumn, top + 4, Pad_text(Shown(c.user), UserLength));
  Write_at(FieldColumn, top + 5, Pad_text(c.password.empty() ? "" : "(set)", PasswordLength));
  Text_color(Config.WindowFg);
  Write_at(5, top + 6, Pad_text(Clear_text_note(c.url), 72));
}

// A question or a fault on the dialog's last text row; the key that answers.
uint8_t Ask_in_dialog(const std::string& text) {
  Text_color(Config.WindowFg);
  Write_at(5, Dialog_top() + 10, Pad_text(text, 72));
  uint8_t key = Read_key();
  Skip_second_key();
  return key;
}

std::string What_is_wrong(const Connection& c, const std::vector<Connection>& list, int editing) {
  if (std::string problem = Check_connection_id(c.id); !problem.empty()) return problem;
  for (std::size_t i = 0; i < list.size(); ++i)
    if (static_cast<int>(i) != editing && Upper_text(list[i].id) == Upper_text(c.id))
      return "There is a connection to " + c.id + " already";
  return Check_connection_url(c.url);
}

// Edits c field by field; true when the user saves it. `editing` is its
// place in the list, -1 for a new one.
bool Edit_connection(Connection& c, const std::vector<Connection>& list, int editing) {
  const std::string title = editing < 0 ? "New connection" : "Connection";
  Connection edited = c;
  for (;;) {
    Draw_dialog(title, edited);
    const int top = Dialog_top();
    Text_color(Config.WindowHighlight);
    edited.id = Cp437_to_utf8(Text_field(FieldColumn, top + 2, 8, Shown(edited.id)));
    edited.url = Cp437_to_utf8(Text_field(FieldColumn, top + 3, UrlLength, Shown(edited.url)));
    Text_color(Config.WindowFg);
    Write_at(5, top + 6, Pad_text(Clear_text_note(edited.url), 72));
    Text_color(Config.WindowHighlight);
    edited.user = Cp437_to_utf8(Text_field(FieldColumn, top + 4, UserLength, Shown(edited.user)));
    std::string typed;
    if (Secret_field(FieldColumn, top + 5, PasswordLength, typed) && !typed.empty())
      edited.password = typed == ClearPassword ? "" : Cp437_to_utf8(typed);
    Write_at(FieldColumn, top + 5, Pad_text(edited.password.empty() ? "" : "(set)", PasswordLength));

    std::string problem = What_is_wrong(edited, list, editing);
    if (!problem.empty()) {
      Text_color(Config.WindowFg);
      Write_at(5, top + 6, Pad_text(Shown(problem) + ".", 72));
      uint8_t key = Ask_in_dialog("Edit again? (Y/n)");
      if (key == 'n' || key == 'N' || key == Key::Esc) return false;
      continue;
    }
    uint8_t key = Ask_in_dialog("Save this connection? (Y/n)");
    if (key == 'n' || key == 'N' || key == Key::Esc) return false;
    c = edited;
    return true;
  }
}

// The list goes to the file as it is now; on failure the file and the
// screen stay as they were.
void Save(std::vector<Connection>& list, const std::vector<Connection>& before) {
  std::string error;
  if (Write_connections(Connections_path(), list, error)) return;
  Notice_window("Connections", {Shown(error)});
  list = before;
}

bool Delete_confirmed(const Connection& c) {
  Draw_window(10, 10, 70, 14, Config.WindowBg, Config.WindowFg, "");
  Write_centered("Do you really want to delete the connection " + Shown(c.id) + "? (y/N)", 12);
  uint8_t key = Read_key();
  Skip_second_key();
  return key == 'y' || key == 'Y';
}

}  // namespace

void Connections_screen() {
  const int16_t help_before = Program.HelpContext;
  Program.HelpContext = ConnectionsHelpTopic;
  std::vector<Connection> list;
  std::string error;
  if (!Read_connections(Connections_path(), list, error)) {
    Notice_window("Connections", {Shown(error)});
    Program.HelpContext = help_before;
    return;
  }
  ListPosition at;
  Draw_frame();
  for (;;) {
    Draw_lines(list, at);
    uint8_t key = Read_key();
    const int count = static_cast<int>(list.size());
    if (List_key(at.Cursor, at.Row, at.Top, count, PageRows, key) != 2) continue;
    if (Alt_pressed() || Ctrl_pressed()) continue;
    const std::vector<Connection> before = list;
    if (key == Key::Esc) break;
    if (key == Key::F1) {
      Show_help(ConnectionsHelpTopic);
    } else if (key == Key::Ins) {
      Connection added;
      if (Edit_connection(added, list, -1)) {
        list.push_back(added);
        Save(list, before);
        at.Cursor = static_cast<int>(list.size()) - 1;
        at.Top = std::max(at.Cursor - PageRows + 1, std::min(at.Top, at.Cursor));
        at.Row = at.Cursor - at.Top;
      }
    } else if (key == Key::Enter && count > 0) {
      Connection& c = list[static_cast<std::size_t>(at.Cursor)];
      if (Edit_connection(c, list, at.Cursor)) Save(list, before);
    } else if (key == Key::Del && count > 0) {
      if (Delete_confirmed(list[static_cast<std::size_t>(at.Cursor)])) {
        list.erase(list.begin() + at.Cursor);
        Save(list, before);
      }
    } else {
      continue;
    }
    Keep_in_list(at, static_cast<int>(list.size()));
    Draw_frame();
  }
  Program.HelpContext = help_before;
}
