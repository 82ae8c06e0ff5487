/*
 * Checks a source bitmap and converts it with ConvertBitmap to the depth chosen by mode: the pad's
 * own depth, 24 bpp or 1 bpp. Only the pad-depth mode looks up the pad, and that pad need not be
 * open.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/image/convert_bitmap.h"
#include "commands/pad_access.h"
#include "link/pad_desk.h"

namespace vx::commands {
namespace {

// The depth ConvertBitmap produces for a pad's colour depth; 0 when it has none.
uint16_t PadTargetDepth(const PadDesk* pad) {
  // Pad depths 24 and 32 both map to 24. Any depth other than 1, 16, 24 or 32 gives 0, which the
  // caller rejects as kStatusInvalidArgument.
  switch (pad->info.info25) {
    case 1: return 1;
    case 16: return 16;
    case 24: case 32: return 24;
    default: return 0;
  }
}

bool SourceUsable(const BITMAP& b) {
  // A source with null bits, a zero or negative size, more than one plane or 8 bpp fails here
  // before any conversion.
  return b.bmType == 0 && b.bmPlanes == 1 && b.bmBits != nullptr && b.bmWidth >= 1 && b.bmHeight >= 1 &&
         (b.bmBitsPixel == 1 || b.bmBitsPixel == 16 || b.bmBitsPixel == 24 || b.bmBitsPixel == 32);
}

}  // namespace

int APIConvertImage(int padIndex, int mode, const BITMAP* src, BITMAP* dst) {
  constexpr std::string_view kName = "APIConvertImage";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  // In other modes pad stays null, but PadTargetDepth is only called in this mode, so it never
  // sees a null pad.
  if (mode == kConvertToPadDepth) {
    const int status = FindPad(padIndex, &pad);
    if (status != kStatusOk) return PadLogReturns(kName, status);
  }
  if (src == nullptr || dst == nullptr) return PadLogReturns(kName, kStatusNullPointer);
  if (!SourceUsable(*src)) return PadLogReturns(kName, kStatusInvalidArgument);

  uint16_t depth = 0;
  switch (mode) {
    case kConvertToPadDepth: depth = PadTargetDepth(pad); break;
    case kConvertTo24bpp: depth = 24; break;
    case kConvertTo1bpp: depth = 1; break;
    // An unknown mode leaves depth at 0 and is rejected below.
    default: break;
  }
  if (depth == 0) return PadLogReturns(kName, kStatusInvalidArgument);
  return PadLogReturns(kName, ConvertBitmap(src, depth, dst));
}

}  // namespace vx::commands
