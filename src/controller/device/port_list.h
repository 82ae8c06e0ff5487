#pragma once
// Which ports a pad search covers, and the port-list text that sets them
// ("HID;3;IP=192.168.0.20:1002;HighSpeed").
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace vx::controller {

struct PortSettings {
  int usb = 1;
  // COM port names to search; none: no COM ports; empty: every COM port.
  std::optional<std::vector<std::u16string>> com;
  // "IP=host:port" entries; none: no network pads.
  std::optional<std::vector<std::u16string>> ip;
  uint32_t baud = 0;  // 0: 115200, then 2000000
};

// An IP entry keeps at most this many characters (the record field is 32
// wide characters with its terminator); longer entries are refused.
inline constexpr size_t kMaxIpEntryChars = 31;

struct ParsedPortList {
  int status = 0;  // number of entries, or a controller code
  PortSettings settings;
};

// Parses `text` (null or empty: the default, USB only). With `forceVC` the
// virtual-channel port names lead the COM list. The status is 1 for USB,
// plus the IP entries, plus 256 for all COM ports or else the number of COM
// ports; or kCtlInvalidArgument when the text names no port at all.
ParsedPortList ParsePortList(const char16_t* text, bool forceVC);

// The null-terminated pointer array the search takes (empty for none).
std::vector<const char16_t*> PortArray(const std::optional<std::vector<std::u16string>>& list);

}  // namespace vx::controller
