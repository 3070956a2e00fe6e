#include "host/ticks.h"

#include <cassert>
#include <chrono>

namespace {
TickSource* active = nullptr;
// 65536 / 1193182 seconds: the period of the PC timer's channel 0.
constexpr auto TickPeriod = std::chrono::nanoseconds(54925494);
}  // namespace

TimerTicks::TimerTicks() : thread_([this] { run(); }) {}

TimerTicks::~TimerTicks() {
  {
    std::lock_guard<std::mutex> lock(mutex_);
    stop_ = true;
  }
  wake_.notify_one();
  thread_.join();
}

// Sleeps until asked or for a second, then runs every tick that fell due.
void TimerTicks::run() {
  auto next = std::chrono::steady_clock::now() + TickPeriod;
  std::unique_lock<std::mutex> lock(mutex_);
  while (!stop_) {
    wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_ || asked_ != served_; });
    uint64_t asked = asked_;
    lock.unlock();
    for (auto now = std::chrono::steady_clock::now(); next <= now; next += TickPeriod) tick();
    next_due_.store(next.time_since_epoch().count());
    lock.lock();
    served_ = asked;
    done_.notify_all();
  }
}

void TimerTicks::catch_up() {
  // Keys typed in one tick's time cost nothing here.
  if (std::chrono::steady_clock::now().time_since_epoch().count() < next_due_.load()) return;
  std::unique_lock<std::mutex> lock(mutex_);
  uint64_t ticket = ++asked_;
  wake_.notify_one();
  done_.wait(lock, [this, ticket] { return served_ >= ticket || stop_; });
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
