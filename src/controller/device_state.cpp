// Losing the open pad, and leaving it when the controller goes.
#include "controller/cvxpad.h"
#include "controller/device/pad_registry.h"
#include "core/open_pad.h"
#include "core/pad_list.h"

namespace vx::controller {

int CVXPad::ListedPadCount() { return PadRegistry::Instance().PadCount(); }

int CVXPad::OnDisconnect(int index, bool notify) {
  LogScope scope(*this, "CVXPad::OnDisconnect()", "begins; nIndex =", index);
  if (index < 0) return scope.Return(kCtlBadIndex);
  // A signal served late, after the lost pad was let go of and the same index
  // opened again, tells of the earlier loss: the pad open now stays.
  const bool stale = notify && index == openIndex_ && !OpenPadLost();
  if (index == openIndex_ && !stale) {
    ForgetOpenPad();
    disconnected_ = 1;
    SetSignState(SignState::kIdle);
    DeleteSignatureData(true);
    // The link to a pad that is gone is of no further use; releasing it lets
    // the next search run and find the pad again once it is back.
    core::SimpleClosePad(index);
  }
  if (notify) DeviceDisconnected(index);
  return scope.Return(kOk);
}

bool CVXPad::OpenPadLost() const {
  if (!openRecord_) return false;
  PadDesk* pad = core::GetPadDesk(openIndex_);
  return !pad || link::IsLinkLost(pad) || link::IsDetached(pad);
}

bool CVXPad::LetGoOfLostPad() {
  if (!OpenPadLost()) return false;
  OnDisconnect(openIndex_, false);
  return true;
}

void CVXPad::CloseForExit() {
  if (openIndex_ >= 0) DeviceClose(openIndex_);
}

}  // namespace vx::controller
