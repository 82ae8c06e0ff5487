// Pen latency over USB HID: from the moment the simulated pad sends one pen
// sample to the moment the application's callback receives it as event 4,
// beside the same over a pseudo-terminal in the same run. The USB case
// needs a USB device controller (the gadget side of the kernel's stack):
// run it in the test machine,
//   scripts/usb-vm/run-in-usb-vm -- build/bench_usb_pen_latency
// elsewhere it is skipped.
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
#include "pad.h"
#include "serial_server.h"
#include "usb_gadget.h"

namespace {

using Clock = std::chrono::steady_clock;

using vxbench::OnePoint;
using vxbench::Percentile;

bool HaveDeviceController() {
  std::error_code ec;
  return std::filesystem::directory_iterator("/sys/class/udc", ec) != std::filesystem::directory_iterator();
}

void BM_UsbPenSampleToCallback(benchmark::State& state) {
  const bool overUsb = state.range(0) == 1;
  if (overUsb && !HaveDeviceController()) {
    state.SkipWithError("no USB device controller (run in scripts/usb-vm/run-in-usb-vm)");
    return;
  }
  char tmpl[] = "/tmp/vxusblat-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = tmpl;
  ::setenv("VXPAD_REGISTRY_DIR", dir.c_str(), 1);
  const std::string port = dir + "/COM7";
  ::setenv("VXPAD_SERIALCOMM", ("COM7=" + port).c_str(), 1);

  vxsim::PadConfig cfg;
  cfg.model = 22;
  cfg.fwMajor = 1;
  cfg.fwMinor = 40;
  cfg.penTimeScale = 0;
  {
    vxsim::Pad sim(cfg);
    vxsim::SerialServer server(sim);
    vxsim::UsbGadgetOptions o;
    o.hid = true;
    vxsim::UsbGadget gadget(sim, o);
    std::string error;
    if (overUsb ? !gadget.Start(&error) : !server.Start(port, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    // Until the host has set the device up.
    for (int i = 0; overUsb && i < 100 && VXDeviceGetCount() != 1; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(50));
    if (!overUsb) VXDeviceSetComPort(u"7");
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
    VXSignatureCancel(1);
    VXDeviceClose(0);
    VXControlExit();
    server.Stop();
    gadget.Stop();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
BENCHMARK(BM_UsbPenSampleToCallback)
    ->ArgName("usb")
    ->Arg(0)
    ->Arg(1)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(1000);

}  // namespace
