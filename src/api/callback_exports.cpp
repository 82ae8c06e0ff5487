// VXControlSetCallback: the one function through which the application
// learns of pad and timer events.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Creating;
using vx::controller::CVXPadLib;

extern "C" {

void VXControlSetCallback(VXPADCALLBACK callback, void* context) {
  Creating([&](CVXPadLib& pad) { pad.ControlSetCallback(callback, context); });
}
void VXControlSetCallback_stdcall(VXPADCALLBACK callback, void* context) { VXControlSetCallback(callback, context); }

}  // extern "C"
