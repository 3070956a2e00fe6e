// The timer tick's work, and attaching it while the reader runs.
#pragma once

#include <cstdint>

// Bumps TickCount and IdleTicks; marks the screensaver due when it is armed
// and the idle time has reached ScreensaverDelayTicks. Nothing else.
void Tick_handler();

// Attaches Tick_handler to the tick source and zeroes IdleTicks.
void Install_tick_handler();
void Remove_tick_handler();

