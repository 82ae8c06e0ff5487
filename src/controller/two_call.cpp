/*
 * Runs the two-call protocol for any getter. RunTwoCallGetter finds the getter's slot by name and
 * fills it through the producer only when it is empty. With a null buffer it reports the size;
 * with a buffer it lets CopyTempData copy the block out and empty the slot.
 */
#include <cstring>

#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

int CVXPad::RunTwoCallGetter(std::string_view getter, void* buffer, int* size, CopyOut mode,
                             const SlotProducer& produce) {
  LogScope scope(*this, getter);
  if (!size) return scope.Return(kCtlNullPointer);
  TempSlot* slot = tempData_ ? tempData_->Find(getter) : nullptr;
  if (!slot) return scope.Return(kCtlResource);

  int status = kOk;
  // A filled slot is not produced again, so the second call copies exactly the block whose size
  // the first call reported.
  if (slot->Empty()) {
    status = produce(*slot);
    // A non-negative producer status is kept and returned with the size; a negative one discards
    // whatever the producer left in the slot.
    if (status < 0) {
      slot->Clear();
      return scope.Return(status);
    }
  }
  if (!buffer) {
    *size = slot->Size();
    return scope.Return(status);
  }
  return scope.Return(CopyTempData(slot, buffer, size, mode));
}

int CVXPad::CopyTempData(TempSlot* slot, void* buffer, int* size, CopyOut mode) {
  LogScope scope(*this, "CVXPadLib::CopyTempData()");
  if (!slot || slot->Empty()) return scope.Return(kCtlResource);
  if (!buffer || !size) return scope.Return(kCtlNullPointer);
  const int have = slot->Size();
  if (have < 1) return scope.Return(kCtlResource);

  int n = *size;
  // With 40 bytes held and *size 64, *size becomes 40 and 40 bytes are copied.
  if (n > have) {
    *size = have;
    n = have;
  }
  // With 40 bytes held and *size 10, kStrict sets *size to 40 and fails with the slot kept for a
  // retry; another mode copies 10 bytes and the clear below drops the other 30.
  if (n < have) {
    // A truncating copy into no room at all would hand out nothing and lose
    // the data; treat it, and any negative size, like a strict copy.
    if (mode == CopyOut::kStrict || n <= 0) {
      *size = have;
      return scope.Return(kCtlInvalidArgument);
    }
  }
  std::memcpy(buffer, slot->Data(), static_cast<size_t>(n));
  slot->Clear();
  return scope.Return(kOk);
}

}  // namespace vx::controller
