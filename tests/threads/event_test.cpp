#include "platform/event.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <thread>
#include <vector>

using vx::platform::Event;
using vx::platform::kInfinite;
using vx::platform::kWaitTimeout;
using vx::platform::WaitForAny;

namespace {

using Mode = Event::Mode;

struct LowestCase {
  std::vector<Mode> modes;
  std::vector<int> set;
  int expected;
  bool consumed;  // the reported event is clear afterwards
};

TEST(EventTest, WaitForAnyReportsLowestSignalledIndexAndConsumesOnlyAutoReset) {
  const LowestCase cases[] = {
      {{Mode::kManualReset, Mode::kManualReset, Mode::kManualReset}, {2, 1}, 1, false},
      {{Mode::kAutoReset, Mode::kAutoReset, Mode::kManualReset}, {2, 1, 0}, 0, true},
      {{Mode::kManualReset, Mode::kAutoReset}, {1}, 1, true},
      {{Mode::kAutoReset, Mode::kManualReset}, {1}, 1, false},
  };
  for (const auto& c : cases) {
    std::vector<std::unique_ptr<Event>> events;
    std::vector<Event*> ptrs;
    for (Mode m : c.modes) {
      events.push_back(std::make_unique<Event>(m));
      ptrs.push_back(events.back().get());
    }
    for (int i : c.set) events[i]->Set();
    EXPECT_EQ(WaitForAny(ptrs, 0), c.expected);
    EXPECT_EQ(events[c.expected]->IsSet(), !c.consumed);
    // Everything else that was set is still set.
    for (int i : c.set) {
      if (i == c.expected) continue;
      EXPECT_TRUE(events[i]->IsSet()) << i;
    }
  }
}

TEST(EventTest, AutoResetWakesOneWaitOnly) {
  Event e(Mode::kAutoReset, true);
  EXPECT_TRUE(e.Wait(0));
  EXPECT_FALSE(e.Wait(0));
  Event m(Mode::kManualReset, true);
  EXPECT_TRUE(m.Wait(0));
  EXPECT_TRUE(m.Wait(0));
  m.Reset();
  EXPECT_FALSE(m.Wait(0));
}

TEST(EventTest, TimesOutAfterTheGivenTimeAndWakesOnSetFromAnotherThread) {
  Event a, b;
  const auto t0 = std::chrono::steady_clock::now();
  EXPECT_EQ(WaitForAny({&a, &b}, 60), kWaitTimeout);
  EXPECT_GE(std::chrono::steady_clock::now() - t0, std::chrono::milliseconds(60));

  std::thread setter([&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    b.Set();
  });
  EXPECT_EQ(WaitForAny({&a, &b}, 5000), 1);
  setter.join();
  EXPECT_EQ(WaitForAny({}, 0), vx::platform::kWaitFailed);
}

// A consumer that resets its manual-reset event and then re-checks the shared
// state before waiting must never sleep through a producer's Set(): with a
// lost wake-up the 5 s wait below would time out.
TEST(EventTest, ProducerConsumerNeverLosesAWakeUp) {
  constexpr int kItems = 50000;
  Event ready(Mode::kManualReset);
  std::atomic<int> produced{0};
  int consumed = 0;
  int timeouts = 0;
  std::thread producer([&] {
    for (int i = 0; i < kItems; ++i) {
      produced.fetch_add(1, std::memory_order_release);
      ready.Set();
    }
  });
  while (consumed < kItems) {
    ready.Reset();
    const int avail = produced.load(std::memory_order_acquire);
    if (avail > consumed) {
      consumed = avail;
      continue;
    }
    if (!ready.Wait(5000)) ++timeouts;
    if (timeouts) break;
  }
  producer.join();
  EXPECT_EQ(timeouts, 0);
  EXPECT_EQ(consumed, kItems);
}

// Ping-pong over two auto-reset events: each Set must wake exactly the
// other side, thousands of times in a row.
TEST(EventTest, AutoResetPingPongStress) {
  constexpr int kRounds = 20000;
  Event ping(Mode::kAutoReset), pong(Mode::kAutoReset), stop(Mode::kManualReset);
  std::atomic<int> failures{0};
  std::thread other([&] {
    for (int i = 0; i < kRounds; ++i) {
      if (WaitForAny({&stop, &ping}, 5000) != 1) {
        failures++;
        return;
      }
      pong.Set();
    }
  });
  for (int i = 0; i < kRounds && failures == 0; ++i) {
    ping.Set();
    if (!pong.Wait(5000)) failures++;
  }
  stop.Set();
  other.join();
  EXPECT_EQ(failures.load(), 0);
}

}  // namespace
