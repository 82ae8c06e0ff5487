// A stored image drawn into the current target: the pad copies it from its
// store, the mirror takes the store's picture as a layer.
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

  const int n = m.BufferOfTarget(t.drawTarget);
  CBufferBitmap* buffer = m.Buffer(n);
  if (buffer == nullptr) return scope.Return(kCtlInvalidArgument);
  const int rotation = CurrentRotation();
  if (buffer->Rotation() != rotation) {
    // Content placed for the other rotation is gone from the pad first.
    const Rect area = buffer->ChangedArea();
    if (!area.IsEmpty()) {
      if (const int status = m.EraseBuffer(n, area, rotation)) return scope.Return(status);
    }
    buffer->Clear(&area);
  }
  // The pad's store must hold what the mirror's store holds (written only
  // when the hashes differ), so that both draw the same picture.
  if (const int status = m.DrawFromLocalInPadStore(storeId, false)) return scope.Return(status);
  // The pad draws into the target's memory, keeping what it shows.
  const CBufferBitmap* shown = m.Buffer(m.ShownBuffer());
  const Point scroll = shown ? shown->ScrollPos() : Point{};
  if (const int status = m.SetBuffers(n, m.ShownBuffer(), scroll.x, scroll.y, &m.Overlay())) {
    return scope.Return(status);
  }
  if (const int status = m.DrawFromStoreInBuffer(storeId, 0, nullptr)) return scope.Return(status);
  const int added = buffer->AddBitmap(0, 0, picture);
  if (added < 0) return scope.Return(added);
  buffer->SetRotation(rotation);
  return scope.Return(kOk);
}

}  // namespace vx::controller
