// "Strings..         ": the open BBS's reply header line and the reader
// signature.
#include <string>

#include "records/bbs_record.h"
#include "setup/setting_screen.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

int Top = 0;

// Label and value up to column 78; a longer stored value is cut there so
// that it stays inside the window.
std::string Line(int i) {
  std::string line = i == 0 ? "Reply header line: " + BbsRecord.BbsReplyHeaderLine.str()
                            : "Reader sig: " + Config.ReaderSig.str();
  return Pad_text(line, 75);
}

bool Edit(int i) {
  if (i == 0)
    BbsRecord.BbsReplyHeaderLine = Text_field(23, Top + 1, 55, BbsRecord.BbsReplyHeaderLine.str());
  else
    Config.ReaderSig = Text_field(16, Top + 2, 62, Config.ReaderSig.str());
  return false;
}

}  // namespace

void Strings_setup(int top) {
  Top = top;
  Run_setting_screen(SettingScreen{2, top, 79, top + 3, 4, 2, 52, false, Line, Edit});
}
