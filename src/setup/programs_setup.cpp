// "Programs & dirs.. ": the download and upload directories, the editor, the
// default signature file and the archivers, each typed into a field.
#include <string>

#include "reader/reader_screen.h"
#include "setup/setting_screen.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

struct ProgramLine {
  const char* Label;
  int Archiver;  // index into ArchiverCommands, -1 for the others
};

const ProgramLine Lines[12] = {
    {"Download directory : ", -1}, {"Upload directory   : ", -1}, {"Editor             : ", -1},
    {"Default sig file   : ", -1}, {"ZIP compressor     : ", 1},  {"ZIP decompressor   : ", 0},
    {"ARJ compressor     : ", 3},  {"ARJ decompressor   : ", 2},  {"RAR compressor     : ", 7},
    {"RAR decompressor   : ", 6},  {"LHA compressor     : ", 5},  {"LHA decompressor   : ", 4},
};

std::string Value(int i) {
  switch (i) {
    case 0: return Config.DownloadDir.str();
    case 1: return Config.UploadDir.str();
    case 2: return Config.EditorCommand.str();
    case 3: return Config.DefaultSigFile.str();
    default: return Config.ArchiverCommands[Lines[i].Archiver].str();
  }
}

// Stored as typed, cut to the field's capacity; nothing checks that a
// directory exists.
void Store(int i, const std::string& value) {
  switch (i) {
    case 0: Config.DownloadDir = value; break;
    case 1: Config.UploadDir = value; break;
    case 2: Config.EditorCommand = value; break;
    case 3: Config.DefaultSigFile = value; break;
    default: Config.ArchiverCommands[Lines[i].Archiver] = value; break;
  }
}

std::string Line(int i) {
  std::string line = (Lines[i].Label + Value(i)).substr(0, 60);
  return line.size() < 54 ? Pad_text(line, 54) : line;
}

// The archiver command lines take their whole capacity: the Linux ones are
// longer than 32 characters.
int Field_length(int i) { return Lines[i].Archiver >= 0 ? 40 : 32; }

bool Edit(int i) {
  Store(i, Text_field(35, DialogTop + 2 + i, Field_length(i), Value(i)));
  if (Field_length(i) == 32) return false;
  // The longer field runs past the window's right edge: what it covered
  // there is drawn again.
  Redraw_screen();
  return true;
}

}  // namespace

void Programs_setup() {
  Run_setting_screen(SettingScreen{12, DialogTop + 1, 68, DialogTop + 14, 14, 12, -1, false, Line, Edit});
}
