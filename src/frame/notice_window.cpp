/*
 * Breaks the caller's lines into rows, sizes a window around them and redraws it until a key
 * closes it. Wrapping comes first because width, height and scrolling are all reckoned from
 * finished rows. The screen underneath is not put back here.
 */
#include "frame/notice_window.h"

#include <algorithm>

#include "state/config_record.h"
#include "tools/help_viewer.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"
#include "ui/text_utils.h"

namespace {

constexpr std::size_t MostColumns = 74;
constexpr const char* ContinuationIndent = "  ";
constexpr int FewestColumns = 30;
constexpr int LowestBottom = 23;  // the shadow keeps row 25's hint clear

// A line too long for the window goes on in rows indented by two blanks,
// so that each line still stands out as one.
std::vector<std::string> Wrapped(const std::vector<std::string>& lines) {
  std::vector<std::string> rows;
  for (const std::string& line : lines) {
    // An empty line skips both the loop and the last push, so its blank row is added here.
    if (line.empty()) rows.emplace_back();
    std::size_t pos = 0;
    std::string indent;
    // The indent counts towards the width: the first row holds up to 74 characters, later ones 72.
    while (line.size() - pos > MostColumns - indent.size()) {
      RowBreak cut = Word_break(line, pos, MostColumns - indent.size(), line.size());
      rows.push_back(indent + line.substr(pos, cut.End - pos));
      pos = cut.Next;
      indent = ContinuationIndent;
    }
    if (pos < line.size()) rows.push_back(indent + line.substr(pos));
  }
  return rows;
}

}  // namespace

void Notice_window(const std::string& title, const std::vector<std::string>& lines) {
  const std::vector<std::string> rows = Wrapped(lines);
  int columns = std::max(FewestColumns, static_cast<int>(title.size()) + 4);
  for (const std::string& row : rows) columns = std::max(columns, static_cast<int>(row.size()));
  columns = std::min(columns, static_cast<int>(MostColumns));
  // At 74 columns the frame runs from 1 to 78, at 30 from 23 to 56.
  const int left = 40 - columns / 2 - 2;
  const int right = left + columns + 3;
  const int top = DialogTop + 2;
  // Caps the rows so that bottom never passes LowestBottom.
  const int shown = std::min(static_cast<int>(rows.size()), LowestBottom - top - 3);
  const int bottom = top + shown + 3;

  int first = 0;
  for (;;) {
    Draw_window(left, top, right, bottom, Config.WindowBg, Config.WindowFg, title);
    for (int r = 0; r < shown; ++r)
      Write_at(left + 2, top + 2 + r, Pad_text(rows[static_cast<std::size_t>(first + r)], columns));
    uint8_t key = Read_key();
    if (key == Key::F1) {
      Show_help(0);
      continue;
    }
    // When all rows fit, View_key is not asked, so arrow keys close the window too.
    if (static_cast<int>(rows.size()) > shown && View_key(first, static_cast<int>(rows.size()), shown, key)) continue;
    Skip_second_key();
    return;
  }
}
