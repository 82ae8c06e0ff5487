/*
 * Chooses a signed or unsigned channel description by channel: X, Y, VX, VY, AX, AY, S, TX and TY
 * get signed values, and every other channel gets unsigned ones.
 */
#include "sigdata/iso/iso_channel.h"

namespace vx::sigdata {

bool IsoChannelIsSigned(IsoChannel c) noexcept {
  switch (c) {
    case IsoChannel::X: case IsoChannel::Y: case IsoChannel::VX: case IsoChannel::VY:
    case IsoChannel::AX: case IsoChannel::AY: case IsoChannel::S: case IsoChannel::TX:
    case IsoChannel::TY:
      return true;
    default:
      return false;
  }
}

std::unique_ptr<CIsoChDesc> MakeIsoChDesc(IsoChannel c) {
  if (IsoChannelIsSigned(c)) return std::make_unique<CIsoChDescSigned>();
  return std::make_unique<CIsoChDescUnsigned>();
}

}  // namespace vx::sigdata
