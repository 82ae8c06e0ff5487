// Pen latency: from the moment the simulated pad sends one pen sample over
// its pseudo-terminal (argument 0) or its TCP connection (argument 1, a
// Faxon IP) to the moment the application's callback receives it as event 4
// (targets: median under 1 ms, 99th percentile under 5 ms). The x_wire_*
// counters set median and 99th percentile against the time the sample's
// frame takes on a serial line at 115200 and 2 000 000 baud.
#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>
#include <vector>

#include "VXPadLib.h"
#include "pen_sample.h"
#include "baseline.h"
#include "frame_codec.h"
#include "pad.h"
#include "ip_server.h"
#include "serial_server.h"

namespace {

using Clock = std::chrono::steady_clock;

using vxbench::OnePoint;
using vxbench::Percentile;

void BM_PenSampleToCallback(benchmark::State& state) {
  char tmpl[] = "/tmp/vxpenlat-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = tmpl;
  ::setenv("VXPAD_REGISTRY_DIR", dir.c_str(), 1);
  const std::string port = dir + "/COM7";
  ::setenv("VXPAD_SERIALCOMM", ("COM7=" + port).c_str(), 1);

  const bool overTcp = state.range(0) == 1;
  vxsim::PadConfig cfg;
  cfg.model = overTcp ? 23 : 22;
  cfg.fwMajor = 1;
  cfg.fwMinor = 40;
  cfg.penTimeScale = 0;
  {
    vxsim::Pad sim(cfg);
    vxsim::SerialServer server(sim);
    vxsim::IpServer ipServer(sim);
    std::string error;
    if (overTcp ? !ipServer.Start(0, &error) : !server.Start(port, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const std::string entry = "IP=127.0.0.1:" + std::to_string(ipServer.port());
    VXDeviceSetComPort(overTcp ? std::u16string(entry.begin(), entry.end()).c_str() : u"7");
    VXControlSetCallback(&vxbench::CountPointEvents, nullptr);
    if (VXDeviceGetCount() != 1 || VXDeviceOpen(0, 1) != 0 || VXSignatureStart() != 0) {
      state.SkipWithError("the simulated pad could not be opened");
      VXControlExit();
      return;
    }

    std::vector<double> latencies;
    uint32_t counter = 0;
    for (auto _ : state) {
      const uint64_t before = vxbench::gPointEvents.load(std::memory_order_acquire);
      const auto start = Clock::now();
      sim.Send(OnePoint(counter++));
      const auto limit = start + std::chrono::seconds(5);
      // Yielding keeps the link's threads running on a small machine.
      while (vxbench::gPointEvents.load(std::memory_order_acquire) == before && Clock::now() < limit) std::this_thread::yield();
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(seconds);
      latencies.push_back(seconds * 1e6);
    }
    state.counters["median_us"] = Percentile(latencies, 0.5);
    state.counters["p90_us"] = Percentile(latencies, 0.9);
    state.counters["p99_us"] = Percentile(latencies, 0.99);
    const size_t frameBytes = vxsim::EncodeFrame(OnePoint(1)).size();
    for (const auto& [name, baud] : {std::pair{"115200", 115200.0}, std::pair{"2M", 2e6}}) {
      const double wireUs = vxbench::WireSeconds(frameBytes, baud) * 1e6;
      state.counters[std::string("x_wire_") + name + "_median"] = Percentile(latencies, 0.5) / wireUs;
      state.counters[std::string("x_wire_") + name + "_p99"] = Percentile(latencies, 0.99) / wireUs;
    }
    VXSignatureCancel(1);
    VXDeviceClose(0);
    VXControlExit();
    server.Stop();
    ipServer.Stop();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_PenSampleToCallback)
    ->ArgName("tcp")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(2000);

}  // namespace
