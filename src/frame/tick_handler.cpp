/*
 * Turns ticks into idle time and raises the screensaver flag in Program.
 */
#include "frame/tick_handler.h"

#include "host/ticks.h"
#include "state/program_state.h"

void Tick_handler() {
  Program.TickCount.fetch_add(1);
  int32_t idle = Program.IdleTicks.fetch_add(1) + 1;
  int32_t delay = Program.ScreensaverDelayTicks.load();
  // A delay of zero or less leaves the flag alone, however long the idle time.
  if (idle >= delay && delay > 0 && Program.ScreensaverArmed.load() == 1) Program.ScreensaverDue.store(1);
}

void Install_tick_handler() {
  Current_ticks().attach(Tick_handler);
  Program.IdleTicks.store(0);
}

void Remove_tick_handler() { Current_ticks().detach(); }

