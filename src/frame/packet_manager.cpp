// The packet manager's place in the main loop. Until the packet list is
// built this pass shows the program's name and quits on any key.
#include "config/config_record.h"
#include "frame/program.h"
#include "frame/program_state.h"
#include "ui/keyboard.h"
#include "ui/screen.h"

void Packet_manager() {
  Text_color(Config.ManagerFg);
  Text_background(Config.ManagerBg);
  Clear_screen();
  Draw_window(20, DialogTop + 2, 60, DialogTop + 8, Config.WindowBg, Config.WindowFg, ProgramName);
  Write_centered(std::string(ProgramName) + " " + ProgramVersion, DialogTop + 4);
  Write_centered("Press any key to quit", DialogTop + 6);
  Read_key();
  Program.QuitRequested = 1;
}
