/*
 * Runs the program from start to exit: Zantrel_main starts up, repeats PacketManager until
 * QuitRequested is set, then shuts down. Start-up first connects the subsystems, then loads
 * Config, on which the clean-up, the working directory and several Program fields depend. The
 * passes share their state through the global Program and Config, and shutdown saves Config before
 * it gives the screen back.
 */
#include "frame/program.h"

#include <ctime>
#include <sys/time.h>

#include "config/config_file.h"
#include "frame/frame_words.h"
#include "frame/tick_handler.h"
#include "host/backend.h"
#include "host/dos_files.h"
#include "host/fatal.h"
#include "host/random.h"
#include "host/replace_file.h"
#include "reader/command_interpreter.h"
#include "reader/file_words.h"
#include "reader/list_words.h"
#include "reader/pull_down_menus.h"
#include "reader/reader_words.h"
#include "qwk/vote_tallies.h"
#include "replies/votes.h"
#include "replies/macro_expansion.h"
#include "replies/reply_list_words.h"
#include "replies/reply_words.h"
#include "state/program_state.h"
#include "setup/setup_screens.h"
#include "tools/cd_player.h"
#include "tools/help_viewer.h"
#include "tools/tool_words.h"
#include "ui/help_hook.h"
#include "ui/screen.h"

// The lower layers call upwards through what is registered here: handlers, command words and menu
// actions. A subsystem whose words are not added has no commands to offer.
void Connect_subsystems() {
  Waiting_vote_on = Waiting_vote_text;
  Set_help_handler(Show_help);
  Set_line_expander(Expand_macros);
  Add_command_words(Reader_command_words());
  Add_command_words(List_command_words());
  Add_command_words(File_command_words());
  Add_command_words(Reply_command_words());
  Add_command_words(Reply_list_command_words());
  Add_command_words(Frame_command_words());
  Add_command_words(Setup_command_words());
  Add_command_words(Cd_player_words());
  Add_command_words(Tool_command_words());
  Set_menu_action(3, 3, Programs_setup);
  Set_menu_action(3, 4, Packet_setup);
  Set_menu_action(3, 5, Miscellaneous_setup);
  // The lambdas supply the argument these screens take, since a menu action is called with none.
  Set_menu_action(3, 7, [] { Custom_macros(DialogTop + 1); });
  Set_menu_action(3, 8, [] { Color_setup(DialogTop + 2); });
  Set_menu_action(3, 9, [] { Strings_setup(DialogTop + 2); });
}

namespace {

struct TimeOfDay {
  int Hours, Minutes, Seconds, Hundredths;
};

TimeOfDay Time_of_day() {
  timeval now;
  ::gettimeofday(&now, nullptr);
  std::tm local;
  ::localtime_r(&now.tv_sec, &local);
  // Microseconds become hundredths, 0 to 99: 537000 gives 53.
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_usec / 10000)};
}

// Seeds in two stages: the clock seeds the runtime generator, whose numbers then seed the second
// one.
void Seed_generators() {
  TimeOfDay t = Time_of_day();
  Seed_runtime_random(Runtime_seed_from_time(t.Hours, t.Minutes, t.Seconds, t.Hundredths));
  int32_t ij = Runtime_random(31329);
  int32_t kl = Runtime_random(29983) + t.Hundredths;
  Seed_random(ij, kl);
  // These results are thrown away; the draws only move the second generator on, first by a count
  // from the runtime generator, then by one of its own.
  for (int n = Runtime_random(10) + 5; n > 0; --n) Random_int(2);
  for (int n = Random_int(20) + 2; n > 0; --n) Random_int(2);
}

// A kill while a file was written for keeps leaves its hidden temporary
// (a whole packet, maybe) beside it: the program's own directories lose
// every one, the home and the upload directory only those of the files the
// program writes there.
void Remove_unfinished_writes() {
  for (const std::string& dir : {Config.PacketDir.str(), Config.BookmarkDir.str(), Config.ReplyDir.str(),
                                 Config.ReplyDir.str() + "/backup", Config.RepWorkDir.str(), Config.TempDir.str()})
    Remove_unfinished_files(dir, {"*.*"});
  Remove_unfinished_files(Config.ProgramDir.str(), {"zantrel.cnf", "packinfo.dat", "*.inf", "*.vot"});
  Remove_unfinished_files(Config.UploadDir.str(), {"*.rep"});
}

void Start_up() {
  Connect_subsystems();
  Program.MessageHistory.fill(-1);
  Seed_generators();
  Load_config();
  // Needs the directories from Config, so it has to follow Load_config.
  Remove_unfinished_writes();
  // Not fatal here: after a key the program goes on in the directory it was started in. The same
  // failure in Shut_down is a run-time error.
  if (!Change_directory(Config.ProgramDir)) {
    Current_backend().console_write("Error: Program directory was not found. Executing anyway...\n");
    Current_backend().console_read_key();
  }
  Program.CurrentSigFile = Config.DefaultSigFile.view();
  Program.ListTop = Program.ListSelected = Program.ListRow = 0;
  Program.LastSearchText = "";
  Program.EliteMode = 0;
  Program.InputBrowseEnabled = 0;
  Program.ScreensaverArmed.store(0);
  Program.ScreensaverDelayTicks.store(Screensaver_delay_ticks(Config.ScreensaverDelayMinutes));
  Set_screenmode(0);
  Program.QuitRequested = 0;
  Program.HelpContext = 0;
}

void Shut_down() {
  Cursor_on();
  // Saved before the directory change below, which can end the program.
  Save_config();
  Text_color(7);
  Text_background(0);
  if (!Change_directory(Config.ProgramDir)) Run_time_error("change directory to", Config.ProgramDir);
  Clear_screen();
  Backend& backend = Current_backend();
  // Shows the cleared screen while the backend's screen still runs; the farewell goes to the
  // console after it has stopped.
  backend.present(Video);
  backend.stop_screen();
  backend.console_write(std::string("Thanks for using ") + ProgramName + " " + ProgramVersion + "\n");
}

}  // namespace

int Zantrel_main() {
  Start_up();
  while (Program.QuitRequested == 0) PacketManager();
  Shut_down();
  return 0;
}
