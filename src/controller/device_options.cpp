// LED, NFC reader, service mode, feature mask and pad passwords.
#include <array>
#include <cstring>
#include <string_view>

#include <openssl/crypto.h>

#include "commands/crypto/crypto_commands.h"
#include "controller/device/password_block.h"
#include "commands/device/device_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/device/feature_codes.h"

namespace vx::controller {

namespace {

// DeviceSetNFCMode accepts modes 0 to 3.
constexpr int kNfcModes = 4;  // 0..3
constexpr int kFactoryWriteCapabilities = 3;
// Service type 1 uses function 4 of APIFactorySettings; type 0 uses function 13.
constexpr int kFactoryServiceType1 = 4;
constexpr int kFactoryServiceType0 = 13;

// Writes a password with the pad's password command (function 23 of the
// pad cryptography); a wrong old password is the pad's refusal (-36).
int SendPadPassword(int padIndex, PasswordKind kind, const PasswordBlock& oldPassword,
                    const PasswordBlock& newPassword) {
  commands::RsaCall call;
  // value[0] selects the secure-mode password (1) or the device password (0).
  call.value[0] = kind == PasswordKind::kSecureMode ? 1 : 0;
  call.password = oldPassword.Bytes().data();
  call.newPassword = newPassword.Bytes().data();
  // The pad's status is converted to a controller code before it is returned.
  return ToControllerStatus(commands::APIRSAEncrypt(padIndex, commands::rsafn::kDevicePassword, &call));
}

}  // namespace

int CVXPad::DeviceSetLed(int colour) {
  LogScope scope(*this, "CVXPad::DeviceSetLed()", "begins; nColor =", colour);
  if (const int open = CheckOpen()) return scope.Return(open);
  // A colour equal to the cached one skips the pad call. The cache changes only after the pad
  // accepts the colour, so a failed call leaves it unchanged.
  if (colour == ledState_) return scope.Return(kOk);
  const int set = commands::APISetLED(openIndex_, static_cast<uint32_t>(colour));
  if (set != 0) return scope.Return(set);
  ledState_ = colour;
  return scope.Return(kOk);
}

int CVXPad::DeviceGetLedDefaultFlag() {
  LogScope scope(*this, "CVXPad::DeviceGetLedDefaultFlag()");
  return scope.Return(ledDefaultFlag_);
}

void CVXPad::DeviceSetLedDefaultFlag(int flag) {
  LogScope scope(*this, "CVXPad::DeviceSetLedDefaultFlag()", "begins; bFlag =", flag);
  // Any value other than 1 is stored as 0.
  ledDefaultFlag_ = flag == 1 ? 1 : 0;
  LogReturn(ledDefaultFlag_, scope.Name(), "New value:", 0);
  scope.Return(kOk);
}

int CVXPad::DeviceStartService(int type) {
  LogScope scope(*this, "CVXPad::DeviceStartService()", "begins; nType =", type);
  if (const int open = CheckOpen()) return scope.Return(open);
  if (type != 0 && type != 1) return scope.Return(kCtlInvalidArgument);
  // Type 0 also needs its own capability, in addition to the service capability.
  if (!HasCapability(kCapService) || (type == 0 && !HasCapability(kCapServiceType0)))
    return scope.Return(kCtlNotSupported);
  CopyTargetToDisplay();
  uint32_t value = type == 1 ? 1u : 0u;
  const int status = commands::APIFactorySettings(openIndex_, type == 1 ? kFactoryServiceType1 : kFactoryServiceType0,
                                                  &value, nullptr, 0);
  return scope.Return(status);
}

int CVXPad::DeviceGetNFCMode(int index) {
  LogScope scope(*this, "CVXPad::DeviceGetNFCMode()", "begins; nIndex =", index);
  if (!HasCapability(kCapNfc)) return scope.Return(kCtlNotSupported);
  if (const int checked = CheckDeviceIndex(index)) return scope.Return(checked);
  // The mode is read by the same call that sets it; any nonzero answer is reported as 1.
  int32_t mode = commands::kNfcModeRead;
  const int status = commands::APISetNFCReader(index, &mode);
  if (status != 0) return scope.Return(status);
  return scope.Return(mode != 0 ? 1 : 0);
}

int CVXPad::DeviceSetNFCMode(int mode, int index) {
  LogScope scope(*this, "CVXPad::DeviceSetNFCMode()", "begins; nMode =", mode);
  if (!HasCapability(kCapNfc)) return scope.Return(kCtlNotSupported);
  if (mode < 0 || mode >= kNfcModes) return scope.Return(kCtlInvalidArgument);
  if (const int checked = CheckDeviceIndex(index)) return scope.Return(checked);
  int32_t value = mode;
  return scope.Return(commands::APISetNFCReader(index, &value));
}

int CVXPad::DeviceDisableFeature(const char16_t* feature) {
  LogScope scope(*this, "CVXPad::DeviceDisableFeature()");
  if (const int open = CheckOpen()) return scope.Return(open);
  if (!feature) return scope.Return(kCtlNullPointer);
  const uint32_t original = openRecord_->capabilities;
  uint32_t mask = original;
  const std::u16string_view text(feature);
  // The text is read in fixed-width codes, and a shorter tail is matched as it stands. A query is
  // honoured only as the first code and returns the current mask without writing anything. Any
  // code that does not clear a bit returns kCtlInvalidArgument before any write. Clearing bits 3
  // and 5, for example, ANDs the mask with ~0x28.
  for (size_t at = 0; at < text.size(); at += kFeatureCodeChars) {
    const FeatureMatch match = MatchFeature(text.substr(at, kFeatureCodeChars));
    if (match.kind == FeatureMatch::kQuery && at == 0) return scope.Return(static_cast<int>(original));
    if (match.kind != FeatureMatch::kClearBit) return scope.Return(kCtlInvalidArgument);
    mask &= ~(1u << match.bit);
  }
  // The pad is written only when the mask changed, but the cached capabilities are recomputed
  // either way.
  if (mask != original) {
    uint32_t value = mask;
    const int written = commands::APIFactorySettings(openIndex_, kFactoryWriteCapabilities, &value, nullptr, 0);
    if (written != 0) return scope.Return(written);
  }
  capabilities_ = CapabilitiesForFeatureMask(capabilities_, mask);
  return scope.Return(static_cast<int>(mask));
}

int CVXPad::DeviceSetPassword(const char16_t* code, const char16_t* oldPassword, const char16_t* newPassword) {
  LogScope scope(*this, "CVXPad::DeviceSetPassword()");
  if (const int open = CheckOpen()) return scope.Return(open);
  if (!HasCapability(kCapDevicePassword)) return scope.Return(kCtlNotSupported);
  if (!code || std::u16string_view(code).size() != kFeatureCodeChars) return scope.Return(kCtlInvalidArgument);
  auto given = [](const char16_t* text) { return text && *text; };
  // At least one of the two passwords must be non-empty.
  if (!given(oldPassword) && !given(newPassword)) return scope.Return(kCtlInvalidArgument);
  PasswordBlock oldBlock, newBlock;
  // A null password leaves its block in its default state. A non-null password is parsed, even
  // when it is empty.
  if ((oldPassword && !oldBlock.Parse(oldPassword)) || (newPassword && !newBlock.Parse(newPassword)))
    return scope.Return(kCtlInvalidArgument);
  const PasswordKind kind = MatchPasswordCode(code);
  if (kind == PasswordKind::kNone) return scope.Return(kCtlInvalidArgument);
  if (kind == PasswordKind::kSecureMode && !HasCapability(kCapSecureMode)) return scope.Return(kCtlNotSupported);
  return scope.Return(SendPadPassword(openIndex_, kind, oldBlock, newBlock));
}

}  // namespace vx::controller
