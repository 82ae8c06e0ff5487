/*
 * Stores, writes and reads one channel description: an optional 16-bit float scaling, up to four
 * optional 16-bit values and a constant flag. Slot maps each preamble bit to its value member.
 * Preamble, Size, Write and Read all walk kValueBits in one fixed order, which keeps them in step.
 * Whether values are signed is decided by the subclass through MakeValue and ReadValue.
 */
#include "sigdata/iso/iso_ch_desc.h"

#include "sigdata/vx_error.h"

namespace vx::sigdata {
namespace {

// Order in which the values follow the scaling; Write and Read both depend on it.
constexpr uint8_t kValueBits[] = {kIsoHasMin, kIsoHasMax, kIsoHasMean, kIsoHasStdDev};

const char* SlotName(uint8_t bit) {
  switch (bit) {
    case kIsoHasMin: return "m_pMinValue";
    case kIsoHasMax: return "m_pMaxValue";
    case kIsoHasMean: return "m_pMeanValue";
    default: return "m_pStdDevValue";
  }
}

}  // namespace

// Any bit other than the first three selects the standard deviation slot.
std::unique_ptr<CIsoNumber>& CIsoChDesc::Slot(uint8_t bit) {
  switch (bit) {
    case kIsoHasMin: return m_pMinValue;
    case kIsoHasMax: return m_pMaxValue;
    case kIsoHasMean: return m_pMeanValue;
    default: return m_pStdDevValue;
  }
}

const std::unique_ptr<CIsoNumber>& CIsoChDesc::Slot(uint8_t bit) const {
  // The const_cast only reaches the non-const lookup, which changes nothing.
  return const_cast<CIsoChDesc*>(this)->Slot(bit);
}

std::optional<int32_t> CIsoChDesc::Get(uint8_t bit) const {
  const auto& v = Slot(bit);
  if (!v) return std::nullopt;
  return static_cast<int32_t>(v->IntValue());
}

void CIsoChDesc::Set(uint8_t bit, int32_t value) {
  try {
    // MakeValue range-checks for the channel's kind, so -1 on an unsigned channel throws naming
    // "wValue" and keeps the old value. Only a failed allocation becomes an out-of-memory error
    // naming the slot.
    Slot(bit) = MakeValue(value);
  } catch (const std::bad_alloc&) {
    throw CVXError(kVXErrOutOfMemory, SlotName(bit));
  }
}

std::optional<int32_t> CIsoChDesc::GetMinValue() const { return Get(kIsoHasMin); }
void CIsoChDesc::SetMinValue(int32_t value) { Set(kIsoHasMin, value); }
std::optional<int32_t> CIsoChDesc::GetMaxValue() const { return Get(kIsoHasMax); }
void CIsoChDesc::SetMaxValue(int32_t value) { Set(kIsoHasMax, value); }
std::optional<int32_t> CIsoChDesc::GetMeanValue() const { return Get(kIsoHasMean); }
void CIsoChDesc::SetMeanValue(int32_t value) { Set(kIsoHasMean, value); }
std::optional<int32_t> CIsoChDesc::GetStdDevValue() const { return Get(kIsoHasStdDev); }
void CIsoChDesc::SetStdDevValue(int32_t value) { Set(kIsoHasStdDev, value); }

void CIsoChDesc::SetScaling(double value) { scaling_ = std::make_unique<CIsoFloat16>(value); }

std::optional<double> CIsoChDesc::GetScaling() const {
  if (!scaling_) return std::nullopt;
  return scaling_->Value();
}

uint8_t CIsoChDesc::Preamble() const noexcept {
  uint8_t p = scaling_ ? kIsoHasScaling : 0;
  for (uint8_t bit : kValueBits)
    if (Slot(bit)) p |= bit;
  if (constant_) p |= kIsoConstant;
  return p;
}

size_t CIsoChDesc::Size() const {
  // One preamble byte, plus 2 for a scaling and 2 for each present value: a scaling with a minimum
  // and a maximum gives 7 bytes.
  size_t n = 1 + (scaling_ ? scaling_->Size() : 0);
  for (uint8_t bit : kValueBits)
    if (const auto& v = Slot(bit)) n += v->Size();
  return n;
}

size_t CIsoChDesc::Write(uint8_t* out) const {
  uint8_t* p = out;
  *p++ = Preamble();
  if (scaling_) p += scaling_->Write(p);
  for (uint8_t bit : kValueBits)
    if (const auto& v = Slot(bit)) p += v->Write(p);
  return static_cast<size_t>(p - out);
}

size_t CIsoChDesc::Read(std::span<const uint8_t> in) {
  if (in.empty()) throw CVXError(kVXErrInvalidArgument, "pbtData", "channel description missing");
  const uint8_t preamble = in[0];
  size_t used = 1;
  // in.size() - used cannot underflow because used never passes in.size().
  auto take = [&](size_t n) {
    if (in.size() - used < n) throw CVXError(kVXErrInvalidArgument, "pbtData", "channel description truncated");
    const uint8_t* at = in.data() + used;
    used += n;
    return at;
  };
  // Build into fresh members so a failed read leaves this description as it was.
  std::unique_ptr<CIsoFloat16> scaling;
  if (preamble & kIsoHasScaling) scaling = std::make_unique<CIsoFloat16>(CIsoFloat16::Read(take(CIsoFloat16::kSize)));
  std::unique_ptr<CIsoNumber> values[4];
  for (int i = 0; i < 4; ++i) {
    if (!(preamble & kValueBits[i])) continue;
    try {
      values[i] = ReadValue(take(2));
    } catch (const std::bad_alloc&) {
      throw CVXError(kVXErrOutOfMemory, SlotName(kValueBits[i]));
    }
  }
  // Commits only after every value was read; preamble bits that are clear reset the matching
  // members.
  scaling_ = std::move(scaling);
  for (int i = 0; i < 4; ++i) Slot(kValueBits[i]) = std::move(values[i]);
  constant_ = (preamble & kIsoConstant) != 0;
  return used;
}

std::unique_ptr<CIsoNumber> CIsoChDescSigned::MakeValue(int64_t value) const {
  return std::make_unique<CIsoInt16>(value);
}
std::unique_ptr<CIsoNumber> CIsoChDescSigned::ReadValue(const uint8_t* in) const {
  return std::make_unique<CIsoInt16>(CIsoInt16::Read(in));
}
std::unique_ptr<CIsoNumber> CIsoChDescUnsigned::MakeValue(int64_t value) const {
  return std::make_unique<CIsoUInt16>(value);
}
std::unique_ptr<CIsoNumber> CIsoChDescUnsigned::ReadValue(const uint8_t* in) const {
  return std::make_unique<CIsoUInt16>(CIsoUInt16::Read(in));
}

}  // namespace vx::sigdata
