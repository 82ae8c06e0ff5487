// The RSA family's functions that work on the host alone: decrypting a
// pad-encrypted SignData container, its extra data, the hashed image of a
// content description, and the sign password length setting. They create
// the controller when there is none.
#include <cstdint>
#include <span>
#include <vector>

#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::Creating;
using vx::api::CreatingOr;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;
using vx::controller::TempSlot;

namespace {

// Turns a C pointer and length into a span. A null pointer, or a size of zero or below, gives an
// empty span, so a size of -1 never becomes a huge size_t length.
std::span<const uint8_t> Bytes(const BYTE* data, int size) {
  if (!data || size <= 0) return {};
  return {data, static_cast<size_t>(size)};
}

// Fills the slot only when the status is zero or above, so a failed producer leaves the slot
// untouched. The status is returned unchanged in both cases.
int Keep(TempSlot& slot, int status, const std::vector<uint8_t>& bytes) {
  if (status >= 0) slot.Fill(bytes.data(), static_cast<int>(bytes.size()));
  return status;
}

}  // namespace

extern "C" {

// Runs as a two-call getter. RunTwoCallGetter gets a producer that decrypts into a local vector
// and fills the slot through Keep. The password is reinterpreted as char16_t, not copied.
int VXRSADecryptSignData(BYTE* buffer, int* size, const BYTE* container, int containerSize, const BYTE* pkcs12,
                         int pkcs12Size, const VXWCHAR* password, int options) {
  return Creating([&](CVXPadLib& pad) {
    return pad.RunTwoCallGetter("VXRSADecryptSignData()", buffer, size, CVXPad::CopyOut::kStrict,
                                [&](TempSlot& slot) {
                                  std::vector<uint8_t> bytes;
                                  const int rc = pad.RSADecryptSignData(
                                      &bytes, Bytes(container, containerSize), Bytes(pkcs12, pkcs12Size),
                                      reinterpret_cast<const char16_t*>(password), options);
                                  return Keep(slot, rc, bytes);
                                });
  });
}
int VXRSADecryptSignData_stdcall(BYTE* buffer, int* size, const BYTE* container, int containerSize,
                                 const BYTE* pkcs12, int pkcs12Size, const VXWCHAR* password, int options) {
  return VXRSADecryptSignData(buffer, size, container, containerSize, pkcs12, pkcs12Size, password, options);
}

// Handles its own sizing instead of using RunTwoCallGetter. A null size is rejected, a null buffer
// only reports the length through size, and a buffer that is too small fails before anything is
// written.
int VXRSAExtractExtraData(const BYTE* container, int containerSize, BYTE* buffer, int* size) {
  return Creating([&](CVXPadLib& pad) {
    if (!size) return pad.LogReturn(vx::controller::kCtlNullPointer, "VXRSAExtractExtraData()", "returns", 0);
    std::vector<uint8_t> bytes;
    const int rc = pad.RSAExtractExtraData(&bytes, Bytes(container, containerSize));
    // A failed extraction returns before size is written, so the caller's value stays.
    if (rc < 0) return rc;
    if (buffer) {
      // Example: with 40 bytes of extra data and *size of 32, the call fails with
      // kCtlInvalidArgument and *size stays 32. With *size of 64, the 40 bytes are copied and
      // *size becomes 40.
      if (*size < static_cast<int>(bytes.size())) return pad.LogReturn(vx::controller::kCtlInvalidArgument,
                                                                       "VXRSAExtractExtraData()", "returns", 0);
      std::copy(bytes.begin(), bytes.end(), buffer);
    }
    *size = static_cast<int>(bytes.size());
    return rc;
  });
}
int VXRSAExtractExtraData_stdcall(const BYTE* container, int containerSize, BYTE* buffer, int* size) {
  return VXRSAExtractExtraData(container, containerSize, buffer, size);
}

// colour arrives as an int and is cast to uint32_t, so a colour with the top bit set keeps its bit
// pattern. The content span follows the same empty-on-null rule as above.
int VXRSACreateHashedImage(BYTE* buffer, int* size, int model, const BYTE* content, int contentSize, int colour,
                           int options) {
  return Creating([&](CVXPadLib& pad) {
    return pad.RunTwoCallGetter("VXRSACreateHashedImage()", buffer, size, CVXPad::CopyOut::kStrict,
                                [&](TempSlot& slot) {
                                  std::vector<uint8_t> bytes;
                                  const int rc = pad.RSACreateHashedImage(&bytes, model, Bytes(content, contentSize),
                                                                          static_cast<uint32_t>(colour), options);
                                  return Keep(slot, rc, bytes);
                                });
  });
}
int VXRSACreateHashedImage_stdcall(BYTE* buffer, int* size, int model, const BYTE* content, int contentSize,
                                   int colour, int options) {
  return VXRSACreateHashedImage(buffer, size, model, content, contentSize, colour, options);
}

// kErrNotOpen is the fallback status given to CreatingOr. Whatever CreatingOr yields is what the
// caller sees.
int VXRSAGetSignPasswordLength(void) {
  return CreatingOr(vx::controller::kErrNotOpen, [](CVXPadLib& pad) { return pad.RSAGetSignPasswordLength(); });
}
int VXRSAGetSignPasswordLength_stdcall(void) { return VXRSAGetSignPasswordLength(); }

// The function is void, so nothing Creating yields reaches the caller. The caller cannot learn
// whether the length was set.
void VXRSASetSignPasswordLength(unsigned int length) {
  Creating([&](CVXPadLib& pad) { pad.RSASetSignPasswordLength(length); });
}
void VXRSASetSignPasswordLength_stdcall(unsigned int length) { VXRSASetSignPasswordLength(length); }

}  // extern "C"
