// Drawing a tagline from the user's tagline file, at random or from the
// pick list of its usable lines. The list window spans columns 2..79 and
// rows DialogTop + 1..DialogTop + 17: 15 lines of 74 characters from
// column 4, and the position "(k/n)" in the bottom border.
#include "replies/taglines.h"

#include <optional>

#include "host/dos_files.h"
#include "host/user_text.h"
#include "host/random.h"
#include "replies/macro_expansion.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr std::size_t MaxLine = 255;
constexpr std::size_t ListWidth = 74;
constexpr uint16_t ListRows = 15;
constexpr unsigned MaxTries = 65535;
constexpr char CtrlZ = 0x1A;

bool Usable(const std::string& line) { return !line.empty() && line[0] != ';'; }

// A random count of Down moves from the first entry, as the list would make them.
void Random_position(int& cursor, int& row, int& top, uint16_t count) {
  cursor = row = top = 0;
  for (uint16_t moves = Random_int(count); moves > 0; --moves) List_key(cursor, row, top, count, ListRows, Key::Down);
}

void Draw_list(const std::vector<TaglineEntry>& entries, int cursor, int top) {
  for (int i = 0; i < ListRows; ++i) {
    std::size_t index = static_cast<std::size_t>(top + i);
    std::string text = index < entries.size() ? entries[index].Line.str() : std::string();
    Text_color(static_cast<int>(index) == cursor ? Config.WindowHighlight : Config.WindowFg);
    Write_at(4, DialogTop + i + 2, Pad_text(text, ListWidth));
  }
  Text_color(Config.WindowFg);
  Write_at(65, DialogTop + 17,
           " (" + std::to_string(cursor + 1) + "/" + std::to_string(entries.size()) + ") \xC4\xC4\xC4");
}

}  // namespace

std::string Tagline_path(const std::string& file) {
  if (file.find('/') != std::string::npos) return file;
  return Config.ProgramDir.str() + "/" + file;
}

std::vector<std::string> Read_tagline_lines(const std::string& path) {
  std::vector<std::string> lines;
  std::optional<std::string> bytes = Read_whole_file(path);
  if (!bytes) return lines;
  std::string text = Text_from_user(bytes->substr(0, bytes->find(CtrlZ)));
  std::size_t from = 0;
  while (from < text.size()) {
    std::size_t end = text.find('\n', from);
    if (end == std::string::npos) end = text.size();
    std::string line = text.substr(from, end - from);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MaxLine) line.resize(MaxLine);
    lines.push_back(line);
    from = end + 1;
  }
  return lines;
}

std::vector<TaglineEntry> Tagline_entries(const std::vector<std::string>& lines) {
  std::vector<TaglineEntry> entries;
  for (std::size_t i = 0; i < lines.size(); ++i) {
    if (!Usable(lines[i])) continue;
    TaglineEntry entry{};
    entry.LineIndex = static_cast<uint16_t>(i);
    entry.Line = lines[i];
    entries.push_back(entry);
  }
  return entries;
}

std::string Random_tagline(const std::string& file) {
  if (file.empty()) return "";
  // Read once: every try would read the same lines again.
  std::vector<std::string> lines = Read_tagline_lines(Tagline_path(file));
  if (lines.empty()) return "";
  const uint16_t count = static_cast<uint16_t>(lines.size() < 65535 ? lines.size() : 65535);
  // Expanding keeps a line's first character, so it never makes a comment or
  // an empty line usable; expanding only usable lines gives the same tagline
  // without drawing nested taglines for every comment of a file naming itself.
  std::string line;
  bool expanded = false;
  for (unsigned tries = 0; tries < MaxTries; ++tries) {
    line = lines[Random_int(count)];
    expanded = Usable(line);
    if (expanded && Usable(line = Expand_tagline(line))) return line;
  }
  return expanded ? line : Expand_tagline(line);
}

std::string Select_tagline(const std::string& file) {
  Cursor_off();
  if (file.empty()) return "";
  const std::string path = Tagline_path(file);
  std::vector<std::string> lines = Read_tagline_lines(path);
  if (lines.empty()) return "";
  if (lines.size() * sizeof(TaglineEntry) > TaglineListBytes) {
    Message_box("Not enough memory to load taglines.");
    return Random_tagline(path);
  }

  std::vector<TaglineEntry> entries = Tagline_entries(lines);
  const uint16_t count = static_cast<uint16_t>(entries.size());
  if (count == 0) return "";
  int cursor = 0, row = 0, top = 0;
  Random_position(cursor, row, top, count);

  Draw_window(2, DialogTop + 1, 79, DialogTop + 17, Config.WindowBg, Config.WindowFg,
              "Select a tagline ([r] selects randomly)");
  Text_background(Config.WindowBg);
  Draw_list(entries, cursor, top);

  int chosen = -1;
  for (;;) {
    uint8_t key = Read_key();
    if (key == Key::Esc) break;
    if (key == Key::Enter) {
      chosen = entries[static_cast<std::size_t>(cursor)].LineIndex;
      break;
    }
    if (key == 'r' || key == 'R') Random_position(cursor, row, top, count);
    if (List_key(cursor, row, top, count, ListRows, key) != 0) Draw_list(entries, cursor, top);
  }
  entries.clear();
  if (chosen < 0) return "";

  // The whole line, not the list's 74 characters.
  lines = Read_tagline_lines(path);
  if (static_cast<std::size_t>(chosen) >= lines.size()) return "";
  return Expand_tagline(lines[static_cast<std::size_t>(chosen)]);
}
