// The timer tick: 18.2 times a second a handler runs.
//
// The handler may only bump counters and set flags (the reader's key loop
// does the rest). The real source is a thread that does not wake the
// machine 18 times a second: it runs the ticks that fell due in one go when
// the program is about to look at the counters (Catch_up_ticks, after every
// wait for a key) and at least once a second, so every tick still happens,
// in order, before anyone can see it. Tests use a manual source and advance
// it by hand, so time never depends on the machine's speed.
#pragma once

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>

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

// Ticks from a background thread at the PC timer rate.
class TimerTicks : public TickSource {
 public:
  TimerTicks();
  ~TimerTicks() override;
  void catch_up() override;

 private:
  void run();

  std::mutex mutex_;
  std::condition_variable wake_, done_;
  uint64_t asked_ = 0, served_ = 0;  // catch-up requests
  bool stop_ = false;
  std::atomic<int64_t> next_due_{0};  // steady clock nanoseconds of the next tick

  std::thread thread_;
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
