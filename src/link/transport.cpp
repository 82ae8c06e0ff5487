#include "link/transport.h"

#include "link/api_log.h"
#include "link/pad_desk.h"
#include "link/pad_model.h"

namespace vx::link {

const Transport* SelectTransport(const PadDesk* pad) {
  if (IsIpPad(pad)) return &kIpTransport;
  if (pad->info.contype == -1) return &kHidTransport;
  if (pad->info.contype == -3) return &kWinUsbTransport;
  return &kSerialTransport;
}

}  // namespace vx::link
