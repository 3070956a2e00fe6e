#include "reader/list_lines.h"

#include <algorithm>
#include <cstring>

#include "qwk/messages_file.h"
#include "qwk/packet_model.h"
#include "qwk/reply_prefix.h"
#include "reader/conference_name.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"

namespace {

constexpr int EntryLineWidth = 75;
constexpr int EntryPageLines = 10;

void Draw_entries(const std::vector<PersonalEntry>& entries, int cursor, int top, int lines) {
  for (int k = 0; k < lines; ++k) {
    std::size_t i = static_cast<std::size_t>(top + k);
    Text_color(top + k == cursor ? Config.WindowHighlight : Config.WindowFg);
    const EntryFields f = Entry_fields(entries[i]);
    // The names and the subject begin at column 23, past the number and the conference.
    const std::string line = Entry_line(entries[i], f);
    Write_at(3, DialogTop + 3 + k, line.substr(0, 22));
    Write_fields_at(3 + 22, DialogTop + 3 + k, line.substr(22), {&f.OwnFrom, &f.OwnTo, &f.OwnSubject});
  }
}

}  // namespace

void Insert_field(std::string& line, int column, const std::string& field) {
  std::size_t at = static_cast<std::size_t>(std::max(column, 1) - 1);
  line.insert(std::min(at, line.size()), field);
}

// Fields go in from the left, so one longer than its gap pushes its tail
// behind the next field; the first is cut to fit its gap, as in the
// message list, however long the number and the conference name.
std::string Entry_line(const PersonalEntry& entry, const EntryFields& fields) {
  std::string line(EntryLineWidth, ' ');
  std::string first = "#" + std::to_string(entry.Number) + " (" + std::to_string(entry.Conference) + " " +
                      Conference_name(entry.Conference);
  Insert_field(line, 1, first.substr(0, 20) + ")");
  Insert_field(line, 23, (fields.From + " => " + fields.To).substr(0, 30));
  Insert_field(line, 54, "S: " + fields.Subject.substr(0, 20));
  line.resize(EntryLineWidth);
  return line;
}

EntryFields Entry_fields(const PersonalEntry& entry) {
  EntryFields f{entry.From.str(), entry.To.str(), entry.Subject.str(), {}, {}, {}};
  if (entry.Index >= Packet.MessageIndex.size()) return f;
  const int32_t block = Packet.MessageIndex[entry.Index].Block;
  f.OwnFrom = Long_from_chars(block, f.From);
  f.OwnTo = Long_to_chars(block, f.To);
  f.OwnSubject = Long_subject_chars(block, f.Subject);
  // The names keep their letter case here, the long ones too.
  f.From = Long_from(block, f.From);
  f.To = Long_to(block, f.To);
  std::string subject = Long_subject(block, f.Subject);
  if (subject != f.Subject) f.Subject = Config.StripRe && Has_long_subject(block) ? Strip_reply_prefix(subject) : subject;
  return f;
}

void Write_fields_at(int column, int row, const std::string& text, std::initializer_list<const MessageChars*> fields) {
  Goto_xy(column, row);
  Write_chars(Line_in_own_chars(text, fields));
}

bool Read_entry(DosFile& messages, int32_t i, PersonalEntry& entry) {
  QwkHeader header;
  bool found = i >= 0 && static_cast<std::size_t>(i) < Packet.MessageIndex.size() &&
               Read_message_header(messages, Packet.MessageIndex[static_cast<std::size_t>(i)].Block, header);
  if (!found) {
    if (messages.handle() && std::ferror(messages.handle())) return false;
    std::memset(&header, ' ', sizeof header);
    header.Conference = 0;
  }
  entry = Make_personal_entry(header, static_cast<uint16_t>(i));
  return true;
}

EntryChoice Run_entry_list(const std::string& title, const std::vector<PersonalEntry>& entries, int highlight,
                           bool unmark_key) {
  // The personal and marked lists hold at most a few hundred entries.
  const int count = static_cast<int>(entries.size());
  const int lines = std::min(count, EntryPageLines);
  // The highlighted entry on the first line, unless the page would run past the end.
  int cursor = std::min(highlight, count - 1);
  int top = std::min(cursor, count - lines);
  int row = cursor - top;

  Draw_window(1, DialogTop + 2, 80, DialogTop + 13, Config.WindowBg, Config.WindowFg, title);
  Draw_entries(entries, cursor, top, lines);
  for (;;) {
    uint8_t key = Read_key();
    int32_t chosen = entries[static_cast<std::size_t>(cursor)].Index;
    if (key == Key::Esc) return {-1, false, cursor};
    if (key == Key::Enter) return {chosen, false, cursor};
    if (unmark_key && (key == 'u' || key == 'U')) return {-1, true, cursor};
    if (List_key(cursor, row, top, count, lines, key) != 0) Draw_entries(entries, cursor, top, lines);
  }
}
