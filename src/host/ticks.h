// The timer tick: 18.2 times a second a handler runs.
//
// The handler may only bump counters and set flags (the reader's key loop
// does the rest). The real source is a thread; tests use a manual source and
// advance it by hand, so time never depends on the machine's speed.
#pragma once

#include <atomic>
#include <thread>

using TickHandler = void (*)();

class TickSource {
 public:
  virtual ~TickSource() = default;
  void attach(TickHandler handler) { handler_.store(handler); }
  void detach() { handler_.store(nullptr); }
  bool attached() const { return handler_.load() != nullptr; }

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

 private:
  std::atomic<bool> stop_{false};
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

// Sleeps about ms milliseconds.
void Wait_ms(unsigned ms);
