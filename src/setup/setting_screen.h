// The frame the settings screens share: a window of labelled lines, one per
// setting, a highlight moved by the list keys, and Enter (on two screens
// Space too) to change the highlighted setting.
#pragma once

#include <cstdint>
#include <string>

struct SettingScreen {
  int Left, Top, Right, Bottom;  // the window, drawn untitled in the window colours
  int Column;                    // lines start here, from row Top + 1
  int Lines;
  int HelpTopic;  // -1 leaves HelpContext as the screen finds it
  bool SpaceEdits;
  // The text of line i: label and value, cut and padded for the window.
  std::string (*Line)(int i);
  // Changes the setting of line i; true when the window must be drawn again.
  bool (*Edit)(int i);
};

void Run_setting_screen(const SettingScreen& screen);

// The number typed into a Number_field for a setting that goes up to
// maximum; a larger number takes the maximum. False when the setting keeps
// its value: no number, the field left with Esc (65535), or a number past
// 65535, which the status row refuses.
bool Typed_number(const std::string& text, uint16_t maximum, uint16_t& value);
