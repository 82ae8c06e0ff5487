#pragma once
// The sixteen channels of the time-series record, in their fixed order.
#include <cstdint>
#include <memory>

#include "sigdata/iso/iso_ch_desc.h"

namespace vx::sigdata {

enum class IsoChannel : int { X, Y, Z, VX, VY, AX, AY, T, DT, F, S, TX, TY, A, E, R };
inline constexpr int kIsoChannelCount = 16;

// Bit of the channel in the channel inclusion word (X is the top bit).
constexpr uint16_t IsoChannelBit(IsoChannel c) { return uint16_t(0x8000u >> static_cast<int>(c)); }
bool IsoChannelIsSigned(IsoChannel c) noexcept;
// A description of the channel's signedness.
std::unique_ptr<CIsoChDesc> MakeIsoChDesc(IsoChannel c);

}  // namespace vx::sigdata
