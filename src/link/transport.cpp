/*
 * Picks a pad's transport by contype first (-2 IP, -1 HID, -3 WinUSB), then by a VXCPAD port name;
 * any other pad gets the serial transport.
 */
#include "link/transport.h"

#include <string>

#include "link/api_log.h"
#include "link/pad_desk.h"
#include "link/pad_model.h"

namespace vx::link {

const Transport* SelectTransport(const PadDesk* pad) {
  if (IsIpPad(pad)) return &kIpTransport;
  if (pad->info.contype == -1) return &kHidTransport;
  if (pad->info.contype == -3) return &kWinUsbTransport;
  // COM-style port names beginning with "VXCPAD" are remote-session channels.
  static constexpr char16_t kVcPrefix[] = u"VXCPAD";
  if (std::char_traits<char16_t>::compare(pad->transport.portname, kVcPrefix, 6) == 0) return &kVcTransport;
  return &kSerialTransport;
}

}  // namespace vx::link
