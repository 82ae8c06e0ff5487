#pragma once
#include <cstdint>

namespace vx::platform {

// Broken-down local time with milliseconds, as log lines and file names use it.
struct LocalTime {
  int year;
  int month;   // 1..12
  int day;     // 1..31
  int hour;
  int minute;
  int second;
  int millisecond;
};

LocalTime Now();

// A small number identifying the calling thread in log lines. Stable for the
// thread's life; distinct threads of one process get distinct values.
uint32_t CurrentThreadId();

}  // namespace vx::platform
