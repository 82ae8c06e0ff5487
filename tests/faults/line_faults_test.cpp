// A bad line and a failing pad: damaged frames, a pad that stops answering
// in the middle of an operation, a line cut inside a frame. Every call must
// come back within its time limit with an error, the library must recover
// when the line is good again, and no point that arrived intact may be lost
// or changed.
#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <set>
#include <thread>

#include "line_faults.h"
#include "signature_capture/capture_fixture.h"

namespace faulttest {
namespace {

using namespace std::chrono_literals;
using capturetest::CaptureTest;
using capturetest::Point;
using Clock = std::chrono::steady_clock;

constexpr int kMessages = 100;  // pen messages of four samples each

bool IsPen(const vxsim::Bytes& m) { return !m.empty() && (m[0] & 0xF0) == 0x40; }
uint32_t Counter(const vxsim::Bytes& m) { return vxsim::GetU32(m, 4); }

// Result of a call and how long it took.
template <typename F>
std::pair<int, std::chrono::milliseconds> Timed(F&& call) {
  const auto start = Clock::now();
  const int r = call();
  return {r, std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start)};
}

class LineFaultsTest : public CaptureTest {
 protected:
  // Sends the same strokes every time: message m carries the samples with
  // counters 4m .. 4m + 3.
  void SendStrokes(vxsim::Pad& sim, int first = 0, int count = kMessages) {
    for (int m = first; m < first + count; ++m) {
      const uint32_t c = 4 * static_cast<uint32_t>(m);
      const uint16_t x = static_cast<uint16_t>(1000 + 7 * m);
      const uint16_t y = static_cast<uint16_t>(1200 + (m % 40) * 11);
      sim.Send(capturetest::PenMessage({{c, x, y, 500}, {c + 1, uint16_t(x + 2), y, 510},
                                        {c + 2, uint16_t(x + 4), y, 520}, {c + 3, uint16_t(x + 6), y, 530}}));
    }
  }
  // One capture of all strokes; the points of message m are [4m, 4m + 4).
  std::vector<Point> Capture(vxsim::Pad& sim) {
    events_.Clear();
    EXPECT_EQ(VXSignatureStart(), 0);
    SendStrokes(sim);
    std::this_thread::sleep_for(300ms);  // let the last frames cross the line
    VXSignatureStop();
    std::vector<Point> points = events_.Take();
    EXPECT_EQ(VXSignatureCancel(1), 0);
    return points;
  }
};

// Damaged pen frames cost exactly their own samples: every other sample
// arrives, unchanged and in order, except that the first sample after a
// lost message starts a new stroke (pressure 0), as after any pause of the
// pen. The first message is spared so that the capture's clock starts at
// the same sample every time.
TEST_F(LineFaultsTest, DamagedPenFramesLoseOnlyTheirOwnSamples) {
  vxsim::Pad& sim = Open(capturetest::Faxon());
  const std::vector<Point> clean = Capture(sim);
  ASSERT_EQ(clean.size(), 4u * kMessages);

  for (uint32_t perMille : {10u, 100u, 500u}) {
    SCOPED_TRACE(perMille);
    vxsim::LineFaults f;
    f.damagePerMille = perMille;
    f.seed = perMille;
    f.damageOnly = [](const vxsim::Bytes& m) { return IsPen(m) && Counter(m) != 0; };
    Server().SetFaults(f);
    const std::vector<Point> got = Capture(sim);
    const auto plan = Server().faults();
    Server().SetFaults({});

    std::set<uint32_t> lost;
    for (const vxsim::Bytes& m : plan->corrupted()) lost.insert(Counter(m) / 4);
    std::vector<Point> expected;
    for (int m = 0; m < kMessages; ++m) {
      if (lost.count(static_cast<uint32_t>(m))) continue;
      expected.insert(expected.end(), clean.begin() + 4 * m, clean.begin() + 4 * m + 4);
      if (m > 0 && lost.count(static_cast<uint32_t>(m - 1))) expected[expected.size() - 4][2] = 0;
    }
    EXPECT_GT(plan->damaged(), 0u);
    EXPECT_EQ(got, expected) << lost.size() << " messages corrupted, " << plan->damaged() - lost.size()
                             << " behind noise";
  }
}

// With the pad's answers damaged too, calls fail but never hang: each ends
// within the command timeout (2 s here) plus a margin, with an error of
// the link, and once the line is good the same calls succeed again.
TEST_F(LineFaultsTest, DamagedAnswersFailCallsInTimeAndTheLinkRecovers) {
  Open(capturetest::Faxon());
  // Limits: a command waits 2 s for its answer; an image transfer waits
  // 10 s for the drawn image plus a command or two around it.
  const struct {
    const char* name;
    std::function<int()> call;
    std::chrono::seconds limit;
  } calls[] = {
      {"erase", [] { return VXDisplayErase(); }, 5s},
      {"text", [] { return VXDisplaySetText(10, 10, 0, u"Line check"); }, 18s},
      {"rate", [] { return VXSensorGetSampleRateMode(); }, 5s},
  };
  for (uint32_t perMille : {10u, 100u, 500u}) {
    SCOPED_TRACE(perMille);
    vxsim::LineFaults f;
    f.damagePerMille = perMille;
    f.seed = 7 + perMille;
    Server().SetFaults(f);
    int failed = 0;
    for (int round = 0; round < 2; ++round)
      for (const auto& c : calls) {
        SCOPED_TRACE(c.name);
        const auto [r, took] = Timed(c.call);
        EXPECT_LT(took, c.limit);
        if (r < 0) {
          ++failed;
          EXPECT_TRUE(r == -20 || r == -21 || r == -22) << r;
        }
      }
    std::printf("%u per mille damaged: %d of %zu calls failed\n", perMille, failed, 2 * std::size(calls));
    Server().SetFaults({});
    std::this_thread::sleep_for(100ms);
    for (const auto& c : calls) EXPECT_GE(c.call(), 0) << c.name << " after the line is good again";
  }
}

// A pad that stops answering during the open: the open fails within its
// time limit, and the pad opens once it answers again.
TEST_F(LineFaultsTest, PadSilentDuringOpen) {
  vxsim::Pad& sim = AddSim(Config(22, 1, 40), 7);
  ASSERT_EQ(VXDeviceSetComPort(u"7"), 1);
  ASSERT_EQ(VXDeviceGetCount(), 1);
  const uint64_t before = PadCommands(sim);
  ASSERT_EQ(VXDeviceOpen(0, 1), 0);
  const int64_t messages = static_cast<int64_t>(PadCommands(sim) - before);
  ASSERT_EQ(VXDeviceClose(0), 0);
  // Silent from the start, a third of the way in, two thirds in. Some of
  // the late steps may fail without failing the open (they are logged).
  for (int64_t after : {int64_t{0}, messages / 3, 2 * messages / 3}) {
    SCOPED_TRACE(after);
    vxsim::LineFaults f;
    f.silentAfterReceived = after;
    Server().SetFaults(f);
    const auto [r, took] = Timed([] { return VXDeviceOpen(0, 1); });
    std::printf("silent after %lld of %lld host messages: open %d in %lld ms\n", static_cast<long long>(after),
                static_cast<long long>(messages), r, static_cast<long long>(took.count()));
    EXPECT_TRUE(r == 0 || r == -20 || r == -22) << r;
    EXPECT_LT(took, 30s);
    Server().SetFaults({});
    VXDeviceClose(0);
    EXPECT_EQ(VXDeviceOpen(0, 1), 0) << "the pad answers again";
    EXPECT_EQ(VXDisplayErase(), 0);
    EXPECT_EQ(VXDeviceClose(0), 0);
  }
}

// A pad that stops answering in the middle of an image transfer.
TEST_F(LineFaultsTest, PadSilentDuringAnImage) {
  Open(capturetest::Faxon());
  vxsim::LineFaults f;
  f.silentOn = [](const vxsim::Bytes& m) { return !m.empty() && m[0] == 0x60; };
  Server().SetFaults(f);
  const auto [r, took] = Timed([] { return VXDisplaySetText(20, 20, 0, u"Silent pad"); });
  std::printf("silent image transfer: %d in %lld ms\n", r, static_cast<long long>(took.count()));
  EXPECT_EQ(r, -20);
  EXPECT_LT(took, 18s) << "10 s for the drawn image, 2 s per command";
  Server().SetFaults({});
  EXPECT_EQ(VXDisplayErase(), 0);
  EXPECT_GE(VXDisplaySetText(20, 20, 0, u"Answering"), 0);
}

// A pad that stops answering during a capture: the stop fails in time,
// and the samples that arrived before are kept.
TEST_F(LineFaultsTest, PadSilentDuringACapture) {
  vxsim::Pad& sim = Open(capturetest::Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  SendStrokes(sim, 0, 10);
  ASSERT_TRUE(events_.WaitFor(40));
  vxsim::LineFaults f;
  f.silentAfterSent = 0;
  Server().SetFaults(f);
  SendStrokes(sim, 10, 10);  // lost: the pad no longer sends
  const auto [r, took] = Timed([] { return VXSignatureStop(); });
  std::printf("stop on a silent pad: %d in %lld ms\n", r, static_cast<long long>(took.count()));
  EXPECT_LT(took, 15s);
  EXPECT_EQ(events_.Take().size(), 40u);
  Server().SetFaults({});
  const int confirmed = VXSignatureConfirm();
  EXPECT_TRUE(confirmed == 40 || confirmed < 0) << confirmed;
}

// The line cut in the middle of a pen frame: the pad is lost at once, the
// samples before the cut are kept, and the pad opens again when it is back.
TEST_F(LineFaultsTest, LineCutInsideAFrame) {
  vxsim::Pad& sim = Open(capturetest::Faxon());
  ASSERT_EQ(VXSignatureStart(), 0);
  SendStrokes(sim, 0, 5);
  ASSERT_TRUE(events_.WaitFor(20));
  vxsim::LineFaults f;
  f.cutInFrame = 0;
  Server().SetFaults(f);
  static std::atomic<int> lostEvents{0};
  lostEvents = 0;
  VXControlSetCallback(
      [](int id, void* data, int size, void* context) {
        if (id == 0) ++lostEvents;
        capturetest::PointEvents::Callback(id, data, size, context);
      },
      &events_);
  const auto cut = Clock::now();
  SendStrokes(sim, 5, 1);
  while (lostEvents == 0 && Clock::now() - cut < 3s) std::this_thread::sleep_for(5ms);
  EXPECT_EQ(lostEvents, 1) << "event 0 for the lost pad";
  std::printf("pad lost %lld ms after the cut\n",
              static_cast<long long>(std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - cut).count()));
  const auto [r, took] = Timed([] { return VXDisplayErase(); });
  EXPECT_LT(r, 0);
  EXPECT_LT(took, 1s);
  EXPECT_EQ(events_.Take().size(), 20u) << "half a frame is no sample";
  VXDeviceClose(0);
  ASSERT_TRUE(Server().Replug());
  Server().SetFaults({});
  ASSERT_EQ(VXDeviceGetCount(), 1);
  EXPECT_EQ(VXDeviceOpen(0, 1), 0);
}

}  // namespace
}  // namespace faulttest
