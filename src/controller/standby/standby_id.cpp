// The standby id: which pictures make the pad's standby content, as the
// hashes of the stores that hold them.
#include <cstdio>

#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"

namespace vx::controller {

namespace {
constexpr std::string_view kGetter = "VXDisplayGetStandbyId()";
}  // namespace

int CVXPad::StandbyIdText(std::string* text) {
  constexpr std::string_view kName = "CVXPad::DisplayGetStandbyId()";
  LogScope scope(*this, kName);
  if (const int status = DisplayCheck()) return scope.Return(status);
  DisplayMirror& m = *display_;
  const PadInfo& p = m.Info();
  // Varen and Quil keep their standby picture in store 0, protected or not.
  const bool storeZeroOnly = family::Varen(p) || family::Quil(p);
  uint32_t mask = 1;
  if (!storeZeroOnly) {
    if (const int status = m.GetLockState(-1, &mask)) return scope.Return(status);
  }
  text->clear();
  int count = 0;
  for (int n = 0; n < m.Table().totalStores && n < 32; ++n) {
    if ((mask & (1u << n)) == 0) continue;
    StoreHash padHash{}, emptyHash{};
    if (const int status = m.GetDeviceHash(n, &padHash, &emptyHash)) return scope.Return(status);
    if (storeZeroOnly && padHash == emptyHash) continue;
    char hex[33];
    for (size_t i = 0; i < padHash.size(); ++i) {
      if (std::snprintf(hex + 2 * i, 3, "%02hhX", padHash[i]) != 2) {
        LogReturn(kCtlInvalidArgument, kName, "ByteArrayToHexString() returned", 0);
        return scope.Return(kCtlInvalidArgument);
      }
    }
    text->append(hex, 32);
    ++count;
  }
  LogValue(kName, "szId =", std::string_view(*text));
  return scope.Return(count);
}

int CVXPad::DisplayGetStandbyId(void* buffer, int* size) {
  LogScope scope(*this, kGetter);
  if (size == nullptr) return scope.Return(kCtlNullPointer);
  TempSlot* slot = tempData_ ? tempData_->Find(kGetter) : nullptr;
  if (slot == nullptr) return scope.Return(kCtlResource);
  if (slot->Empty()) {
    // First call (or an empty id): the count is kept for the second.
    std::string text;
    SetStoredResult(StandbyIdText(&text));
    if (StoredResult() < 0) return scope.Return(StoredResult());
    if (!text.empty()) slot->Fill(text.data(), static_cast<int>(text.size()));
  }
  if (StoredResult() < 0) return scope.Return(StoredResult());
  if (buffer == nullptr || slot->Empty()) {
    *size = slot->Size();
    return scope.Return(StoredResult());
  }
  const int copied = CopyTempData(slot, buffer, size, CopyOut::kTruncating);
  if (copied < 0) SetStoredResult(copied);
  return scope.Return(StoredResult());
}

}  // namespace vx::controller
