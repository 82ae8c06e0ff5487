// The Control family: application name, log directory, version, message
// texts, shutdown. Each function has a _stdcall twin that forwards to it.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Creating;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;
using vx::controller::TempSlot;

extern "C" {

// Runs in the Creating frame but returns nothing, so if the controller cannot be built or the
// operation throws, the name is dropped without any sign to the caller.
void VXControlSetAppName(const VXWCHAR* name) {
  Creating([&](CVXPadLib& pad) { pad.ControlSetAppName(name); });
}
void VXControlSetAppName_stdcall(const VXWCHAR* name) { VXControlSetAppName(name); }

int VXControlSetLogDirectory(const VXWCHAR* path, int flags) {
  return Creating([&](CVXPadLib& pad) { return pad.ControlSetLogDirectory(path, flags); });
}
int VXControlSetLogDirectory_stdcall(const VXWCHAR* path, int flags) { return VXControlSetLogDirectory(path, flags); }

int VXControlGetVersion(VXWCHAR* version) {
  return Creating([&](CVXPadLib& pad) { return pad.ControlGetVersion(version); });
}
int VXControlGetVersion_stdcall(VXWCHAR* version) { return VXControlGetVersion(version); }

// A two-call getter in the truncating copy-out mode, unlike the strict mode of the image and
// biometric getters; errorId selects the text that ControlGetErrorString puts into the slot.
int VXControlGetErrorString(VXWCHAR* text, int* size, int errorId) {
  return Creating([&](CVXPadLib& pad) {
    return pad.RunTwoCallGetter("VXControlGetErrorString()", text, size, CVXPad::CopyOut::kTruncating,
                                [&](TempSlot& slot) { return pad.ControlGetErrorString(slot, errorId); });
  });
}
int VXControlGetErrorString_stdcall(VXWCHAR* text, int* size, int errorId) {
  return VXControlGetErrorString(text, size, errorId);
}

// Runs outside any frame and takes no library lock, so no other call may be in progress; Requiring
// functions then return -5 until a Creating call builds a new controller.
void VXControlExit(void) { vx::api::DestroyController(); }
void VXControlExit_stdcall(void) { VXControlExit(); }

}  // extern "C"
