// The Signature family: capturing a signature.
#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPadLib;

extern "C" {

// Each capture step is a single forward through Requiring, and this layer keeps no state between
// them. Any rule on the order of Start, Stop, Confirm, Retry and Cancel is checked below this
// layer.
int VXSignatureStart(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SignatureStart(); });
}
int VXSignatureStart_stdcall(void) { return VXSignatureStart(); }

int VXSignatureStop(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SignatureStop(); });
}
int VXSignatureStop_stdcall(void) { return VXSignatureStop(); }

int VXSignatureConfirm(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SignatureConfirm(); });
}
int VXSignatureConfirm_stdcall(void) { return VXSignatureConfirm(); }

int VXSignatureRetry(void) {
  return Requiring([](CVXPadLib& pad) { return pad.SignatureRetry(); });
}
int VXSignatureRetry_stdcall(void) { return VXSignatureRetry(); }

// erase is passed on as an int and is not reduced to a bool here.
int VXSignatureCancel(int erase) {
  return Requiring([&](CVXPadLib& pad) { return pad.SignatureCancel(erase); });
}
int VXSignatureCancel_stdcall(int erase) { return VXSignatureCancel(erase); }

// Only a BOOL of exactly 1 turns secure mode on. Any other value, including other nonzero values,
// passes false.
int VXSignatureSetSecureMode(BOOL enable) {
  return Requiring([&](CVXPadLib& pad) { return pad.SignatureSetSecureMode(enable == 1); });
}
int VXSignatureSetSecureMode_stdcall(BOOL enable) { return VXSignatureSetSecureMode(enable); }
// An extra export without the VX prefix that forwards to VXSignatureSetSecureMode, so both names
// behave the same.
int SignatureSetSecureMode(BOOL enable) { return VXSignatureSetSecureMode(enable); }

}  // extern "C"
