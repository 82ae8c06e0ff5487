// A process that ends while the device watch runs (the application never
// closed the library) must not wait for the watch's thread to time out.
#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <string>

#include "core/device_watch.h"
#include "platform/thread.h"

namespace {

int g_reportFd = -1;

void ReportAbandoned(const std::string& name) {
  const std::string line = "abandoned " + name + "\n";
  (void)!::write(g_reportFd, line.data(), line.size());
}

TEST(DeviceWatchExitTest, ProcessExitStopsTheWatchInsteadOfAbandoningIt) {
  int fds[2];
  ASSERT_EQ(::pipe(fds), 0);
  const pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    ::close(fds[0]);
    g_reportFd = fds[1];
    vx::platform::SetThreadAbandonHook(&ReportAbandoned);
    if (!vx::core::StartDeviceWatch()) std::_Exit(3);
    std::exit(0);  // static destructors run, as at the end of an application
  }
  ::close(fds[1]);
  std::string report;
  char buffer[256];
  for (ssize_t n; (n = ::read(fds[0], buffer, sizeof buffer)) > 0;) report.append(buffer, static_cast<size_t>(n));
  ::close(fds[0]);
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0);
  EXPECT_EQ(report, "");
}

}  // namespace
