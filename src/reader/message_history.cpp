/*
 * Lets the user pick from the messages in Program.MessageHistory. The entries are read once,
 * before the window opens, and a failed read ends the call with a status text and -1. After that
 * each key moves the highlight or ends the loop, and the rows are redrawn from the entries kept.
 * Slot k of the history and entry k belong together, and a negative slot is empty.
 */
#include "reader/message_history.h"

#include <array>
#include <string>

#include "reader/conference_name.h"
#include "reader/list_lines.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr int Rows = 10;

void Draw_rows(const std::array<PersonalEntry, Rows>& entries, int highlight) {
  for (int k = 0; k < Rows; ++k) {
    int row = DialogTop + 3 + k;
    Text_color(k == highlight ? Config.WindowHighlight : Config.WindowFg);
    // Blanking columns 3 to 77 first removes the old text and carries the highlight colour across
    // the row.
    Write_at(3, row, std::string(75, ' '));
    int32_t index = Program.MessageHistory[static_cast<std::size_t>(k)];
    if (index < 0) {
      Write_at(4, row, "< no message >");
      continue;
    }
    const PersonalEntry& e = entries[static_cast<std::size_t>(k)];
    // Cut to end before the names at column 25, however long the numbers.
    std::string first = std::to_string(index + 1) + " (" + std::to_string(e.Conference) + " " +
                        Conference_name(e.Conference).substr(0, 11);
    Write_at(4, row, first.substr(0, 19) + ")");
    const EntryFields f = Entry_fields(e);
    // 30 characters from column 25 end at column 54; the subject's 3 + 18 from column 56 end at
    // 76, within the blanked row.
    Write_fields_at(25, row, (f.From + " => " + f.To).substr(0, 30), {&f.OwnFrom, &f.OwnTo});
    Write_fields_at(56, row, "S: " + f.Subject.substr(0, 18), {&f.OwnSubject});
  }
}

}  // namespace

int32_t Show_msghistory() {
  std::array<PersonalEntry, Rows> entries{};
  {
    DosFile messages(Config.TempDir.str() + "/messages.dat", DosFile::Mode::Read);
    for (int k = 0; k < Rows; ++k) {
      int32_t index = Program.MessageHistory[static_cast<std::size_t>(k)];
      // The entry of an empty slot stays blank; Draw_rows tests the slot before it uses the entry.
      if (index < 0) continue;
      if (!Read_entry(messages, index, entries[static_cast<std::size_t>(k)])) {
        Show_status("Show_msghistory: Read error.");
        return -1;
      }
    }
  }

  Draw_window(2, DialogTop + 2, 78, DialogTop + 13, Config.WindowBg, Config.WindowFg, "Message history");
  int highlight = 0;
  for (;;) {
    Draw_rows(entries, highlight);
    switch (Read_key()) {
      case Key::Esc: return -1;
      // An empty slot returns its own negative value, which the caller takes as no choice.
      case Key::Enter: return Program.MessageHistory[static_cast<std::size_t>(highlight)];
      case Key::Down:
        if (highlight < Rows - 1) ++highlight;
        break;
      case Key::Up:
        if (highlight > 0) --highlight;
        break;
      case Key::PgDn: case Key::End: highlight = Rows - 1; break;
      case Key::PgUp: case Key::Home: highlight = 0; break;
      default: break;
    }
  }
}
