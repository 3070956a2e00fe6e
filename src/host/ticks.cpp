/*
 * Keeps a pointer to the current tick source and turns elapsed monotonic time into whole ticks,
 * run in a batch when someone catches up.
 */
#include "host/ticks.h"

#include <cassert>
#include <chrono>
#include <thread>

namespace {
TickSource* active = nullptr;
// 65536 / 1193182 seconds: the period of the PC timer's channel 0.
constexpr auto TickPeriod = std::chrono::nanoseconds(54925494);
}  // namespace

TimerTicks::TimerTicks() : next_(std::chrono::steady_clock::now() + TickPeriod) {}

void TimerTicks::catch_up() {
  // next_ advances by whole periods, never to now, so no time is lost: 200 ms behind runs 4 ticks.
  for (auto now = std::chrono::steady_clock::now(); next_ <= now; next_ += TickPeriod) tick();
}

TickSource& Current_ticks() {
  assert(active && "no tick source set");
  return *active;
}

void Set_ticks(TickSource* source) { active = source; }

void Catch_up_ticks() {
  if (active) active->catch_up();
}

void Wait_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
