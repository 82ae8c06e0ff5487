// The soak run: what an unattended shop or bank machine does for months,
// compressed. Against a simulated Faxon on a pseudo-terminal:
//   1. open / capture / confirm / export (SignData, ISO, PNG) / close, many
//      times over, checking every cycle's points and the process's memory;
//   2. one long capture at 500 samples a second, checking that every sample
//      arrives and how long the application ever waits between two.
// Prints RSS at the start and the end of each phase, points sent and
// received, and the longest gap between two point callbacks. Exits 1 when
// a point is lost or memory grows by more than 1 MB after the warm-up.
//
//   vxpad_soak [--cycles N] [--minutes M]     (default 1000 cycles, 10 minutes)
#include <stdlib.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "../tests/common/process_memory.h"
#include "VXPadLib.h"
#include "pad.h"
#include "serial_server.h"

namespace {

using Clock = std::chrono::steady_clock;
using namespace std::chrono_literals;


// Point callbacks: how many, and the longest wait between two.
struct PointCounter {
  std::atomic<uint64_t> points{0};
  std::mutex mu;
  Clock::time_point last{};
  Clock::duration longestGap{};

  static void Callback(int id, void*, int, void* context) {
    if (id != 4) return;
    auto* self = static_cast<PointCounter*>(context);
    const auto now = Clock::now();
    {
      std::lock_guard lk(self->mu);
      if (self->last != Clock::time_point{} && now - self->last > self->longestGap) self->longestGap = now - self->last;
      self->last = now;
    }
    self->points.fetch_add(1, std::memory_order_relaxed);
  }
  void Reset() {
    std::lock_guard lk(mu);
    points = 0;
    last = {};
    longestGap = {};
  }
  double LongestGapMs() {
    std::lock_guard lk(mu);
    return std::chrono::duration<double, std::milli>(longestGap).count();
  }
};

// A pen message of four samples inside the signature window, continuing
// one stroke (sample counter `c` .. c + 3).
vxsim::Bytes PenMessage(uint32_t c) {
  vxsim::Bytes m(4 + 48, 0);
  m[0] = 0x44;
  for (uint32_t k = 0; k < 4; ++k) {
    const uint32_t t = c + k;
    const uint16_t x = static_cast<uint16_t>(600 + (t * 7) % 4000), y = static_cast<uint16_t>(800 + (t * 3) % 1600);
    const uint16_t z = static_cast<uint16_t>(300 + t % 400);
    uint8_t* p = m.data() + 4 + 12 * k;
    std::memcpy(p, &t, 4);
    std::memcpy(p + 4, &x, 2);
    std::memcpy(p + 6, &y, 2);
    std::memcpy(p + 8, &z, 2);
  }
  return m;
}

template <typename F>
int TwoCall(F&& f) {
  int size = 0;
  if (f(nullptr, &size) < 0 || size <= 0) return -1;
  std::vector<BYTE> data(static_cast<size_t>(size));
  return f(data.data(), &size) < 0 ? -1 : size;
}

bool Expect(bool ok, const char* what, int cycle) {
  if (!ok) std::fprintf(stderr, "soak: cycle %d: %s\n", cycle, what);
  return ok;
}

}  // namespace

int main(int argc, char** argv) {
  int cycles = 1000;
  double minutes = 10;
  for (int i = 1; i + 1 < argc; i += 2) {
    if (!std::strcmp(argv[i], "--cycles")) cycles = std::atoi(argv[i + 1]);
    else if (!std::strcmp(argv[i], "--minutes")) minutes = std::atof(argv[i + 1]);
  }
  char tmpl[] = "/tmp/vxsoak-XXXXXX";
  if (!::mkdtemp(tmpl)) return 2;
  const std::string dir = tmpl;
  ::setenv("VXPAD_REGISTRY_DIR", dir.c_str(), 1);
  ::setenv("VXPAD_SERIALCOMM", ("COM7=" + dir + "/pad0").c_str(), 1);

  vxsim::PadConfig cfg;
  cfg.model = 22;
  cfg.fwMajor = 1;
  cfg.fwMinor = 40;
  vxsim::Pad sim(cfg);
  vxsim::SerialServer server(sim);
  std::string error;
  if (!server.Start(dir + "/pad0", &error)) {
    std::fprintf(stderr, "soak: %s\n", error.c_str());
    return 2;
  }
  PointCounter counter;
  VXControlSetCallback(&PointCounter::Callback, &counter);
  VXDeviceSetComPort(u"7");
  if (VXDeviceGetCount() != 1) {
    std::fprintf(stderr, "soak: the simulated pad is not found\n");
    return 2;
  }
  bool ok = true;

  // Phase 1: cycles.
  constexpr uint32_t kMessages = 50;  // 200 samples a signature
  const double rssStart = testcommon::ResidentMegabytes();
  double rssWarm = rssStart;
  uint64_t sent = 0, received = 0;
  const auto phase1 = Clock::now();
  for (int cycle = 0; cycle < cycles && ok; ++cycle) {
    if (cycle == std::min(50, cycles / 10)) rssWarm = testcommon::ResidentMegabytes();
    counter.Reset();
    ok &= Expect(VXDeviceOpen(0, 1) == 0, "open", cycle);
    ok &= Expect(VXDisplaySetText(10, 10, 0, u"Please sign") >= 0, "text", cycle);
    ok &= Expect(VXSignatureStart() == 0, "start", cycle);
    for (uint32_t m = 0; m < kMessages; ++m) sim.Send(PenMessage(4 * m));
    sent += 4 * kMessages;
    const auto limit = Clock::now() + 10s;
    while (counter.points < 4 * kMessages && Clock::now() < limit) std::this_thread::sleep_for(1ms);
    const int stored = VXSignatureConfirm();
    received += counter.points;
    ok &= Expect(stored == static_cast<int>(4 * kMessages), "confirmed points", cycle);
    ok &= Expect(TwoCall([](BYTE* d, int* s) { return VXSignatureGetSignData(d, s); }) > 0, "SignData", cycle);
    ok &= Expect(TwoCall([](BYTE* d, int* s) { return VXSignatureGetIsoData(d, s, 0, nullptr, 0, 0); }) > 0, "ISO",
                 cycle);
    ok &= Expect(TwoCall([](BYTE* d, int* s) {
                   return VXSignatureSaveAsStreamEx(d, s, 300, 0, 0, 1, 0, 0, 0);
                 }) > 0,
                 "PNG", cycle);
    ok &= Expect(VXDeviceClose(0) == 0, "close", cycle);
    if ((cycle + 1) % 100 == 0)
      std::printf("  %d cycles, RSS %.1f MB\n", cycle + 1, testcommon::ResidentMegabytes()), std::fflush(stdout);
  }
  const double rssEnd = testcommon::ResidentMegabytes();
  const double phase1s = std::chrono::duration<double>(Clock::now() - phase1).count();
  std::printf("cycles: %d in %.0f s; RSS start %.1f MB, after warm-up %.1f MB, end %.1f MB; points sent %llu, "
              "received %llu\n",
              cycles, phase1s, rssStart, rssWarm, rssEnd, static_cast<unsigned long long>(sent),
              static_cast<unsigned long long>(received));
  if (received != sent) ok = Expect(false, "points lost", -1);
  if (rssEnd - rssWarm > 1.0) ok = Expect(false, "memory grew by more than 1 MB after the warm-up", -1);

  // Phase 2: one long capture at 500 samples a second (a message of four
  // samples every 8 ms, paced against the clock, not against the sleeps).
  if (ok && minutes > 0) {
    counter.Reset();
    VXDeviceOpen(0, 1);
    VXSensorSetSampleRateMode(0);
    const double rssBefore = testcommon::ResidentMegabytes();
    ok &= Expect(VXSignatureStart() == 0, "start of the long capture", -1);
    const auto start = Clock::now();
    const auto end = start + std::chrono::duration<double>(minutes * 60);
    uint64_t messages = 0;
    while (Clock::now() < end) {
      sim.Send(PenMessage(static_cast<uint32_t>(4 * messages)));
      ++messages;
      std::this_thread::sleep_until(start + messages * 8ms);
      if (messages % 7500 == 0)
        std::printf("  %.0f s: %llu samples sent, %llu received, RSS %.1f MB\n",
                    std::chrono::duration<double>(Clock::now() - start).count(),
                    static_cast<unsigned long long>(4 * messages), static_cast<unsigned long long>(counter.points.load()),
                    testcommon::ResidentMegabytes()),
            std::fflush(stdout);
    }
    const auto limit = Clock::now() + 10s;
    while (counter.points < 4 * messages && Clock::now() < limit) std::this_thread::sleep_for(1ms);
    const int stored = VXSignatureConfirm();
    std::printf("long capture: %.1f min; samples sent %llu, received %llu, stored %d; longest gap between two point "
                "callbacks %.1f ms; RSS %.1f MB before, %.1f MB after (the stored samples)\n",
                minutes, static_cast<unsigned long long>(4 * messages),
                static_cast<unsigned long long>(counter.points.load()), stored, counter.LongestGapMs(), rssBefore,
                testcommon::ResidentMegabytes());
    if (counter.points != 4 * messages || stored != static_cast<int>(4 * messages)) ok = Expect(false, "samples lost", -1);
    VXDeviceClose(0);
  }
  VXControlExit();
  server.Stop();
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  std::printf("soak: %s\n", ok ? "passed" : "FAILED");
  return ok ? 0 : 1;
}
