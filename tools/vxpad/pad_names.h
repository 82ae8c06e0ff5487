#pragma once
// Human-readable names for the numbers the Device family reports.
#include <string>
#include <vector>

namespace vxtool {

// "Bryla" for 31, 32 and 33; "unknown" for numbers no family uses.
std::string ModelFamily(int model);
// "USB HID", "USB", "serial", "TCP/IP".
std::string ConnectionName(int connectionType);
// One name per set capability bit, lowest bit first; bits without a name as hex.
std::vector<std::string> CapabilityNames(int capabilities);

}  // namespace vxtool
