#include "link/transport.h"

#include <string>

#include "link/api_log.h"
#include "link/pad_desk.h"
#include "link/pad_model.h"

namespace vx::link {

const Transport* SelectTransport(const PadDesk* pad) {
  if (IsIpPad(pad)) return &kIpTransport;
  if (IsUsbPad(pad)) {
    ApiLogText("TolvarinAPIComm: OpenPadComm() finds no transport: USB pads are not supported by this build");
    return nullptr;
  }
  // COM-style port names beginning with "VXCPAD" are remote-session channels.
  static constexpr char16_t kVcPrefix[] = u"VXCPAD";
  if (std::char_traits<char16_t>::compare(pad->transport.portname, kVcPrefix, 6) == 0) return &kVcTransport;
  return &kSerialTransport;
}

}  // namespace vx::link
