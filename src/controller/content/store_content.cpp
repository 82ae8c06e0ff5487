// A stored image drawn into the current target: the pad copies it from its
// store (or the mirror's picture is sent when the pad's store holds another
// one), the mirror takes the store's picture as a layer.
#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

int CVXPad::DisplaySetImageFromStore(int storeId) {
  LogScope scope(*this, "CVXPad::DisplaySetImageFromStore()", "begins; nStoreId =", storeId);
  if (const int status = ContentCheck(true)) return scope.Return(status);
  DisplayMirror& m = *display_;
  CStoreBitmap* store = m.Store(storeId);
  if (store == nullptr) return scope.Return(kCtlInvalidArgument);
  const BITMAP* picture = store->GetImage(CMemoryBitmap::kWhole);
  if (picture == nullptr) return scope.Return(kCtlOutOfMemory);
  const DisplayTargetTable& t = m.Table();

  if (t.hostOnly || t.kind == TargetKind::kStore) {
    // Host-side targets only copy the picture.
    if (!t.hostOnly && t.storeIndex == storeId) return scope.Return(kOk);
    CMemoryBitmap* target = t.hostOnly ? static_cast<CMemoryBitmap*>(m.HostOnlyBitmap())
                                       : static_cast<CMemoryBitmap*>(m.Store(t.storeIndex));
    if (target == nullptr) return scope.Return(kCtlResource);
    const int status = target->AddBitmap(0, 0, picture);
    return scope.Return(status < 0 ? status : kOk);
  }

  // The pad's store is drawn as it is: never written from here, so that a
  // picture stored in an earlier session, by another application or as a
  // standby image stays as it was (and a protected store stays usable).
  const int status = m.DrawStoreInTarget(storeId);
  return scope.Return(status < 0 ? status : kOk);
}

}  // namespace vx::controller
