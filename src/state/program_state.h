// Program-wide state: what lives for the whole run, outside any one screen.
//
// The tick counters are bumped by the timer (another thread) and only reset
// by the program; everything else belongs to the program's single flow.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>

#include "state/fixed_text.h"

struct ProgramState {
  uint8_t QuitRequested;
  int16_t HelpContext;                   // help topic F1 opens in the current screen
  std::array<int32_t, 10> MessageHistory;  // most recently read messages; -1 = empty slot
  Text<80> CurrentSigFile;
  Text<255> LastSearchText;
  uint8_t EliteMode;
  uint8_t InputBrowseEnabled;
  int32_t ListTop, ListSelected, ListRow;  // the packet list's position, for any number of packets

  std::atomic<int32_t> TickCount;
  std::atomic<int32_t> IdleTicks;
  std::atomic<int32_t> ScreensaverDelayTicks;
  std::atomic<uint8_t> ScreensaverArmed;
  std::atomic<uint8_t> ScreensaverDue;
};

extern ProgramState Program;

// ScreensaverDelayMinutes in ticks: 18.2 a second, 1092 a minute.
inline int32_t Screensaver_delay_ticks(int minutes) { return minutes * 1092; }

constexpr const char* ProgramName = "Zantrel";
constexpr const char* ProgramVersion = "1.16";
