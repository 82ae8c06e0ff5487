#pragma once
#include <string>
#include <vector>

namespace vx::platform {

// One serial port under its Windows-style name.
struct ComPort {
  int number;          // 7 for "COM7"
  std::u16string name; // "COM7"
  std::string device;  // "/dev/ttyUSB0", "/tmp/pad0"
};

// The machine's serial ports, standing in for the SERIALCOMM registry key:
// /dev/ttyS<n> as COM<n+1> (only ports whose UART really exists),
// /dev/ttyUSB<n> as COM<n+33>, /dev/ttyACM<n> as COM<n+65>; then the
// entries of VXPAD_SERIALCOMM ("COM7=/tmp/pad0;COM8=/dev/ttyUSB0"), which
// replace a machine port of the same name or device. Sorted by number.
std::vector<ComPort> ListComPorts();

// The same from a given device folder and variable text (for tests).
std::vector<ComPort> ListComPorts(const std::string& dev_dir, const char* serialcomm);

}  // namespace vx::platform
