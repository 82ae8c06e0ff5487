// The Signature family's biometric exports: the SignData container and the
// ISO record, each handed out in two calls (size, then data).
#include <cstdint>
#include <span>
#include <vector>

#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Requiring;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;
using vx::controller::TempSlot;

namespace {

// Moves a produced block into the getter's slot.
int Keep(TempSlot& slot, int status, const std::vector<uint8_t>& bytes) {
  if (status >= 0) slot.Fill(bytes.data(), static_cast<int>(bytes.size()));
  return status;
}

}  // namespace

extern "C" {

int VXSignatureGetSignData(BYTE* data, int* size) {
  return Requiring([&](CVXPadLib& pad) {
    return pad.RunTwoCallGetter("VXSignatureGetSignData()", data, size, CVXPad::CopyOut::kStrict,
                                [&](TempSlot& slot) {
                                  std::vector<uint8_t> bytes;
                                  return Keep(slot, pad.CreateSignData(&bytes, 10, 0), bytes);
                                });
  });
}
int VXSignatureGetSignData_stdcall(BYTE* data, int* size) { return VXSignatureGetSignData(data, size); }

int VXSignatureGetIsoData(BYTE* data, int* size, int options, BYTE* customData, int customSize,
                          int customCount) {
  return Requiring([&](CVXPadLib& pad) {
    return pad.RunTwoCallGetter("VXSignatureGetIsoData()", data, size, CVXPad::CopyOut::kStrict,
                                [&](TempSlot& slot) {
                                  // Caller data rides only in the extended data, and only
                                  // when it is really there.
                                  std::span<const uint8_t> custom;
                                  int count = 0;
                                  if ((options & 0x1) && customData && customSize >= 1 && customCount >= 1) {
                                    custom = {customData, static_cast<size_t>(customSize)};
                                    count = customCount;
                                  }
                                  std::vector<uint8_t> bytes;
                                  return Keep(slot, pad.SignatureGetIsoData(&bytes, options, custom, count),
                                              bytes);
                                });
  });
}
int VXSignatureGetIsoData_stdcall(BYTE* data, int* size, int options, BYTE* customData, int customSize,
                                  int customCount) {
  return VXSignatureGetIsoData(data, size, options, customData, customSize, customCount);
}

}  // extern "C"
