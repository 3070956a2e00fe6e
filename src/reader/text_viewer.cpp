// The viewer's buffer takes the place of the reader's TextBuffer while it
// runs: the file's lines, each cut to 80 characters and ended by E3h, then
// empty filler lines for a full screen, and one colour per line.
#include "reader/text_viewer.h"

#include <sys/stat.h>

#include <algorithm>
#include <new>
#include <optional>

#include "host/dos_files.h"
#include "host/user_text.h"
#include "qwk/long_headers.h"
#include "qwk/qwk_header.h"
#include "reader/message_render.h"
#include "reader/reader_loop.h"
#include "reader/reader_screen.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

// Shows a text file in the reader's own text area by lending it the Reader fields that otherwise
// hold the open message. The file is read up to a byte limit, split into lines, put into Reader
// and drawn; a key loop then runs until a key closes the view, and the message is put back.
// View_file_screen wraps this in a full-screen layout by changing Config meanwhile. The scroll
// code works on whatever Reader and Config.TextRows hold, so both must be set before a key is
// handled.
constexpr std::size_t FillerBytes = 4000;

// The first ViewerLimit bytes of a regular file; a file cut there keeps
// only its complete lines.
std::optional<std::string> Read_capped(const std::string& name) {
  DosFile file(name, DosFile::Mode::Read);
  struct stat st;
  // A directory or device counts as a missing file, so the caller has one failure to report.
  if (!file.is_open() || ::fstat(fileno(file.handle()), &st) != 0 || !S_ISREG(st.st_mode)) return std::nullopt;
  std::string bytes(static_cast<std::size_t>(ViewerLimit), '\0');
  bytes.resize(file.read(bytes.data(), bytes.size()));
  if (st.st_size > ViewerLimit) {
    std::size_t last_end = bytes.rfind('\n');
    // Without a line end in the whole block there is nothing to cut back to, and all of it stays.
    if (last_end != std::string::npos) bytes.resize(last_end + 1);
  }
  return bytes;
}

// The lines as the viewer holds them; returns how many.
// A UTF-8 file keeps its characters beside the buffer, each line at its
// place there (chars and LineSources), for the screen to show them.
int32_t Load_lines(const std::string& text, std::string& buffer, std::u32string* chars) {
  int32_t count = 0;
  std::size_t pos = 0;
  // A 1Ah byte ends the text; without one, find gives npos and the size is the smaller.
  const std::size_t end = std::min(text.size(), text.find('\x1A'));
  while (pos < end) {
    // A line adds at most ViewerLineWidth bytes and its end, so the buffer never passes
    // ViewerLimit; later lines are dropped.
    if (static_cast<int32_t>(buffer.size()) + ViewerLineWidth >= ViewerLimit) break;
    std::size_t stop = std::min(end, text.find('\n', pos));
    std::size_t length = stop - pos;
    // Only a CR before a line feed goes: "ab\r\ncd" gives "ab" and "cd", but a CR that ends the
    // text stays.
    if (length > 0 && stop < end && text[stop - 1] == '\r') --length;
    const std::size_t cut = std::min<std::size_t>(length, ViewerLineWidth);
    if (chars) {
      // One offset serves both strings, as chars grows by one character for each byte of buffer,
      // line ends included.
      Reader.LineSources.push_back(static_cast<int32_t>(buffer.size()));
      // Converted whole and cut afterwards, since a cut by bytes could split a UTF-8 character.
      MessageChars line = Field_in_chars(std::string_view(text).substr(pos, length), TextCharset::Utf8);
      if (line.Chars.empty()) line.Chars.assign(line.Cp437.size(), U' ');
      line.Cp437.resize(std::min(line.Cp437.size(), static_cast<std::size_t>(ViewerLineWidth)));
      line.Chars.resize(line.Cp437.size());
      buffer += line.Cp437;
      *chars += line.Chars;
      *chars += U'\n';
    } else {
      buffer.append(text, pos, cut);
    }
    buffer += QwkLineEnd;
    ++count;
    pos = stop + 1;
  }
  return count;
}

bool Can_scroll_down() {
  // The last top line leaves one filler row under the text: with 100 lines and 20 rows it is 81,
  // showing 81 to 99 and a blank.
  return Config.TextRows < Reader.LineCount && Reader.TopLine < Reader.LineCount - Config.TextRows + 1;
}

void To_first_line() {
  Reader.TopLine = 0;
  Reader.TopOffset = 0;
}

// One key of the viewer; false when it closes the viewer.
bool Viewer_key(uint8_t key, ViewMode mode) {
  // Enter pages down in a text file and closes the view in the other modes.
  if (key == Key::Enter) key = mode == ViewMode::TextFile ? static_cast<uint8_t>(' ') : Key::Esc;
  if (key == Key::Esc) return false;
  if (Scroll_text_key(key)) Draw_text();
  return true;
}

}  // namespace

// Only moves the position; true tells the caller to draw the text again.
bool Scroll_text_key(uint8_t key) {
  const int32_t rows = Config.TextRows;
  switch (key) {
    case Key::Down:
      if (!Can_scroll_down()) return false;
      Scroll_down(1);
      return true;
    case Key::Up:
      if (!(rows < Reader.LineCount && Reader.TopLine > 0)) return false;
      Scroll_up(1);
      return true;
    case Key::Home:
      if (Reader.TopLine == 0) return false;
      To_first_line();
      return true;
    case Key::End:
      if (!Can_scroll_down()) return false;
      Scroll_down(Reader.LineCount - rows + 1 - Reader.TopLine);
      return true;
    case Key::PgUp:
      if (Reader.TopLine == 0) return false;
      if (rows < Reader.TopLine)
        Scroll_up(rows - 1);
      else
        To_first_line();
      return true;
    case Key::PgDn:
    case ' ':
      if (!Can_scroll_down()) return false;
      Scroll_down(rows - 1);
      return true;
    default: return false;
  }
}

ShownMessage Keep_shown_message() {
  // Values go in by position, so their order must match the fields of ShownMessage.
  return {Reader.TextBuffer, Reader.LineColors,  Reader.CharColors,    Reader.BufferSize, Reader.TextEnd,
          Reader.LineCount,  Reader.TopLine,     Reader.TopOffset,     Reader.AutoscrollRow, Reader.MessageView,
          Reader.TextChars,  Reader.LineSources};
}

// Moves the buffers out of kept, so a kept message can be restored only once.
void Restore_shown_message(ShownMessage&& kept) {
  Reader.TextBuffer = std::move(kept.TextBuffer);
  Reader.LineColors = std::move(kept.LineColors);
  Reader.CharColors = std::move(kept.CharColors);
  Reader.TextChars = std::move(kept.TextChars);
  Reader.LineSources = std::move(kept.LineSources);
  Reader.BufferSize = kept.BufferSize;
  Reader.TextEnd = kept.TextEnd;
  Reader.LineCount = kept.LineCount;
  Reader.TopLine = kept.TopLine;
  Reader.TopOffset = kept.TopOffset;
  Reader.AutoscrollRow = kept.AutoscrollRow;
  Reader.MessageView = kept.MessageView;
}

void View_text_file(const std::string& name, ViewMode mode, bool in_utf8) {
  std::optional<std::string> bytes = Read_capped(name);
  if (!bytes) {
    Show_status("Error: File not found.");
    return;
  }
  ShownMessage reader = Keep_shown_message();
  // A file has no colours of its own: the message's must not paint it, nor
  // its characters.
  Reader.CharColors.clear();
  Reader.TextChars.clear();
  // Must be emptied before Load_lines, which appends to it directly.
  Reader.LineSources.clear();

  std::string buffer;
  std::u32string chars;
  int32_t lines = 0;
  try {
    // Room for the longest text and the filler, so the append below need not allocate outside the
    // try.
    buffer.reserve(static_cast<std::size_t>(ViewerLimit) + FillerBytes);
    lines = in_utf8 ? Load_lines(*bytes, buffer, &chars) : Load_lines(Text_from_user(*bytes), buffer, nullptr);
  } catch (const std::bad_alloc&) {
    Show_status("Out of memory!");
    return;
  }
  // Taken before the filler goes in, so it marks the end of the real text; BufferSize counts both.
  Reader.TextEnd = static_cast<int32_t>(buffer.size());
  buffer.append(FillerBytes, QwkLineEnd);
  Reader.BufferSize = static_cast<int32_t>(buffer.size());
  Reader.TextBuffer = std::move(buffer);
  Reader.LineCount = lines;
  Reader.TextChars = std::move(chars);
  To_first_line();
  Color_lines();
  // Replaces the colours from Color_lines with a single one: foreground 7 on background 1 gives 7
  // + 16 = 23.
  if (mode == ViewMode::TextFile)
    std::fill(Reader.LineColors.begin(), Reader.LineColors.end(),
              static_cast<uint8_t>(Config.MessageFg + 16 * Config.MessageBg));
  Clear_text_tail();
  Draw_text();

  do {
    if (mode == ViewMode::Reply) Draw_percent();
  } while (Viewer_key(Read_key(), mode));

  Restore_shown_message(std::move(reader));
}

void View_file_screen(const std::string& name) {
  // The whole record is kept, so any change to Config during the view is undone.
  const ConfigRecord settings = Config;
  ShownMessage shown = Keep_shown_message();
  {
    DirGuard back;
    Change_directory(Config.ProgramDir);
    Config.TextTop = 2;
    // Row 1 holds the title, so 25 screen rows leave 24 for text.
    Config.TextRows = static_cast<uint8_t>(ScreenRows - 1);
    Config.QuoteFg = Config.MessageFg;
    Text_color(Config.MessageFg);
    Text_background(Config.MessageBg);
    Clear_screen();
    Write_at(1, 1, "* File: < " + name + " >");
    View_text_file(name, ViewMode::TextFile);
    Config = settings;
    Restore_shown_message(std::move(shown));
  }
  // Runs once Config and the message are back, so it colours the message by the reader's settings.
  Color_lines();
  Redraw_screen();
}
