// Pulling the pad out in the middle of work, again and again: one thread
// keeps drawing (image uploads, text, erasing), another keeps capturing
// signatures, and the pad is unplugged and plugged in again 50 times. Every
// unplug must give exactly one event 0, quickly, the calls in flight must
// end quickly, the next call must report -22 at once, and the pad must open
// again once it is back.
#include <algorithm>
#include <atomic>
#include <cstdio>
#include <random>
#include <thread>
#include <vector>

#include "device/device_fixture.h"

namespace devicetest {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// Events 0 with the time each arrived; other events are counted only.
struct UnplugEvents {
  std::mutex mutex;
  std::condition_variable cv;
  std::vector<std::pair<int, Clock::time_point>> disconnects;  // pad index, arrival
  std::atomic<int> others{0};

  static void Callback(int id, void* data, int size, void* context) {
    auto* self = static_cast<UnplugEvents*>(context);
    if (id != 0) {
      ++self->others;
      return;
    }
    std::lock_guard lock(self->mutex);
    self->disconnects.emplace_back(size >= 4 ? *static_cast<int*>(data) : -1, Clock::now());
    self->cv.notify_all();
  }
  bool WaitFor(size_t n, std::chrono::milliseconds limit) {
    std::unique_lock lock(mutex);
    return cv.wait_for(lock, limit, [&] { return disconnects.size() >= n; });
  }
  size_t Count() {
    std::lock_guard lock(mutex);
    return disconnects.size();
  }
};

// The calls one worker made: when each began and ended.
struct CallLog {
  std::mutex mutex;
  std::vector<std::pair<Clock::time_point, Clock::time_point>> calls;

  template <typename F>
  int Run(F&& f) {
    const auto begin = Clock::now();
    const int r = f();
    const auto end = Clock::now();
    std::lock_guard lock(mutex);
    calls.emplace_back(begin, end);
    return r;
  }
  // How long after `t` the calls that were running at `t` still ran.
  Clock::duration RunningOn(Clock::time_point t) {
    std::lock_guard lock(mutex);
    Clock::duration longest{};
    for (const auto& [begin, end] : calls) {
      if (begin <= t && end > t) longest = std::max(longest, end - t);
    }
    return longest;
  }
};

long long Ms(Clock::duration d) { return std::chrono::duration_cast<std::chrono::milliseconds>(d).count(); }

TEST_F(DeviceTest, UnplugAndReplugFiftyTimesWhileDrawingAndCapturing) {
  vxsim::PadConfig cfg = Config(12, 2, 20);
  cfg.autosign = true;       // every capture start plays a signature
  cfg.penTimeScale = 0.05;   // fast, but a capture still lasts a while
  AddSim(cfg, 7);
  UnplugEvents seen;
  VXControlSetCallback(&UnplugEvents::Callback, &seen);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);

  // An image large enough to take many buffered blocks.
  std::vector<uint8_t> pixels(160 * 120 * 3);
  std::mt19937 noise(7);
  for (uint8_t& p : pixels) p = static_cast<uint8_t>(noise() & 0xC0);
  HBITMAP image = VXCreateBitmap(160, 120, 24, 160 * 3, pixels.data());
  ASSERT_NE(image, nullptr);

  std::atomic<bool> stop{false};
  CallLog drawing, capturing;
  std::atomic<int> uploads{0}, captures{0};
  std::atomic<bool> inUpload{false}, inCapture{false};
  int pulledInUpload = 0, pulledInCapture = 0;
  std::thread drawer([&] {
    for (int n = 0; !stop; ++n) {
      int r = 0;
      switch (n % 3) {
        case 0:
          inUpload = true;
          r = drawing.Run([&] { return VXDisplaySetImage(n % 40, n % 30, image); });
          inUpload = false;
          if (r >= 0) ++uploads;
          break;
        case 1: r = drawing.Run([&] { return VXDisplaySetText(10, 10, 0, u"Unplug me"); }); break;
        default: r = drawing.Run([] { return VXDisplayErase(); }); break;
      }
      if (r < 0) std::this_thread::sleep_for(2ms);  // no pad now: do not spin on the lock
    }
  });
  std::thread capturer([&] {
    while (!stop) {
      if (capturing.Run([] { return VXSignatureStart(); }) != 0) {
        std::this_thread::sleep_for(3ms);
        continue;
      }
      ++captures;
      inCapture = true;
      std::this_thread::sleep_for(15ms);
      capturing.Run([] { return VXSignatureConfirm(); });
      inCapture = false;
      std::this_thread::sleep_for(10ms);
    }
  });

  constexpr int kCycles = 50;
  std::mt19937 timing(42);
  std::vector<long long> toEvent, inFlight, nextCall;
  for (int cycle = 0; cycle < kCycles; ++cycle) {
    SCOPED_TRACE(cycle);
    std::this_thread::sleep_for(std::chrono::milliseconds(20 + timing() % 40));
    const auto pulled = Clock::now();
    pulledInUpload += inUpload ? 1 : 0;
    pulledInCapture += inCapture ? 1 : 0;
    Server().Unplug();
    ASSERT_TRUE(seen.WaitFor(static_cast<size_t>(cycle) + 1, 10s)) << "no event 0";
    Clock::time_point arrived;
    {
      std::lock_guard lock(seen.mutex);
      arrived = seen.disconnects.back().second;
      EXPECT_EQ(seen.disconnects.back().first, 0);
    }
    toEvent.push_back(Ms(arrived - pulled));
    const auto asked = Clock::now();
    EXPECT_EQ(VXDeviceSetLed(2), -22);
    nextCall.push_back(Ms(Clock::now() - asked));
    inFlight.push_back(Ms(std::max(drawing.RunningOn(pulled), capturing.RunningOn(pulled))));

    ASSERT_TRUE(Server().Replug());
    ASSERT_EQ(VXDeviceGetCount(), 1);
    ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  }
  // A late second report of any unplug would show up here.
  std::this_thread::sleep_for(200ms);
  stop = true;
  drawer.join();
  capturer.join();
  EXPECT_EQ(seen.Count(), static_cast<size_t>(kCycles));
  EXPECT_EQ(VXDeviceClose(0), 0);
  VXDeleteBitmap(image);

  auto report = [](const char* what, std::vector<long long> v) {
    std::sort(v.begin(), v.end());
    std::printf("%-42s median %4lld ms, max %4lld ms\n", what, v[v.size() / 2], v.back());
    return v.back();
  };
  std::printf("%d unplugs (%d during an image upload, %d during a capture), %d images drawn, %d captures\n",
              kCycles, pulledInUpload, pulledInCapture, uploads.load(), captures.load());
  const long long maxEvent = report("unplug -> event 0", toEvent);
  const long long maxInFlight = report("calls running at the unplug, afterwards", inFlight);
  const long long maxNext = report("the next call (-22)", nextCall);
  // One second is the bound asked for; the margin is for a loaded machine
  // and the sanitizer builds. A dead exchange used to take its whole 2 s
  // timeout, several times over.
  EXPECT_LT(maxEvent, 1500);
  EXPECT_LT(maxInFlight, 1500);
  EXPECT_LT(maxNext, 1000);
  EXPECT_GT(pulledInUpload, 0);
  EXPECT_GT(pulledInCapture, 0);
}

}  // namespace
}  // namespace devicetest
