/*
 * Packs one hotspot into the 10-byte record used by the 0xAD messages. Width is right minus left
 * and height is bottom minus top, so left 10 and right 60 give width 50.
 */
#include "commands/sensor/hotspot_record.h"

#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"

namespace vx::commands {

HotspotRecord MakeHotspotRecord(const PadDesk* pad, int index, const vx::link::Hotspot& h) {
  HotspotRecord r{};
  const uint32_t left = static_cast<uint32_t>(h.left);
  const uint32_t top = static_cast<uint32_t>(h.top);
  const uint32_t width = static_cast<uint32_t>(h.right - h.left);
  const uint32_t height = static_cast<uint32_t>(h.bottom - h.top);
  r.bytes[0] = static_cast<uint8_t>(index | ((h.flags & 2) ? 0x80 : 0));
  r.bytes[1] = static_cast<uint8_t>(left);
  r.bytes[2] = static_cast<uint8_t>(left >> 8);
  r.bytes[3] = static_cast<uint8_t>(top);
  r.bytes[4] = static_cast<uint8_t>(top >> 8);
  // Bits 16-19 of top go in the low nibble, so top 0x12345 gives bytes 0x45, 0x23 and 0x01. The
  // keypad bits below use the high nibble of the same byte.
  r.bytes[5] = static_cast<uint8_t>((top >> 16) & 0x0F);
  if (HasKeypad(pad)) {
    if (h.flags & kHotspotPadHandled) r.bytes[5] |= 0x10;
    if (h.flags & kHotspotKeypad) r.bytes[5] |= 0x20;
  }
  r.bytes[6] = static_cast<uint8_t>(width);
  r.bytes[7] = static_cast<uint8_t>(width >> 8);
  r.bytes[8] = static_cast<uint8_t>(height);
  r.bytes[9] = static_cast<uint8_t>(height >> 8);
  return r;
}

}  // namespace vx::commands
