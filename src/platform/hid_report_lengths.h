#pragma once
#include <cstddef>
#include <cstdint>
#include <optional>

namespace vx::platform {

// Input and output report lengths of a HID interface as the Windows HID
// parser gives them (HIDP_CAPS): the longest report of each kind in bytes,
// plus the report id byte that every report carries on the host side (0
// when the device numbers no reports).
struct HidReportLengths {
  uint32_t input = 0;
  uint32_t output = 0;
};

// Reads the lengths from a report descriptor. None when the descriptor is
// malformed (an item running past its end, a Pop without a Push).
std::optional<HidReportLengths> ParseHidReportLengths(const uint8_t* desc, size_t size);

}  // namespace vx::platform
