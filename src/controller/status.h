#pragma once
// Status codes as the controller uses them. The controller reports the errors
// it detects itself with controller codes (public code - 100) so that its log
// tells them apart from errors passed up from the command layer; the "returns"
// step turns them into public codes on the way out.
#include <cstdint>

namespace vx::controller {

// Public codes the controller itself hands out or passes through.
inline constexpr int kOk = 0;
inline constexpr int kErrNullPointer = -1;
inline constexpr int kErrInvalidArgument = -3;
inline constexpr int kErrNotOpen = -5;
inline constexpr int kErrOutOfMemory = -18;
inline constexpr int kErrResource = -19;
inline constexpr int kErrAlreadyOpen = -6;
inline constexpr int kErrBadIndex = -8;
inline constexpr int kErrDisconnected = -22;
inline constexpr int kErrNotSupported = -25;
inline constexpr int kErrNoPoints = -17;
inline constexpr int kErrSecureSignMode = -84;
inline constexpr int kErrInitFailed = -97;

// Controller codes: the public code minus 100.
inline constexpr int kControllerOffset = 100;
inline constexpr int kCtlNullPointer = kErrNullPointer - kControllerOffset;          // -101
inline constexpr int kCtlInvalidArgument = kErrInvalidArgument - kControllerOffset;  // -103
inline constexpr int kCtlNotOpen = kErrNotOpen - kControllerOffset;                  // -105
inline constexpr int kCtlOutOfMemory = kErrOutOfMemory - kControllerOffset;          // -118
inline constexpr int kCtlResource = kErrResource - kControllerOffset;                // -119
inline constexpr int kCtlAlreadyOpen = kErrAlreadyOpen - kControllerOffset;          // -106
inline constexpr int kCtlBadIndex = kErrBadIndex - kControllerOffset;                // -108
inline constexpr int kCtlDisconnected = kErrDisconnected - kControllerOffset;        // -122
inline constexpr int kCtlNotSupported = kErrNotSupported - kControllerOffset;        // -125
inline constexpr int kCtlNoPoints = kErrNoPoints - kControllerOffset;                // -117
inline constexpr int kCtlSecureSignMode = kErrSecureSignMode - kControllerOffset;    // -184
inline constexpr int kCtlInitFailed = kErrInitFailed - kControllerOffset;            // -197

// -200..-101 become -100..-1; every other value passes unchanged.
constexpr int ToPublicStatus(int status) {
  return static_cast<uint32_t>(status) + 200u <= 99u ? status + kControllerOffset : status;
}

// A public error code (-99..-1) as the controller logs it; every other value
// passes unchanged. Used for the codes the command layer and the signature
// helpers hand back.
constexpr int ToControllerStatus(int status) {
  return status < 0 && status >= -99 ? status - kControllerOffset : status;
}

static_assert(ToControllerStatus(-17) == -117);
static_assert(ToControllerStatus(-120) == -120);
static_assert(ToControllerStatus(0) == 0);
static_assert(ToPublicStatus(-105) == -5);
static_assert(ToPublicStatus(-200) == -100);
static_assert(ToPublicStatus(-101) == -1);
static_assert(ToPublicStatus(-100) == -100);
static_assert(ToPublicStatus(-201) == -201);
static_assert(ToPublicStatus(7) == 7);

}  // namespace vx::controller
