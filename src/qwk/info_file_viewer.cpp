// Page rows 1..24; row 25 and below are never drawn. Colours carry from one
// line to the next as they would on a console that received the file from
// its start, so a page that starts inside the file has the colours its
// first line would have had: they are followed once, when the file is read.
#include "qwk/info_file_viewer.h"

#include <algorithm>
#include <optional>

#include "host/dos_files.h"
#include "ui/ansi_console.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"

namespace {

constexpr int PageLines = 24;
constexpr std::size_t MaxLineLength = 255;
constexpr char EndOfFileMark = '\x1A';

struct InfoFile {
  std::vector<std::string> Lines;
  std::vector<AnsiColours> StartColours;  // the colours as each line begins
};

void Draw_page(const InfoFile& file, int first) {
  const int shown = std::min<int>(PageLines, static_cast<int>(file.Lines.size()));
  AnsiConsole console(1, PageLines);
  if (shown > 0) console.colours = file.StartColours[static_cast<std::size_t>(first)];
  for (int i = 0; i < shown; ++i) {
    console.go_to(1, 1 + i);
    console.write(file.Lines[static_cast<std::size_t>(first + i)]);
    console.blank_to_end_of_row();
  }
}

}  // namespace

std::vector<std::string> Info_file_lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::size_t end_of_text = std::min(bytes.find(EndOfFileMark), bytes.size());
  std::size_t at = 0;
  while (at < end_of_text) {
    std::size_t end = std::min(bytes.find('\n', at), end_of_text);
    std::string line = bytes.substr(at, end - at);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    if (line.size() > MaxLineLength) line.resize(MaxLineLength);
    lines.push_back(std::move(line));
    at = end + 1;
  }
  return lines;
}

void Show_info_file(const std::string& path) {
  std::optional<std::string> bytes = Read_whole_file(path);
  if (!bytes) {
    Message_box("File not found (" + path + ")");
    return;
  }
  InfoFile file;
  file.Lines = Info_file_lines(*bytes);
  file.StartColours.reserve(file.Lines.size());
  AnsiColours colours;
  for (const std::string& line : file.Lines) {
    file.StartColours.push_back(colours);
    AnsiConsole::follow_colours(line, colours);
  }

  const uint8_t attr = TextAttr;
  Text_color(7);
  Text_background(0);
  Clear_screen();
  const int count = static_cast<int>(file.Lines.size());
  int first = 0;
  for (;;) {
    Draw_page(file, first);
    uint8_t key = Read_key();
    if (key == Key::Esc || key == Key::Enter) break;
    View_key(first, count, PageLines, key);
  }
  TextAttr = attr;
}
