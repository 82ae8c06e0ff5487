// The waitable timer stand-in and the controller's timer thread.
#include <chrono>

#include "event_fixture.h"
#include "platform/waitable_timer.h"

namespace eventtest {
namespace {

using vx::platform::WaitableTimer;
using Clock = std::chrono::steady_clock;

long long MsSince(Clock::time_point t) {
  return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - t).count();
}

TEST(WaitableTimer, PeriodicExpiriesAreEachConsumedByOneWait) {
  WaitableTimer timer;
  EXPECT_FALSE(timer.Signal().Wait(30)) << "a timer that was never set does not fire";
  ASSERT_TRUE(timer.Set(0, 10));
  EXPECT_EQ(timer.Period(), 10u);
  const auto start = Clock::now();
  for (int i = 0; i < 5; ++i) ASSERT_TRUE(timer.Signal().Wait(1000)) << "expiry " << i;
  // Five expiries 10 ms apart, the first at once.
  EXPECT_GE(MsSince(start), 35);
  timer.Cancel();
  EXPECT_EQ(timer.Period(), 0u);
  timer.Signal().Wait(0);  // one expiry may have come before the cancel
  EXPECT_FALSE(timer.Signal().Wait(60));
}

TEST(WaitableTimer, OneShotAndRescheduling) {
  WaitableTimer timer;
  ASSERT_TRUE(timer.Set(80, 0));
  EXPECT_FALSE(timer.Signal().Wait(20));
  EXPECT_TRUE(timer.Signal().Wait(2000));
  EXPECT_FALSE(timer.Armed());
  EXPECT_FALSE(timer.Signal().Wait(120));
  // Setting again replaces a schedule that has not come due.
  ASSERT_TRUE(timer.Set(10000, 0));
  ASSERT_TRUE(timer.Set(5, 0));
  EXPECT_TRUE(timer.Signal().Wait(2000));
}

TEST_F(EventTest, TimersRunTheirHandlersUnderTheLocks) {
  {
    std::lock_guard lock(pad_->LibraryLock());
    ASSERT_EQ(pad_->StartTimer(0, 10), 0);
    ASSERT_EQ(pad_->StartTimer(3, 10), 0);
    EXPECT_NE(pad_->StartTimer(6, 10), 0) << "there are six timers";
  }
  // The timers are periodic: on a busy machine one may fire again before the
  // other fires once, so wait until both handlers have run at least once.
  const auto ran = [](const std::vector<std::string>& h, const char* name) {
    return std::count(h.begin(), h.end(), name);
  };
  std::vector<std::string> handlers;
  for (size_t n = 2; n < 64; ++n) {
    handlers = WaitForHandlers(n);
    if (handlers.size() < n) break;
    if (ran(handlers, "CVXPad::OnSensorTimer()") > 0 && ran(handlers, "CVXPad::OnScroll()") > 0) break;
  }
  EXPECT_GE(ran(handlers, "CVXPad::OnSensorTimer()"), 1);
  EXPECT_GE(ran(handlers, "CVXPad::OnScroll()"), 1);
  EXPECT_NE(LogText().find("nTimer = 3"), std::string::npos);
}

}  // namespace
}  // namespace eventtest
