#pragma once
// The calling process's resident memory, for the memory benchmark and the
// soak run.
#include <fstream>
#include <string>

namespace testcommon {

// VmRSS of /proc/self/status in MB; 0 when it cannot be read.
inline double ResidentMegabytes() {
  std::ifstream status("/proc/self/status");
  std::string key;
  while (status >> key) {
    if (key == "VmRSS:") {
      double kb = 0;
      status >> kb;
      return kb / 1024;
    }
    status.ignore(4096, '\n');
  }
  return 0;
}

}  // namespace testcommon
