// The Sensor family: hotspots.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPadLib;

extern "C" {

int VXSensorAddHotSpot(int left, int top, int width, int height) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorAddHotSpot(left, top, width, height); });
}
int VXSensorAddHotSpot_stdcall(int left, int top, int width, int height) {
  return VXSensorAddHotSpot(left, top, width, height);
}

int VXSensorClearHotSpots(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SensorClearHotSpots(); });
}
int VXSensorClearHotSpots_stdcall(void) { return VXSensorClearHotSpots(); }

int VXSensorSetHotspotMode(int mode, int hotspotId) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorSetHotspotMode(mode, hotspotId); });
}
int VXSensorSetHotspotMode_stdcall(int mode, int hotspotId) { return VXSensorSetHotspotMode(mode, hotspotId); }

}  // extern "C"
