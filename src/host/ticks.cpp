#include "host/ticks.h"

#include <cassert>
#include <chrono>

namespace {
TickSource* active = nullptr;
// 65536 / 1193182 seconds: the period of the PC timer's channel 0.
constexpr auto TickPeriod = std::chrono::nanoseconds(54925494);
}  // namespace

TimerTicks::TimerTicks()
    : thread_([this] {
        auto next = std::chrono::steady_clock::now() + TickPeriod;
        while (!stop_.load()) {
          std::this_thread::sleep_until(next);
          next += TickPeriod;
          tick();
        }
      }) {}

TimerTicks::~TimerTicks() {
  stop_.store(true);
  thread_.join();
}

TickSource& Current_ticks() {
  assert(active && "no tick source set");
  return *active;
}

void Set_ticks(TickSource* source) { active = source; }

void Wait_ms(unsigned ms) { std::this_thread::sleep_for(std::chrono::milliseconds(ms)); }
