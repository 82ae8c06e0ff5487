// What each image store of the open pad is: its size class, protection,
// whether the pad holds a picture in it, and its owner in the owner table.
// For tools that list the stores; the pad's hashes are read each time.
#include <algorithm>

#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

int CVXPad::DisplayGetStoreInfo(int store, int* state, char16_t* owner) {
  LogScope scope(*this, "CVXPad::DisplayGetStoreInfo()", "begins; nStore =", store);
  if (const int status = DisplayCheck()) return scope.Return(status);
  DisplayMirror& m = *display_;
  const DisplayTargetTable& t = m.Table();
  if (store == -1) return scope.Return(t.totalStores);
  if (state == nullptr) return scope.Return(kCtlNullPointer);
  if (store < 0 || store >= t.totalStores) return scope.Return(kCtlInvalidArgument);
  int bits = store < FullStoreCount() ? kStoreFullSize : 0;
  uint32_t locked = 0;
  if (const int status = m.GetLockState(store, &locked)) return scope.Return(status);
  if (locked != 0) bits |= kStoreProtected;
  StoreHash padHash{}, emptyHash{};
  if (const int status = m.GetDeviceHash(store, &padHash, &emptyHash)) return scope.Return(status);
  if (padHash != emptyHash) bits |= kStoreHoldsImage;
  if (store == StandbyStores::StandbyStore(FullStoreCount(), DisplayStoreCount())) bits |= kStoreStandby;
  if (owner != nullptr) {
    owner[0] = 0;
    const int displayIndex = store - FullStoreCount();
    for (const StoreOwner& o : standby_.Owners()) {
      if (displayIndex >= 0 && displayIndex >= o.first && displayIndex < o.first + o.count) {
        const size_t n = std::min<size_t>(o.appName.size(), kStoreOwnerChars - 1);
        std::copy_n(o.appName.begin(), n, owner);
        owner[n] = 0;
        break;
      }
    }
  }
  *state = bits;
  return scope.Return(t.firstStoreTarget + store);
}

}  // namespace vx::controller
