#include "link/transport.h"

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
  return &kSerialTransport;
}

}  // namespace vx::link
