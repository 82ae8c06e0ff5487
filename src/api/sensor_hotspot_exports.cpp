// The Sensor family: hotspots, keypad keys, the scroll area and the sensor
// timer.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPadLib;

extern "C" {

// The rectangle goes to the controller unchanged. Any check against the display or existing
// hotspots happens there, and its status is returned directly.
int VXSensorAddHotSpot(int left, int top, int width, int height) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorAddHotSpot(left, top, width, height); });
}
int VXSensorAddHotSpot_stdcall(int left, int top, int width, int height) {
  return VXSensorAddHotSpot(left, top, width, height);
}

// Takes no arguments and returns the controller's status as it is.
int VXSensorClearHotSpots(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SensorClearHotSpots(); });
}
int VXSensorClearHotSpots_stdcall(void) { return VXSensorClearHotSpots(); }

// mode comes first and hotspotId second, the same order the controller receives.
int VXSensorSetHotspotMode(int mode, int hotspotId) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorSetHotspotMode(mode, hotspotId); });
}
int VXSensorSetHotspotMode_stdcall(int mode, int hotspotId) { return VXSensorSetHotspotMode(mode, hotspotId); }

// text is reinterpreted as char16_t without conversion, and a null text is passed as null.
int VXSensorAddKeypadHotSpot(int left, int top, int width, int height, const VXWCHAR* text) {
  return Requiring([&](CVXPadLib& pad) {
    return pad.SensorAddKeypadHotSpot(left, top, width, height, reinterpret_cast<const char16_t*>(text));
  });
}
int VXSensorAddKeypadHotSpot_stdcall(int left, int top, int width, int height, const VXWCHAR* text) {
  return VXSensorAddKeypadHotSpot(left, top, width, height, text);
}

// buffer, size and maxEntries all reach the controller as given. No null check of buffer or size
// is made in this layer.
int VXSensorGetKeypadEntries(VXWCHAR* buffer, int* size, int maxEntries) {
  return Requiring([&](CVXPadLib& pad) {
    return pad.SensorGetKeypadEntries(reinterpret_cast<char16_t*>(buffer), size, maxEntries);
  });
}
int VXSensorGetKeypadEntries_stdcall(VXWCHAR* buffer, int* size, int maxEntries) {
  return VXSensorGetKeypadEntries(buffer, size, maxEntries);
}

int VXSensorClearKeypadEntries(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SensorClearKeypadEntries(); });
}
int VXSensorClearKeypadEntries_stdcall(void) { return VXSensorClearKeypadEntries(); }

// The scroll area is one rectangle, while VXSensorAddScrollHotSpot adds typed hotspots. Both are
// forwarded unchanged.
int VXSensorSetScrollArea(int left, int top, int width, int height) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorSetScrollArea(left, top, width, height); });
}
int VXSensorSetScrollArea_stdcall(int left, int top, int width, int height) {
  return VXSensorSetScrollArea(left, top, width, height);
}

int VXSensorAddScrollHotSpot(int left, int top, int width, int height, int type) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorAddScrollHotSpot(left, top, width, height, type); });
}
int VXSensorAddScrollHotSpot_stdcall(int left, int top, int width, int height, int type) {
  return VXSensorAddScrollHotSpot(left, top, width, height, type);
}

// Example: TRUE (1) enables pen scrolling, while a BOOL of 2 or -1, though nonzero, disables it.
int VXSensorSetPenScrollingEnabled(BOOL enable) {
  // BOOL arguments count as true only when equal to 1.
  return Requiring([&](CVXPadLib& pad) { return pad.SensorSetPenScrollingEnabled(enable == 1); });
}
int VXSensorSetPenScrollingEnabled_stdcall(BOOL enable) { return VXSensorSetPenScrollingEnabled(enable); }

// Both timeouts and options pass through unchanged. Their units and what a zero means are left to
// the controller.
int VXSensorStartTimer(int firstTimeout, int secondTimeout, int options) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorStartTimer(firstTimeout, secondTimeout, options); });
}
int VXSensorStartTimer_stdcall(int firstTimeout, int secondTimeout, int options) {
  return VXSensorStartTimer(firstTimeout, secondTimeout, options);
}

// Takes no arguments. What happens when no timer is running is decided by the controller.
int VXSensorStopTimer(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SensorStopTimer(); });
}
int VXSensorStopTimer_stdcall(void) { return VXSensorStopTimer(); }

}  // extern "C"
