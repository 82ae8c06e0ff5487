// Resident memory of an application with one pad open (goal: at most
// 30 MB), the pad being the simulator in a process of its own so that only
// the library's memory counts. rss_mb_loaded: the process before the library
// starts; rss_mb_open: with the pad open and a signature captured.
#include <benchmark/benchmark.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include "../tests/common/process_memory.h"
#include "VXPadLib.h"

namespace {


void BM_ResidentMemoryWithAPadOpen(benchmark::State& state) {
  const double loaded = testcommon::ResidentMegabytes();
  char tmpl[] = "/tmp/vxrss-XXXXXX";
  if (!::mkdtemp(tmpl)) {
    state.SkipWithError("no temporary directory");
    return;
  }
  const std::string dir = tmpl;
  const std::string port = dir + "/pad0";
  const std::string sim = (std::filesystem::read_symlink("/proc/self/exe").parent_path() / "vxpadsim").string();
  const pid_t child = ::fork();
  if (child == 0) {
    ::execl(sim.c_str(), sim.c_str(), "--model", "22", "--firmware", "1.40", "--serial", port.c_str(), "--autosign",
            "--pen-speed", "0", static_cast<char*>(nullptr));
    ::_exit(127);
  }
  for (int i = 0; i < 300 && !std::filesystem::exists(port); ++i) std::this_thread::sleep_for(std::chrono::milliseconds(20));
  ::setenv("VXPAD_REGISTRY_DIR", dir.c_str(), 1);
  ::setenv("VXPAD_SERIALCOMM", ("COM7=" + port).c_str(), 1);
  VXDeviceSetComPort(u"7");
  double open = 0;
  for (auto _ : state) {
    if (VXDeviceGetCount() != 1 || VXDeviceOpen(0, 1) != 0) {
      state.SkipWithError("the simulated pad could not be opened");
      break;
    }
    VXDisplaySetText(10, 10, 0, u"Memory check");
    VXSignatureStart();
    std::this_thread::sleep_for(std::chrono::seconds(2));  // the built-in signature
    VXSignatureConfirm();
    open = testcommon::ResidentMegabytes();
    VXDeviceClose(0);
  }
  VXControlExit();
  ::kill(child, SIGTERM);
  ::waitpid(child, nullptr, 0);
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  state.counters["rss_mb_loaded"] = loaded;
  state.counters["rss_mb_open"] = open;
}
BENCHMARK(BM_ResidentMemoryWithAPadOpen)->Iterations(1)->Unit(benchmark::kMillisecond);

}  // namespace
