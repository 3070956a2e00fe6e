// The signature and tagline file dialogs share one window on rows
// DialogTop + 2 .. DialogTop + 8: the prompt on row DialogTop + 4, the name
// on the row below, the browse hint on row DialogTop + 7.
#include <string>

#include "host/dos_files.h"
#include "reader/setup_dialogs.h"
#include "records/bbs_record.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/screen.h"
#include "ui/text_field.h"

std::string Ask_file_name(const std::string& title, const std::string& prompt, const std::string& initial) {
  Draw_window(5, DialogTop + 2, 75, DialogTop + 8, Config.WindowBg, Config.WindowFg, title);
  Write_at(7, DialogTop + 4, prompt);
  Write_centered("[alt-b] - browse", DialogTop + 7);
  Program.InputBrowseEnabled = 1;
  DirGuard back;
  Change_directory(Config.ProgramDir);
  Text_color(Config.WindowHighlight);
  std::string name = Text_field(7, DialogTop + 5, 67, initial);
  Program.InputBrowseEnabled = 0;
  return name;
}

void Signature_file_dialog() {
  BbsRecord.BbsSigFile = Ask_file_name("", "Enter your signature file for current bbs:", BbsRecord.BbsSigFile.str()).substr(0, 80);
  Program.CurrentSigFile = BbsRecord.BbsSigFile.str();
}

void Tagline_file_dialog() {
  Config.TaglineFile = Ask_file_name("", "Enter your tagfile file:", Config.TaglineFile.str()).substr(0, 40);
}
