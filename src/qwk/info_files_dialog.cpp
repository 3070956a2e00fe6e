// The window (29, DialogTop + 2)-(52, DialogTop + 7) with the four entries
// at column 31; the names come from control.dat (the loader leaves a name
// empty when its file is not in the packet) and the files lie in TempDir.
#include "qwk/info_files_dialog.h"

#include <string>

#include "host/dos_files.h"
#include "qwk/info_file_viewer.h"
#include "qwk/packet_model.h"
#include "state/config_record.h"
#include "ui/keyboard.h"
#include "ui/list_key.h"
#include "ui/screen.h"

namespace {

constexpr int EntryCount = 4;
constexpr int PageSize = 3;  // PgDn and PgUp move three entries

std::string Info_file_name(int k) {
  switch (k) {
    case 0: return Packet.WelcomeFile.str();
    case 1: return Packet.NewsFile.str();
    case 2: return Packet.GoodbyeFile.str();
    default: return Packet.NewFilesFile.str();
  }
}

void Draw_entries(int highlighted) {
  static const char* const Labels[EntryCount] = {"Welcome", "News", "Goodbye", "New files"};
  for (int k = 0; k < EntryCount; ++k) {
    Text_color(k == highlighted ? Config.WindowHighlight : Config.WindowFg);
    Write_at(31, DialogTop + 3 + k, std::string(Labels[k]) + (Info_file_name(k).empty() ? "" : " (included)"));
  }
}

}  // namespace

void Info_files_dialog() {
  Draw_window(29, DialogTop + 2, 52, DialogTop + 7, Config.WindowBg, Config.WindowFg, "Info files");
  int cursor = 0, row = 0, top = 0;
  for (;;) {
    Draw_entries(cursor);
    uint8_t key = Read_key();
    if (key == Key::Esc) return;
    if (key == Key::Enter || key == ' ') break;
    List_key(cursor, row, top, EntryCount, PageSize, key);
  }
  const std::string name = Info_file_name(cursor);
  const std::string path = Config.TempDir.str() + "/" + name;
  if (!name.empty() && File_is_regular(path))
    Show_info_file(path);
  else
    Message_box("File not included in this packet");
}
