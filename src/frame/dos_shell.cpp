#include "frame/dos_shell.h"

#include <cstdlib>
#include <string>

#include "host/process.h"
#include "state/program_state.h"
#include "ui/screen.h"

namespace {

// The way back the shell itself understands. The shells of Linux all leave
// on a lower-case "exit"; only a DOS-style interpreter takes EXIT.
std::string Way_back() {
  std::string shell = Interactive_shell();
  std::string name = shell.substr(shell.find_last_of('/') + 1);
  for (char& c : name)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  if (name == "command.com" || name == "cmd.exe" || name == "4dos.com") return "Type EXIT to return to ";
  return "Type exit to return to ";
}

}  // namespace

void Dos_shell() {
  Program.ScreensaverArmed = 0;
  Text_color(7);
  Text_background(0);
  Clear_screen();
  std::string banner = "- DOS SHELL -\r\n" + Way_back() + ProgramName + ".\r\n\r\n";
  Write_text(banner);
  Cursor_on();
  // The shell gets the terminal itself; it shows the same lines there.
  Run_shell(banner);
  Cursor_off();
}
