// "Programs & dirs.. ": the download and upload directories, the editor, the
// default signature file and the archivers, each typed into a field.
#include <string>

#include "host/video.h"
#include "setup/setting_screen.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

constexpr int WindowRight = 68;
constexpr int FieldColumn = 35;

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

// Every line takes its record's whole capacity, as far as the row allows:
// the Linux commands and paths are longer than 32 characters, and a
// directory may be a home's deep subdirectory.
int Field_length(int i) {
  if (i <= 1) return VideoColumns - FieldColumn + 1;  // of 80
  return 40;
}

// The longer fields run past the window's right edge: what they covered
// there, the reader or the packet manager, is put back as it was.
bool Edit(int i) {
  const int row = DialogTop + 2 + i;
  Cell behind[VideoColumns];
  for (int c = 1; c <= VideoColumns; ++c) behind[c - 1] = Video.at(c, row);
  Store(i, Text_field(FieldColumn, row, Field_length(i), Value(i)));
  for (int c = WindowRight + 1; c <= VideoColumns; ++c) Video.at(c, row) = behind[c - 1];
  return false;
}

}  // namespace

void Programs_setup() {
  Run_setting_screen(SettingScreen{12, DialogTop + 1, WindowRight, DialogTop + 14, 14, 12, -1, false, Line, Edit});
}
