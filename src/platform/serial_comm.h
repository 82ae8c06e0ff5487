#pragma once
#include <string>
#include <string_view>
#include <vector>

namespace vx::platform {

// The serial ports of the machine, as the registry key
// HKEY_LOCAL_MACHINE\HARDWARE\DEVICEMAP\SERIALCOMM lists them on Windows: a
// port name ("COM3") and the device to open for it.
struct SerialCommPort {
  std::string name;    // the port name callers use, e.g. "COM7"
  std::string device;  // the device path, e.g. "/dev/ttyUSB0"
};

// Variable naming ports directly: "COM7=/tmp/pad0;COM8=/dev/ttyACM0".
inline constexpr std::string_view kSerialCommVariable = "VXPAD_SERIALCOMM";

// The ports of $VXPAD_SERIALCOMM in their order, then the REG_SZ values of
// the SERIALCOMM key of the machine tree (value name = device path, data =
// port name, as on Windows), then the machine's own serial devices under
// their COM names (serial_ports.h). A port name seen before is not listed again;
// malformed entries are left out. Nothing is sorted.
std::vector<SerialCommPort> ListSerialCommPorts();

// The ports named by a $VXPAD_SERIALCOMM value (for tests).
std::vector<SerialCommPort> ParseSerialCommVariable(std::string_view value);

}  // namespace vx::platform
