/*
 * Reads the system clock once and breaks it into local calendar fields with milliseconds. It also
 * caches the kernel thread id for each thread.
 */
#include "platform/local_time.h"

#include <sys/syscall.h>
#include <unistd.h>

#include <chrono>
#include <ctime>

namespace vx::platform {

LocalTime Now() {
  const auto now = std::chrono::system_clock::now();
  const std::time_t secs = std::chrono::system_clock::to_time_t(now);
  // secs and ms come from the same clock reading, so the milliseconds belong to the second shown.
  const auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(now.time_since_epoch()).count() % 1000;
  std::tm tm{};
  // localtime_r fills tm directly instead of sharing static storage between threads.
  localtime_r(&secs, &tm);
  return LocalTime{tm.tm_year + 1900, tm.tm_mon + 1, tm.tm_mday, tm.tm_hour,
                   tm.tm_min,         tm.tm_sec,     static_cast<int>(ms)};
}

uint32_t CurrentThreadId() {
  // The kernel thread id: what ps/top and debuggers show for the thread.
  thread_local const uint32_t tid = static_cast<uint32_t>(::syscall(SYS_gettid));
  return tid;
}

}  // namespace vx::platform
