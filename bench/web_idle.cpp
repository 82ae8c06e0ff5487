// Idle cost of the simulator's web view (target: near zero): a pad with its
// web view and one page connected over a WebSocket, nothing happening. Each
// iteration idles for two seconds and measures the process's CPU time
// (every thread: the pad, the web server, the connected client).
// Counters: cpu_percent of one core while idle, frames the page got while
// idle (0: nothing is pushed when nothing changes). Argument: the pages
// connected (1 or 4).
#include <benchmark/benchmark.h>
#include <civetweb.h>
#include <time.h>

#include <atomic>
#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "pad.h"
#include "web_view.h"

namespace {

using Clock = std::chrono::steady_clock;

double ProcessCpuSeconds() {
  timespec ts{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &ts);
  return static_cast<double>(ts.tv_sec) + static_cast<double>(ts.tv_nsec) * 1e-9;
}

struct Page {
  std::atomic<int> frames{0};
  mg_connection* conn = nullptr;

  static int OnData(mg_connection*, int flags, char*, size_t, void* self) {
    if ((flags & 0xF) == MG_WEBSOCKET_OPCODE_BINARY) static_cast<Page*>(self)->frames.fetch_add(1);
    return 1;
  }
};

void BM_WebViewIdle(benchmark::State& state) {
  vxsim::PadConfig cfg;
  cfg.model = 16;  // 800 x 480 colour
  cfg.fwMajor = 1;
  cfg.fwMinor = 40;
  cfg.idleAfterMs = 0;  // no standby picture: the screen stays as it is
  vxsim::Pad pad(cfg);
  vxsim::WebView view(pad);
  std::string error;
  if (!view.Start("127.0.0.1", 0, &error)) {
    state.SkipWithError(error.c_str());
    return;
  }
  std::vector<std::unique_ptr<Page>> pages;
  for (int64_t i = 0; i < state.range(0); ++i) {
    auto page = std::make_unique<Page>();
    char err[256] = "";
    page->conn = mg_connect_websocket_client("127.0.0.1", view.port(), 0, err, sizeof err, "/ws", nullptr,
                                             &Page::OnData, nullptr, page.get());
    if (!page->conn) {
      state.SkipWithError(err);
      return;
    }
    pages.push_back(std::move(page));
  }
  // Connected: each page has had the whole screen.
  const auto limit = Clock::now() + std::chrono::seconds(10);
  for (auto& p : pages)
    while (p->frames.load() == 0 && Clock::now() < limit) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  int framesBefore = 0;
  for (auto& p : pages) framesBefore += p->frames.load();

  double cpu = 0, wall = 0;
  for (auto _ : state) {
    const double c0 = ProcessCpuSeconds();
    const auto w0 = Clock::now();
    std::this_thread::sleep_for(std::chrono::seconds(2));
    cpu += ProcessCpuSeconds() - c0;
    wall += std::chrono::duration<double>(Clock::now() - w0).count();
  }
  int frames = 0;
  for (auto& p : pages) frames += p->frames.load();
  state.counters["cpu_percent"] = wall > 0 ? 100.0 * cpu / wall : 0;
  state.counters["idle_frames"] = frames - framesBefore;
  for (auto& p : pages) mg_close_connection(p->conn);
  view.Stop();
}
BENCHMARK(BM_WebViewIdle)->ArgName("pages")->Arg(1)->Arg(4)->Iterations(2)->Unit(benchmark::kMillisecond)->UseRealTime();

}  // namespace
