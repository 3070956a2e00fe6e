// The timer tick: 18.2 times a second a handler runs.
//
// The handler may only bump counters and set flags (the reader's key loop
// does the rest). The real source is the monotonic clock: nothing wakes the
// machine 18 times a second, nor at all while the program waits for a key;
// the ticks that fell due run in one go when the program is about to look
// at the counters (Catch_up_ticks, after every wait for a key), so every
// tick still happens, in order, before anyone can see it. Tests use a
// manual source and advance it by hand, so time never depends on the
// machine's speed.
#pragma once

#include <atomic>
#include <chrono>
#include <cstdint>

using TickHandler = void (*)();

class TickSource {
 public:
  virtual ~TickSource() = default;
  // The ticks due so far go to the handler attached when they fell due.
  void attach(TickHandler handler) {
    catch_up();
    handler_.store(handler);
  }
  void detach() {
    catch_up();
    handler_.store(nullptr);
  }
  bool attached() const { return handler_.load() != nullptr; }
  // Returns once every tick due by now has run.
  virtual void catch_up() {}

 protected:
  void tick() {
    if (TickHandler h = handler_.load()) h();
  }

 private:
  std::atomic<TickHandler> handler_{nullptr};
};

// Ticks at the PC timer rate, counted from the monotonic clock.
class TimerTicks : public TickSource {
 public:
  TimerTicks();
  void catch_up() override;

 private:
  std::chrono::steady_clock::time_point next_;  // when the next tick falls due
};

// Ticks only when a test says so.
class ManualTicks : public TickSource {
 public:
  void advance(long count) {
    for (long i = 0; i < count; ++i) tick();
  }
};

TickSource& Current_ticks();
void Set_ticks(TickSource* source);
// Catches the current source up, when there is one.
void Catch_up_ticks();

// Sleeps about ms milliseconds.
void Wait_ms(unsigned ms);
