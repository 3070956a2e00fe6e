// "Miscellaneous..   ": keys, search, autoscroll, the screensaver and the
// message list.
#include <string>

#include "reader/command_interpreter.h"
#include "setup/setting_screen.h"
#include "setup/setup_screens.h"
#include "state/config_record.h"
#include "state/program_state.h"
#include "ui/screen.h"
#include "ui/text_field.h"
#include "ui/text_utils.h"

namespace {

// Line i here is case i in Value and Edit, so a new setting needs all three and the line count in
// Miscellaneous_setup. Each label is 30 characters, which puts the value at column 22 + 30 = 52,
// where Number_into opens its field.
const char* const Labels[11] = {
    "Screensaver delay in min    : ", "Left/right keys enabled     : ", "Beep on personals           : ",
    "Case sensitive search       : ", "Search whole words          : ", "Locate searches             : ",
    "Autoscroll delay (1/10 sec) : ", "Autoscroll rows to wait     : ", "Show autoscroll info        : ",
    "Message list: show bookmark : ", "Select tagline              : ",
};

std::string Value(int i) {
  switch (i) {
    case 0: return std::to_string(Config.ScreensaverDelayMinutes);
    case 1: return On_off(Config.LeftRightKeys);
    case 2: return On_off(Config.BeepOnPersonals);
    case 3: return On_off(Config.SearchCaseSensitive);
    case 4: return On_off(Config.SearchWholeWords);
    case 5: return On_off(Config.SearchLocate);
    case 6: return std::to_string(Config.AutoscrollDelay);
    case 7: return std::to_string(Config.AutoscrollRows);
    case 8: return On_off(Config.ShowAutoscrollInfo);
    case 9: return On_off(Config.ListShowBookmark);
    default: return On_off(Config.SelectTagline);
  }
}

// 38 characters from column 22 end at column 59, just inside the border at 60, and the blanks wipe
// a longer old value.
std::string Line(int i) { return Pad_text(Labels[i] + Value(i), 38); }

void Flip(uint8_t& flag) { flag = flag ? 0 : 1; }

// A number typed at column 52 of line i's row, limited to maximum.
void Number_into(int i, int length, uint16_t maximum, uint8_t& setting) {
  uint16_t number = 0;
  // The cast loses nothing because the callers pass a maximum of 10 or 100. With a maximum of 10,
  // typing 25 stores 10; refused input leaves the setting alone.
  if (Typed_number(Number_field(52, DialogTop + 2 + i, length), maximum, number)) setting = static_cast<uint8_t>(number);
}

bool Edit(int i) {
  switch (i) {
    case 0:
      Number_into(i, 2, 10, Config.ScreensaverDelayMinutes);
      // Program holds the delay in ticks as a value of its own, so it is worked out again after
      // each edit; after refused input it comes from the unchanged minutes.
      Program.ScreensaverDelayTicks.store(Screensaver_delay_ticks(Config.ScreensaverDelayMinutes));
      break;
    case 1: Flip(Config.LeftRightKeys); break;
    case 2: Flip(Config.BeepOnPersonals); break;
    // The three search switches go through the reader's command words instead of Flip; Value reads
    // their state from Config when the lines are next drawn.
    case 3: CommandInterpreter("s_case"); break;
    case 4: CommandInterpreter("s_word"); break;
    case 5: CommandInterpreter("s_loc"); break;
    case 6: Number_into(i, 5, 100, Config.AutoscrollDelay); break;
    case 7: Number_into(i, 5, 100, Config.AutoscrollRows); break;
    case 8: Flip(Config.ShowAutoscrollInfo); break;
    case 9: Flip(Config.ListShowBookmark); break;
    default: Flip(Config.SelectTagline); break;
  }
  return false;
}

}  // namespace

void Miscellaneous_setup() {
  Run_setting_screen(SettingScreen{20, DialogTop + 1, 60, DialogTop + 13, 22, 11, 51, true, Line, Edit});
}
