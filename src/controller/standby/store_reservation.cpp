// The pad interface's store operations for the other areas and for
// components that draw through the controller: reservation, protection and
// the stores' hashes. They need the open pad's mirror.
#include "controller/cvxpad.h"
#include "controller/status.h"

namespace vx::controller {

int CVXPad::ReserveStore(int type, int ignoreProtection) {
  if (const int status = CheckOpen()) return status;
  if (!display_) return kCtlResource;
  return standby_.ReserveStore(*this, *display_, AppName(), type, ignoreProtection == 1);
}

int CVXPad::GetLockState(int store, uint32_t* value) {
  if (const int status = CheckOpen()) return status;
  if (!display_) return kCtlResource;
  return display_->GetLockState(store, value);
}

int CVXPad::SetLockState(int store, uint32_t value) {
  if (const int status = CheckOpen()) return status;
  if (!display_) return kCtlResource;
  return display_->SetLockState(store, value);
}

int CVXPad::GetDeviceHash(int store, StoreHash* padHash, StoreHash* emptyHash) {
  if (const int status = CheckOpen()) return status;
  if (!display_) return kCtlResource;
  if (padHash == nullptr || emptyHash == nullptr) return kCtlNullPointer;
  return display_->GetDeviceHash(store, padHash, emptyHash);
}

}  // namespace vx::controller
