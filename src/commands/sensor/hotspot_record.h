#pragma once
#include <cstdint>

#include "link/pad_desk.h"

namespace vx::commands {

inline constexpr int kHotspotRecordBytes = 10;

// The 10-byte form in which the 0xAD commands carry hotspot `index`: index
// (| 0x80 for a scrolling one), left, top (16 bits and bits 16-19), width,
// height; on keypad pads byte 5 also marks pad-handled (0x10) and keypad
// (0x20) hotspots.
struct HotspotRecord {
  uint8_t bytes[kHotspotRecordBytes];
};
HotspotRecord MakeHotspotRecord(const PadDesk* pad, int index, const vx::link::Hotspot& h);

}  // namespace vx::commands
