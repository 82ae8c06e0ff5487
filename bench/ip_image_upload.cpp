// Uploading a full-screen 24-bit image to a simulated Faxon IP pad over TCP:
// the time the host needs (the call's wall time) beside the time the bytes
// need on the link. The argument is the simulated link's rate in kB/s
// (0: as fast as loopback takes them; the link time is then not given).
#include <benchmark/benchmark.h>
#include <stdlib.h>

#include <chrono>
#include <filesystem>
#include <string>

#include "VXPadLib.h"
#include "ip_server.h"
#include "pad.h"
#include "sigdata/image_encoder.h"
#include "sigdata/vx_bitmap.h"

namespace {

using Clock = std::chrono::steady_clock;

// Colours that change from pixel to pixel, so that the transfer is not
// shortened by runs of equal pixels.
vx::sigdata::VXBitmap Noise(int w, int h) {
  vx::sigdata::VXBitmap b = vx::sigdata::VXBitmap::Create(w, h, 24, 0xFFFFFF);
  uint32_t seed = 12345;
  for (int y = 0; y < h; ++y) {
    uint8_t* row = b.Row(y);
    for (int i = 0; i < 3 * w; ++i) {
      seed = seed * 1103515245u + 12345u;
      row[i] = static_cast<uint8_t>(seed >> 16);
    }
  }
  return b;
}

void BM_FullScreenImageOverTcp(benchmark::State& state) {
  char tmpl[] = "/tmp/vxipimg-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = tmpl;
  ::setenv("VXPAD_REGISTRY_DIR", dir.c_str(), 1);
  ::setenv("VXPAD_SERIALCOMM", "", 1);
  const uint64_t rate = static_cast<uint64_t>(state.range(0)) * 1000;

  vxsim::PadConfig cfg;
  cfg.model = 23;
  cfg.fwMajor = 1;
  cfg.fwMinor = 40;
  {
    vxsim::Pad sim(cfg);
    vxsim::IpServer server(sim);
    std::string error;
    if (!server.Start(0, &error)) {
      state.SkipWithError(error.c_str());
      return;
    }
    const std::string entry = "IP=127.0.0.1:" + std::to_string(server.port());
    VXDeviceSetComPort(std::u16string(entry.begin(), entry.end()).c_str());
    if (VXDeviceGetCount() != 1 || VXDeviceOpen(0, 1) != 0) {
      state.SkipWithError("the simulated pad could not be opened");
      VXControlExit();
      return;
    }
    const int w = VXDisplayGetWidth(), h = VXDisplayGetHeight();
    const std::string path = dir + "/noise.png";
    vx::sigdata::EncodeImageToFile(Noise(w, h), path.c_str(), vx::sigdata::kImagePng, 24);
    const std::u16string wide(path.begin(), path.end());
    server.SetThrottle(rate);

    double hostSeconds = 0;
    uint64_t bytes = 0;
    for (auto _ : state) {
      const uint64_t before = server.bytesReceived();
      const auto start = Clock::now();
      if (VXDisplaySetImageFromFile(0, 0, wide.c_str()) < 0) {
        state.SkipWithError("the image was not drawn");
        break;
      }
      const double seconds = std::chrono::duration<double>(Clock::now() - start).count();
      state.SetIterationTime(seconds);
      hostSeconds += seconds;
      bytes += server.bytesReceived() - before;
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["width"] = w;
    state.counters["height"] = h;
    state.counters["link_bytes"] = static_cast<double>(bytes) / n;
    state.counters["host_ms"] = hostSeconds * 1000 / n;
    const double wireMs = rate ? static_cast<double>(bytes) / n * 1000 / static_cast<double>(rate) : 0;
    state.counters["wire_ms"] = wireMs;
    // How much longer than the bytes' own time on the link (goal: at most 1.05).
    if (wireMs > 0) state.counters["x_wire"] = hostSeconds * 1000 / n / wireMs;
    server.SetThrottle(0);
    VXDeviceClose(0);
    VXControlExit();
    server.Stop();
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
}
// Loopback at full speed, then a 10 Mbit/s link. (At 1 Mbit/s a listed
// Faxon, whose acknowledgements are not awaited, fills the socket buffer
// until one send blocks for 2 s and the transfer fails.)
BENCHMARK(BM_FullScreenImageOverTcp)
    ->ArgName("kBps")
    ->Arg(0)
    ->Arg(1250)
    ->UseManualTime()
    ->Unit(benchmark::kMillisecond)
    ->Iterations(3);

}  // namespace
