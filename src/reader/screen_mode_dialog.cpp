// The screen mode dialog on rows DialogTop + 2 .. DialogTop + 7: the mode
// on row DialogTop + 4, the keys on row DialogTop + 5.
#include "reader/setup_dialogs.h"

#include <string>

#include "config/setting_names.h"
#include "state/config_record.h"
#include "ui/help_hook.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

void Screen_mode_dialog() {
  Draw_window(20, DialogTop + 2, 60, DialogTop + 7, Config.WindowBg, Config.WindowFg, "");
  Write_centered("<space> toggles * <enter> accepts", DialogTop + 5);
  int mode = Config.ReaderScreenMode <= WindowScreenMode ? Config.ReaderScreenMode : 0;
  for (;;) {
    Write_at(21, DialogTop + 4, std::string(39, ' '));  // a shorter name leaves nothing of a longer one
    Write_centered(std::string("Screenmode: ") + ScreenModeNames[mode], DialogTop + 4);
    uint8_t key = Read_key();
    if (key == ' ') mode = (mode + 1) % (WindowScreenMode + 1);
    if (key == Key::F1) Open_help(0);
    if (key == Key::Esc) return;
    if (key == Key::Enter) break;
  }
  Config.ReaderScreenMode = static_cast<uint8_t>(mode);
  Set_screenmode(mode);
}
