// The RSA family's functions that work with the pad's keys: key generation,
// certificates, the document hash, signatures and the sign password.
#include <cstdint>
#include <vector>

#include "VXPadLib.h"
#include "api/frame.h"

using vx::api::CreatingOr;
using vx::api::Requiring;
using vx::controller::CVXPad;
using vx::controller::CVXPadLib;
using vx::controller::TempSlot;

namespace {

// Reinterprets VXWCHAR text as char16_t with no copy, the same way as in the other export files.
// Null stays null.
const char16_t* Wide(const VXWCHAR* text) { return reinterpret_cast<const char16_t*>(text); }

// Runs a byte producer as the first of two calls of `getter`.
int TwoCalls(CVXPadLib& pad, const char* getter, BYTE* data, int* size,
             const std::function<int(std::vector<uint8_t>*)>& produce) {
  // Each producer writes into a fresh vector. Only a status of zero or above fills the slot, and
  // that status is what RunTwoCallGetter receives. The copy-out mode is kStrict for every getter
  // that uses TwoCalls.
  return pad.RunTwoCallGetter(getter, data, size, CVXPad::CopyOut::kStrict, [&](TempSlot& slot) {
    std::vector<uint8_t> bytes;
    const int status = produce(&bytes);
    if (status >= 0) slot.Fill(bytes.data(), static_cast<int>(bytes.size()));
    return status;
  });
}

// -5 is the fallback CreatingOr gets in VXRSASetSignPassword. It has the same value as
// kStatusNotOpen in command_status.h.
constexpr int kNoController = -5;

}  // namespace

extern "C" {

// VXRSAGenerateSigningCert reaches this path with password set to nullptr, which is passed on as
// null. keyLength and validity are not checked here.
int VXRSAGenerateSigningCertPw(int keyLength, int validity, const VXWCHAR* password) {
  return Requiring([&](CVXPadLib& pad) { return pad.RSAGenerateSigningCert(keyLength, validity, Wide(password)); });
}
int VXRSAGenerateSigningCertPw_stdcall(int keyLength, int validity, const VXWCHAR* password) {
  return VXRSAGenerateSigningCertPw(keyLength, validity, password);
}
// Forwards with a null password, so both forms end in the same single controller call.
int VXRSAGenerateSigningCert(int keyLength, int validity) {
  return VXRSAGenerateSigningCertPw(keyLength, validity, nullptr);
}
int VXRSAGenerateSigningCert_stdcall(int keyLength, int validity) {
  return VXRSAGenerateSigningCert(keyLength, validity);
}

// options is captured by reference into the producer. This is valid because the producer only runs
// inside this call.
int VXRSASaveSigningCertAsStream(BYTE* data, int* size, int options) {
  return Requiring([&](CVXPadLib& pad) {
    return TwoCalls(pad, "VXRSASaveSigningCertAsStream()", data, size,
                    [&](std::vector<uint8_t>* out) { return pad.RSASaveSigningCert(out, options); });
  });
}
int VXRSASaveSigningCertAsStream_stdcall(BYTE* data, int* size, int options) {
  return VXRSASaveSigningCertAsStream(data, size, options);
}

int VXRSASaveSigningCertAsFile(const VXWCHAR* path, int options) {
  return Requiring([&](CVXPadLib& pad) { return pad.RSASaveSigningCertAsFile(Wide(path), options); });
}
int VXRSASaveSigningCertAsFile_stdcall(const VXWCHAR* path, int options) {
  return VXRSASaveSigningCertAsFile(path, options);
}

// The id bytes come back through the same two-call path, so the buffer and size rules are those of
// RunTwoCallGetter.
int VXRSAGetEncryptionCertId(BYTE* data, int* size) {
  return Requiring([&](CVXPadLib& pad) {
    return TwoCalls(pad, "VXRSAGetEncryptionCertId()", data, size,
                    [&](std::vector<uint8_t>* out) { return pad.RSAGetEncryptionCertId(out); });
  });
}
int VXRSAGetEncryptionCertId_stdcall(BYTE* data, int* size) { return VXRSAGetEncryptionCertId(data, size); }

// hash and length go through unchecked. Whether length fits hashAlgo is not tested in this layer.
int VXRSASetHash(const BYTE* hash, int length, int hashAlgo, int options) {
  return Requiring([&](CVXPadLib& pad) { return pad.RSASetHash(hash, length, hashAlgo, options); });
}
int VXRSASetHash_stdcall(const BYTE* hash, int length, int hashAlgo, int options) {
  return VXRSASetHash(hash, length, hashAlgo, options);
}

// The signature is produced through TwoCalls. hashAlgo, signMode, options and the password reach
// RSASign in the order this function receives them.
int VXRSASignPw(BYTE* data, int* size, int hashAlgo, int signMode, int options, const VXWCHAR* password) {
  return Requiring([&](CVXPadLib& pad) {
    return TwoCalls(pad, "VXRSASignPw()", data, size, [&](std::vector<uint8_t>* out) {
      return pad.RSASign(out, hashAlgo, signMode, options, Wide(password));
    });
  });
}
int VXRSASignPw_stdcall(BYTE* data, int* size, int hashAlgo, int signMode, int options, const VXWCHAR* password) {
  return VXRSASignPw(data, size, hashAlgo, signMode, options, password);
}
// Forwards with a null password, so both sign forms share one path through TwoCalls.
int VXRSASign(BYTE* data, int* size, int hashAlgo, int signMode, int options) {
  return VXRSASignPw(data, size, hashAlgo, signMode, options, nullptr);
}
int VXRSASign_stdcall(BYTE* data, int* size, int hashAlgo, int signMode, int options) {
  return VXRSASign(data, size, hashAlgo, signMode, options);
}

// Uses CreatingOr with this file's kNoController (-5) as the fallback. Either password pointer may
// be null and is passed on as null.
int VXRSASetSignPassword(const VXWCHAR* oldPassword, const VXWCHAR* newPassword, int value) {
  return CreatingOr(kNoController, [&](CVXPadLib& pad) {
    return pad.RSASetSignPassword(Wide(oldPassword), Wide(newPassword), value);
  });
}
int VXRSASetSignPassword_stdcall(const VXWCHAR* oldPassword, const VXWCHAR* newPassword, int value) {
  return VXRSASetSignPassword(oldPassword, newPassword, value);
}

}  // extern "C"
