#include "frame/dos_shell.h"

#include <string>

#include "host/process.h"
#include "state/program_state.h"
#include "ui/screen.h"

void Dos_shell() {
  Program.ScreensaverArmed = 0;
  Text_color(7);
  Text_background(0);
  Clear_screen();
  std::string banner = std::string("- DOS SHELL -\r\nType EXIT to return to ") + ProgramName + ".\r\n\r\n";
  Write_text(banner);
  Cursor_on();
  // The shell gets the terminal itself; it shows the same lines there.
  Run_shell(banner);
  Cursor_off();
}
