/*
 * Tests that a Thread runs one body per object, stops by setting a given stop event and joining,
 * and, when its body ignores that event, is abandoned after the timeout and reported by name
 * through the abandon hook.
 */
#include "platform/thread.h"

#include <gtest/gtest.h>

#include <atomic>
#include <string>

using vx::platform::Event;
using vx::platform::Thread;

namespace {

// Global, so the hook lambda, which captures nothing, can count abandoned threads named
// "stubborn".
std::atomic<int> g_abandoned{0};

TEST(ThreadTest, StopsThroughItsStopEventAndJoins) {
  Event stop;
  std::atomic<bool> ran{false};
  Thread t;
  ASSERT_TRUE(t.Start([&] {
    ran = true;
    stop.Wait(vx::platform::kInfinite);
  }, "worker", true));
  EXPECT_FALSE(t.Start([] {}, "second"));  // one body per object
  EXPECT_TRUE(t.Stop(&stop));
  EXPECT_TRUE(ran);
  EXPECT_FALSE(t.Running());
}

TEST(ThreadTest, ThreadThatIgnoresStopIsAbandonedAfterTheTimeoutAndReported) {
  vx::platform::SetThreadAbandonHook([](const std::string& name) {
    if (name == "stubborn") g_abandoned++;
  });
  Event stop, release;
  std::atomic<bool> finished{false};
  {
    Thread t;
    ASSERT_TRUE(t.Start([&] {
      release.Wait(vx::platform::kInfinite);
      finished = true;
    }, "stubborn"));
    // The body never waits on stop, so Stop gives up after 50 ms and returns false.
    EXPECT_FALSE(t.Stop(&stop, 50));
  }
  EXPECT_EQ(g_abandoned.load(), 1);
  release.Set();  // lets the detached body end before the events go away
  for (int i = 0; i < 500 && !finished; ++i) vx::platform::SleepMs(2);
  EXPECT_TRUE(finished);
  // Gives the detached body time to return after setting finished, before the captured events
  // leave scope.
  vx::platform::SleepMs(20);
  vx::platform::SetThreadAbandonHook(nullptr);
}

}  // namespace
