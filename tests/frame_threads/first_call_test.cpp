#include <gtest/gtest.h>

#include <atomic>
#include <barrier>
#include <string>
#include <thread>
#include <vector>

#include "VXPadLib.h"
#include "controller/cvxpad.h"

namespace {

using vx::controller::CVXPad;

// Many threads whose first calls meet must share one controller, and the
// library lock must keep their calls apart.
TEST(FirstCall, SixteenThreadsAtOnceBuildExactlyOneController) {
  constexpr int kThreads = 16;
  for (int round = 0; round < 10; ++round) {
    VXControlExit();
    const auto built = CVXPad::ControllersCreated();
    std::barrier start(kThreads);
    std::atomic<int> failures{0};
    std::vector<std::thread> threads;
    for (int i = 0; i < kThreads; ++i) {
      threads.emplace_back([&, i] {
        start.arrive_and_wait();
        VXWCHAR version[16];
        if (VXControlGetVersion(version) != 0 || std::u16string(version) != u"8.5.2.10") ++failures;
        int size = 0;
        // Two-call getters from many threads: each call is whole under the lock.
        if (VXControlGetErrorString(nullptr, &size, -(i % 5) - 1) != 0 || size <= 0) ++failures;
      });
    }
    for (auto& t : threads) t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(CVXPad::ControllersCreated(), built + 1) << "round " << round;
    EXPECT_EQ(CVXPad::LiveControllers(), 1);
  }
  VXControlExit();
  EXPECT_EQ(CVXPad::LiveControllers(), 0);
}

}  // namespace
