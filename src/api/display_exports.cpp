// The Display family: display targets and the display's size. Each
// function has a _stdcall twin that forwards to it.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPadLib;

extern "C" {

int VXDisplaySetTarget(int target) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetTarget(target); });
}
int VXDisplaySetTarget_stdcall(int target) { return VXDisplaySetTarget(target); }

int VXDisplayGetWidth(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetWidth(); });
}
int VXDisplayGetWidth_stdcall(void) { return VXDisplayGetWidth(); }

int VXDisplayGetHeight(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetHeight(); });
}
int VXDisplayGetHeight_stdcall(void) { return VXDisplayGetHeight(); }

double VXDisplayGetResolution(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetResolution(); });
}
double VXDisplayGetResolution_stdcall(void) { return VXDisplayGetResolution(); }

int VXDisplayGetTargetWidth(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetTargetWidth(); });
}
int VXDisplayGetTargetWidth_stdcall(void) { return VXDisplayGetTargetWidth(); }

int VXDisplayGetTargetHeight(void) {
  return Requiring([](CVXPadLib& pad) { return pad.DisplayGetTargetHeight(); });
}
int VXDisplayGetTargetHeight_stdcall(void) { return VXDisplayGetTargetHeight(); }

}  // extern "C"
