/*
 * Checks a BITMAP record before its image goes to a pad. The record must exist, have type 0 and
 * one plane, use a bit depth the pad's colour depth allows, and have pixel data. The first failing
 * test logs its value and returns kStatusInvalidArgument. A null record returns
 * kStatusNullPointer. Width, height and stride are left to callers.
 */
#include "commands/image/check_bitmap_valid.h"

#include "commands/command_log.h"
#include "commands/command_status.h"

namespace vx::commands {

int CheckBitmapValid(int padColourDepth, const BITMAP* pbmp) {
  constexpr std::string_view kName = "CheckBitmapValid";
  PadLogBegins(kName);
  if (pbmp == nullptr) return PadLogReturns(kName, kStatusNullPointer);

  if (pbmp->bmType != 0) {
    CommandLog("TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmType =", pbmp->bmType);
    return kStatusInvalidArgument;
  }
  if (pbmp->bmPlanes != 1) {
    CommandLog("TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmPlanes =", pbmp->bmPlanes);
    return kStatusInvalidArgument;
  }

  const unsigned bpp = pbmp->bmBitsPixel;
  bool depthOk;
  // A depth-1 pad accepts only 1-bpp images; any other depth accepts 1, 16, 24 or 32 bpp.
  if (padColourDepth == 1) {
    depthOk = bpp == 1;
  } else {
    CommandLog("TolvarinAPIPad:    CheckBitmapValid(): pbmp->bmBitsPixel =", bpp);
    depthOk = bpp == 1 || bpp == 16 || bpp == 24 || bpp == 32;
  }
  if (!depthOk) {
    CommandLog("TolvarinAPIPad:    CheckBitmapValid() returns -3 because pbmp->bmBitsPixel =", bpp);
    return kStatusInvalidArgument;
  }

  // Checked after the depth, so a record with a bad depth and no bits reports the depth.
  if (pbmp->bmBits == nullptr) {
    CommandLog("TolvarinAPIPad:    CheckBitmapValid(): pbmp->bmBits = NULL return value:", kStatusInvalidArgument);
    return kStatusInvalidArgument;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
