// The Display family's standby picture and slideshow. Each function has a
// _stdcall twin that forwards to it.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPadLib;

namespace {
// Reinterprets VXWCHAR text as char16_t without a copy. Null stays null.
const char16_t* Wide(const VXWCHAR* text) { return reinterpret_cast<const char16_t*>(text); }
}  // namespace

extern "C" {

// Both caller pointers go through unchanged. Any size handling belongs to the controller's
// DisplayGetStandbyId.
int VXDisplayGetStandbyId(BYTE* id, int* size) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplayGetStandbyId(id, size); });
}
int VXDisplayGetStandbyId_stdcall(BYTE* id, int* size) { return VXDisplayGetStandbyId(id, size); }

// The plain form passes a duration of 0 to the Ex form, so a change to the Ex path affects both.
int VXDisplaySetStandbyImage(HBITMAP image) { return VXDisplaySetStandbyImageEx(image, 0); }
int VXDisplaySetStandbyImage_stdcall(HBITMAP image) { return VXDisplaySetStandbyImage(image); }

int VXDisplaySetStandbyImageEx(HBITMAP image, int durationMs) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetStandbyImage(image, durationMs); });
}
int VXDisplaySetStandbyImageEx_stdcall(HBITMAP image, int durationMs) {
  return VXDisplaySetStandbyImageEx(image, durationMs);
}

// Same pattern: forwards with durationMs 0 to the Ex form.
int VXDisplaySetStandbyImageFromFile(const VXWCHAR* path) { return VXDisplaySetStandbyImageFromFileEx(path, 0); }
int VXDisplaySetStandbyImageFromFile_stdcall(const VXWCHAR* path) { return VXDisplaySetStandbyImageFromFile(path); }

int VXDisplaySetStandbyImageFromFileEx(const VXWCHAR* path, int durationMs) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplaySetStandbyImageFromFile(Wide(path), durationMs); });
}
int VXDisplaySetStandbyImageFromFileEx_stdcall(const VXWCHAR* path, int durationMs) {
  return VXDisplaySetStandbyImageFromFileEx(path, durationMs);
}

// This form takes one int duration, while the Ex form takes the durations as a second text.
// Neither text is parsed in this layer.
int VXDisplayConfigSlideShow(const VXWCHAR* slides, int durationMs) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplayConfigSlideShow(Wide(slides), durationMs); });
}
int VXDisplayConfigSlideShow_stdcall(const VXWCHAR* slides, int durationMs) {
  return VXDisplayConfigSlideShow(slides, durationMs);
}

int VXDisplayConfigSlideShowEx(const VXWCHAR* slides, const VXWCHAR* durations) {
  return Requiring([&](CVXPadLib& pad) { return pad.DisplayConfigSlideShowEx(Wide(slides), Wide(durations)); });
}
int VXDisplayConfigSlideShowEx_stdcall(const VXWCHAR* slides, const VXWCHAR* durations) {
  return VXDisplayConfigSlideShowEx(slides, durations);
}

// owner is a writable buffer reinterpreted as char16_t, and no length travels with it.
int VXDisplayGetStoreInfo(int store, int* state, VXWCHAR* owner) {
  return Requiring(
      [&](CVXPadLib& pad) { return pad.DisplayGetStoreInfo(store, state, reinterpret_cast<char16_t*>(owner)); });
}
int VXDisplayGetStoreInfo_stdcall(int store, int* state, VXWCHAR* owner) {
  return VXDisplayGetStoreInfo(store, state, owner);
}

}  // extern "C"
