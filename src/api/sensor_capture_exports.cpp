// The Sensor family: the signature window and the sample rate.
#include <cstdint>

#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPadLib;

extern "C" {

int VXSensorSetSignRect(int left, int top, int width, int height) {
  return Requiring([&](CVXPadLib& pad) { return pad.SensorSetSignRect(left, top, width, height, false); });
}
int VXSensorSetSignRect_stdcall(int left, int top, int width, int height) {
  return VXSensorSetSignRect(left, top, width, height);
}

int VXSensorClearSignRect(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SensorClearSignRect(); });
}
int VXSensorClearSignRect_stdcall(void) { return VXSensorClearSignRect(); }

int VXSensorGetSampleRateMode(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SensorGetSampleRateMode(); });
}
int VXSensorGetSampleRateMode_stdcall(void) { return VXSensorGetSampleRateMode(); }

int VXSensorSetSampleRateMode(int mode) {
  // Negative modes are huge ones to the pad's unsigned mode.
  return Requiring([&](CVXPadLib& pad) { return pad.SensorSetSampleRateMode(static_cast<uint32_t>(mode)); });
}
int VXSensorSetSampleRateMode_stdcall(int mode) { return VXSensorSetSampleRateMode(mode); }

}  // extern "C"
