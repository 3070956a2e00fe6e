// The tick counters and the screensaver flag, driven by a manual tick source.
#include <gtest/gtest.h>

#include "frame/tick_handler.h"
#include "host/ticks.h"
#include "state/program_state.h"

namespace {

struct TickFixture : ::testing::Test {
  ManualTicks ticks;
  // The manual source goes in before a test installs the handler, so time passes only through
  // ticks.advance(). IdleTicks is not cleared here, yet the exact counts expected below need it to
  // be zero when the ticks start.
  void SetUp() override {
    Set_ticks(&ticks);
    Program.TickCount = 0;
    Program.ScreensaverArmed = 0;
    Program.ScreensaverDue = 0;
  }
  void TearDown() override {
    // The handler goes first, while the tick source it was installed on is still set.
    Remove_tick_handler();
    Set_ticks(nullptr);
  }
};

}  // namespace

TEST_F(TickFixture, ScreensaverDueOnThe1092ndTickOfAMinute) {
  // One minute at about 18.2 ticks a second is 60 * 18.2 = 1092 ticks, so tick 1091 must still
  // leave the flag clear.
  Program.ScreensaverDelayTicks = Screensaver_delay_ticks(1);
  Install_tick_handler();
  Program.ScreensaverArmed = 1;
  ticks.advance(1091);
  EXPECT_EQ(Program.ScreensaverDue, 0);
  EXPECT_EQ(Program.IdleTicks, 1091);
  ticks.advance(1);
  EXPECT_EQ(Program.ScreensaverDue, 1);
  EXPECT_EQ(Program.TickCount, 1092);
}

TEST_F(TickFixture, NeverDueWithoutDelayOrArming) {
  Program.ScreensaverDelayTicks = Screensaver_delay_ticks(0);
  Install_tick_handler();
  Program.ScreensaverArmed = 1;
  ticks.advance(100000);
  EXPECT_EQ(Program.ScreensaverDue, 0);

  // The handler stays installed. Now the delay is valid and 5000 ticks exceed 1092, so only the
  // missing arming holds the flag back.
  Program.ScreensaverDelayTicks = Screensaver_delay_ticks(1);
  Program.ScreensaverArmed = 0;
  ticks.advance(5000);
  EXPECT_EQ(Program.ScreensaverDue, 0);
}

TEST_F(TickFixture, RemovedHandlerCountsNothing) {
  Install_tick_handler();
  ticks.advance(3);
  Remove_tick_handler();
  ticks.advance(10);
  EXPECT_EQ(Program.TickCount, 3);
  EXPECT_EQ(Program.IdleTicks, 3);
}
