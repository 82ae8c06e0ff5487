/*
 * Keeps the results of the two-call getters between their calls. Each name in the list owns the
 * slot at the same position, and Find hands out that slot, or null when the list is unusable. A
 * slot holds its own heap copy of the bytes until it is refilled or cleared.
 */
#include "controller/temp_data.h"

#include <cstring>

namespace vx::controller {

void TempSlot::Fill(const void* bytes, int size) {
  // A zero or negative size still leaves a non-null zero-byte block, so the slot no longer counts
  // as Empty but has Size 0.
  const size_t n = size > 0 ? static_cast<size_t>(size) : 0;
  auto block = std::make_unique<uint8_t[]>(n);
  if (n) std::memcpy(block.get(), bytes, n);
  data_ = std::move(block);
  size_ = static_cast<int>(n);
}

void TempSlot::Clear() {
  data_.reset();
  size_ = 0;
}

const std::vector<std::string>& TempData::DefaultNames() {
  static const std::vector<std::string> names = {
      "VXControlGetErrorString()",     "VXDisplayGetStandbyId()",   "VXDisplaySaveImageAsStream()",
      "VXSignatureSaveAsStreamEx()",   "VXSignatureGetSignData()",  "VXSignatureGetIsoData()",
      "VXRSASaveSigningCertAsStream()", "VXRSACreateDisplayHash()", "VXRSACreateHashedImage()",
      "VXRSASignPw()",                 "VXRSAGetEncryptionCertId()", "VXRSAGetSignData()",
      "VXRSADecryptSignData()",
  };
  return names;
}

TempData::TempData(std::vector<std::string> names) : names_(std::move(names)), slots_(names_.size()) {
  // Only adjacent names are compared; equal names further apart leave the list valid, and Find
  // then returns the first one's slot.
  for (size_t i = 1; i < names_.size(); ++i) {
    if (names_[i] == names_[i - 1]) namesValid_ = false;
  }
}

TempSlot* TempData::Find(std::string_view name) {
  if (!namesValid_) return nullptr;
  for (size_t i = 0; i < names_.size(); ++i) {
    if (names_[i] == name) return &slots_[i];
  }
  return nullptr;
}

}  // namespace vx::controller
