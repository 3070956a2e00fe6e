// The help window: (4, 3)-(77, 23) in the window colours, 19 text rows of 72
// columns from screen row 4, column 5. While it is open the reader's text
// state points at the help topic, so scrolling uses the reader's own
// operations; the message, its colours, the settings, the text attribute and
// every screen cell are copied before and put back after.
#include "tools/help_viewer.h"

#include <algorithm>
#include <filesystem>
#include <optional>
#include <system_error>

#include "host/dos_files.h"
#include "host/video.h"
#include "qwk/qwk_header.h"
#include "reader/reader_state.h"
#include "reader/text_viewer.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

namespace {

constexpr const char* HelpFileName = "zt.hlp";
constexpr std::size_t KeptLineLength = 80;
constexpr int WindowColumns = 72;
constexpr int HelpTop = 4;
constexpr int HelpRows = 19;

// The copy installed with the program: <prefix>/share/zantrel beside <prefix>/bin.
std::string Installed_help_file() {
  std::error_code error;
  std::filesystem::path exe = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return "";
  return (exe.parent_path().parent_path() / "share" / "zantrel" / HelpFileName).string();
}

// One text line: CR LF or LF ends it; the last line may end without either.
bool Next_line(const std::string& text, std::size_t& at, std::string& line) {
  if (at >= text.size()) return false;
  std::size_t end = text.find('\n', at);
  if (end == std::string::npos) end = text.size();
  line = text.substr(at, end - at);
  if (!line.empty() && line.back() == '\r') line.pop_back();
  if (line.size() > KeptLineLength) line.resize(KeptLineLength);
  at = end + 1;
  return true;
}

// What the viewer takes over from the screen it opens on, besides the
// reader's text.
struct Borrowed {
  ShownMessage Shown = Keep_shown_message();
  ConfigRecord Settings = Config;
  uint8_t Attr = TextAttr;
  VideoMemory Screen = Video;

  void put_back() {
    Restore_shown_message(std::move(Shown));
    Config = Settings;
    TextAttr = Attr;
    Video = Screen;
  }
};

void Draw_help_text() {
  const std::string& buffer = Reader.TextBuffer;
  const uint8_t attr = static_cast<uint8_t>(Config.MessageFg + 16 * Config.MessageBg);
  std::size_t offset = static_cast<std::size_t>(Reader.TopOffset);
  for (int i = 0; i < HelpRows; ++i) {
    bool is_line = Reader.TopLine + i < Reader.LineCount;
    int column = 0;
    if (is_line) {
      for (; offset < buffer.size() && buffer[offset] != QwkLineEnd; ++offset, ++column)
        if (column < WindowColumns) Video.at(5 + column, HelpTop + i) = Cp437_cell(static_cast<uint8_t>(buffer[offset]), attr);
      ++offset;
    }
    for (; column < WindowColumns; ++column) Video.at(5 + column, HelpTop + i) = Cell{' ', attr};
  }
}

}  // namespace

std::string Help_file_path() {
  std::string own = Config.ProgramDir.str() + "/" + HelpFileName;
  if (File_is_regular(own)) return own;
  std::string installed = Installed_help_file();
  if (!installed.empty() && File_is_regular(installed)) return installed;
  return std::string(ZANTREL_DATA_DIR) + "/" + HelpFileName;
}

HelpText Load_help(int topic, const std::string& path) {
  HelpText help{0, ""};
  std::optional<std::string> file = Read_whole_file(path);
  if (!file) return help;
  const std::string key = std::to_string(topic);
  std::size_t at = 0;
  std::string line;
  bool found = false;
  while (!found && Next_line(*file, at, line)) found = line == key;
  if (!found) return help;
  help.Block.reserve(file->size() / 16 * 16 + 16);
  while (Next_line(*file, at, line) && line != "---") {
    help.Block += line;
    help.Block += static_cast<char>(QwkLineEnd);
    ++help.LineCount;
  }
  // The tail of empty lines lets the reader's scrolling run past the last line.
  std::size_t block_size = std::max(file->size() / 16 * 16 + 16, help.Block.size() + HelpRows + 1);
  help.Block.resize(block_size, static_cast<char>(QwkLineEnd));
  return help;
}

HelpText Load_help(int topic) { return Load_help(topic, Help_file_path()); }

void Show_help(int topic) {
  if (topic == 0) topic = Program.HelpContext;
  HelpText help = Load_help(topic);
  if (help.LineCount == 0) return;

  Borrowed borrowed;
  Reader.TextBuffer = std::move(help.Block);
  Reader.LineCount = help.LineCount;
  Reader.TopLine = 0;
  Reader.TopOffset = 0;
  Config.TextTop = HelpTop;
  Config.TextRows = HelpRows;
  Config.MessageBg = Config.WindowBg;
  Config.MessageFg = Config.WindowFg;

  Wait_retrace();
  Draw_window(4, 3, 77, 23, Config.WindowBg, Config.WindowFg, "");
  Draw_help_text();
  for (uint8_t key = Read_key(); key != Key::Esc; key = Read_key())
    if (Scroll_text_key(key == Key::Enter ? static_cast<uint8_t>(' ') : key)) Draw_help_text();
  borrowed.put_back();
}
