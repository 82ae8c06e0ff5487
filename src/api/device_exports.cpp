// The Device family: ports, pad list, identity, open and close, LED, NFC,
// service mode, features and passwords.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Creating;
using vx::api::CreatingOr;
using vx::api::Requiring;
using vx::controller::CVXPadLib;

extern "C" {

// Creating frame, like the enumeration, identity and open functions that follow. It builds the
// controller when none exists, so it may be the first call a program makes, and it returns -18
// when building fails.
int VXDeviceSetComPort(const VXWCHAR* portList) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceSetComPort(portList); });
}
int VXDeviceSetComPort_stdcall(const VXWCHAR* portList) { return VXDeviceSetComPort(portList); }

int VXDeviceGetComPort(int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetComPort(index); });
}
int VXDeviceGetComPort_stdcall(int index) { return VXDeviceGetComPort(index); }

int VXDeviceGetHolder(int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetHolder(index); });
}
int VXDeviceGetHolder_stdcall(int index) { return VXDeviceGetHolder(index); }

int VXDeviceGetIPAddress(VXWCHAR* address, int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetIPAddress(address, index); });
}
int VXDeviceGetIPAddress_stdcall(VXWCHAR* address, int index) { return VXDeviceGetIPAddress(address, index); }

int VXDeviceGetConnectionType(int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetConnectionType(index); });
}
int VXDeviceGetConnectionType_stdcall(int index) { return VXDeviceGetConnectionType(index); }

// Any exception thrown while counting becomes a negative status in the frame rather than leaving
// the library. The frame also holds the library lock for the whole call.
int VXDeviceGetCount(void) {
  return Creating([](CVXPadLib& pad) { return pad.DeviceGetCount(); });
}
int VXDeviceGetCount_stdcall(void) { return VXDeviceGetCount(); }

int VXDeviceGetInfo(VXWCHAR* serial, int* type, int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetInfo(serial, type, index); });
}
int VXDeviceGetInfo_stdcall(VXWCHAR* serial, int* type, int index) { return VXDeviceGetInfo(serial, type, index); }

int VXDeviceGetVersion(VXWCHAR* version, int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetVersion(version, index); });
}
int VXDeviceGetVersion_stdcall(VXWCHAR* version, int index) { return VXDeviceGetVersion(version, index); }

int VXDeviceGetCapabilities(int index) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceGetCapabilities(index); });
}
int VXDeviceGetCapabilities_stdcall(int index) { return VXDeviceGetCapabilities(index); }

// Opening may create the controller, but closing only needs it. If the frame finds at the
// outermost call that the pad has been lost, a negative result from the open comes back as -22.
int VXDeviceOpen(int index, BOOL eraseDisplay) {
  return Creating([&](CVXPadLib& pad) { return pad.DeviceOpen(index, eraseDisplay); });
}
int VXDeviceOpen_stdcall(int index, BOOL eraseDisplay) { return VXDeviceOpen(index, eraseDisplay); }

// Requiring frame: with no controller yet it returns -5 and builds nothing. The LED, service, NFC,
// feature and password functions below behave the same way.
int VXDeviceClose(int index) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceClose(index); });
}
int VXDeviceClose_stdcall(int index) { return VXDeviceClose(index); }

int VXDeviceSetLed(int colour) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceSetLed(colour); });
}
int VXDeviceSetLed_stdcall(int colour) { return VXDeviceSetLed(colour); }

int VXDeviceStartService(int type) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceStartService(type); });
}
int VXDeviceStartService_stdcall(int type) { return VXDeviceStartService(type); }

int VXDeviceGetNFCMode(int index) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceGetNFCMode(index); });
}
int VXDeviceGetNFCMode_stdcall(int index) { return VXDeviceGetNFCMode(index); }

int VXDeviceSetNFCMode(int mode, int index) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceSetNFCMode(mode, index); });
}
int VXDeviceSetNFCMode_stdcall(int mode, int index) { return VXDeviceSetNFCMode(mode, index); }

int VXDeviceDisableFeature(const VXWCHAR* feature) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceDisableFeature(feature); });
}
int VXDeviceDisableFeature_stdcall(const VXWCHAR* feature) { return VXDeviceDisableFeature(feature); }

// The three wide strings go to the controller unchanged. This layer adds only the lock, lost-pad
// handling and exception handling.
int VXDeviceSetPassword(const VXWCHAR* code, const VXWCHAR* oldPassword, const VXWCHAR* newPassword) {
  return Requiring([&](CVXPadLib& pad) { return pad.DeviceSetPassword(code, oldPassword, newPassword); });
}
int VXDeviceSetPassword_stdcall(const VXWCHAR* code, const VXWCHAR* oldPassword, const VXWCHAR* newPassword) {
  return VXDeviceSetPassword(code, oldPassword, newPassword);
}

// CreatingOr with 0, so a controller that cannot be built reads as FALSE. A plain Creating frame
// would return -18 here, which a caller testing a BOOL would read as true.
BOOL VXDeviceGetLedDefaultFlag(void) {
  return CreatingOr(0, [](CVXPadLib& pad) { return pad.DeviceGetLedDefaultFlag(); });
}
BOOL VXDeviceGetLedDefaultFlag_stdcall(void) { return VXDeviceGetLedDefaultFlag(); }

// No result to return, so a failed build or a throwing operation is dropped without any sign to
// the caller.
void VXDeviceSetLedDefaultFlag(BOOL flag) {
  Creating([&](CVXPadLib& pad) { pad.DeviceSetLedDefaultFlag(flag); });
}
void VXDeviceSetLedDefaultFlag_stdcall(BOOL flag) { VXDeviceSetLedDefaultFlag(flag); }

}  // extern "C"
