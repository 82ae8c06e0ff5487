#pragma once

#include "link/pad_desk.h"

namespace vx::core {

// Identity blocks a candidate device is asked for.
inline constexpr uint8_t kParamSerial = 20;     // 32 bytes: the serial text, 16 UTF-16LE characters
inline constexpr uint8_t kParamInfoBlock = 31;  // at least 56 bytes: model, firmware, display, sensor
inline constexpr uint8_t kParamMfgBlock = 3;    // at least 40 bytes (Bryla 52): capabilities, mapping
inline constexpr uint8_t kParamMfgBlock2 = 4;   // at least 8 bytes: second version pair

// Decides whether the device behind the descriptor (contype, port name,
// device path and baud rate set) is a supported pad: opens its link, reads
// the identity blocks into the public record and closes the link again.
// 0 for a pad; otherwise the link's open error as it is, -1025 for a Bryla
// USB pad already listed through its other interface, -20 for a USB device
// that does not answer correctly (lastenumerror is then set), -1024 for a
// serial or IP candidate that does not answer as a pad.
int CheckPad(PadDesk* pad);

}  // namespace vx::core
