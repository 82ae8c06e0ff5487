/*
 * Fills display memory, or a rectangle of it, with one colour. A null rectangle, or one matching
 * the whole memory exactly, becomes a 0x86 command. Smaller rectangles go out as 0xA6 on pads with
 * rectangle erase, and on the rest as a solid bitmap through APIDrawImage. The pad receives the
 * colour in RGB565.
 */
#include <algorithm>
#include <cstring>
#include <new>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {
namespace {

constexpr std::string_view kName = "APIEraseDisplay";
constexpr uint32_t kBlack = 0x000000;
constexpr uint32_t kWhite = 0xFFFFFF;

// Pads that fill a rectangle themselves.
bool HasRectangleErase(const PadDesk* pad) {
  return IsBryla(pad) || IsTrell(pad) || IsFaxon(pad) || (IsMorva(pad) && FwAtLeast(pad, 1, 7));
}

// Both erase commands expect a 0x90 answer; otherwise the given text is logged with the type
// received.
int SendErase(PadDesk* pad, DAZIZEMSG& m, std::string_view notAckText) {
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x90) {
    CommandLogHex(notAckText, MsgType(reply));
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

// The other pads get an image of the colour drawn over the rectangle.
int EraseWithImage(int padIndex, const PadDesk* pad, uint32_t colour, const RECT& r) {
  const int32_t width = RectWidth(r), height = RectHeight(r);
  const bool oneBit = IsMonochrome(pad) || colour == kBlack || colour == kWhite;
  const uint16_t bpp = oneBit ? 1 : 24;
  // Rows are padded to a multiple of 4 bytes, e.g. width 10 gives 32 bytes at 24 bits and 4 bytes
  // at 1 bit.
  const int32_t rowBytes = static_cast<int32_t>(((static_cast<int64_t>(width) * bpp + 31) >> 3) & ~int64_t{3});
  std::vector<uint8_t> bits;
  try {
    // resize zero-fills the buffer, which is why the white and monochrome case needs no fill
    // below.
    bits.resize(static_cast<size_t>(rowBytes) * static_cast<size_t>(height));
  } catch (const std::bad_alloc&) {
    return PadLogReturns(kName, kStatusSystemResource);
  }
  // The colour holds red in its low byte and blue in bits 16..23.
  const uint8_t red = colour & 0xFF, green = (colour >> 8) & 0xFF, blue = (colour >> 16) & 0xFF;
  if (colour == kBlack) {
    // Black always takes the 1-bit path.
    std::fill(bits.begin(), bits.end(), 0xFF);  // a set bit is black
  } else if (oneBit) {
    // white, and every other colour on a monochrome pad: all bits clear
  } else if (red == green && green == blue) {
    // A grey fills every byte with its single level, row padding included.
    std::fill(bits.begin(), bits.end(), red);
  } else {
    for (int32_t row = 0; row < height; ++row) {
      uint8_t* p = bits.data() + static_cast<size_t>(row) * static_cast<size_t>(rowBytes);
      for (int32_t col = 0; col < width; ++col, p += 3) {
        // Pixels are stored blue, green, red.
        p[0] = blue;
        p[1] = green;
        p[2] = red;
      }
    }
  }
  BITMAP bmp;
  bmp.bmWidth = width;
  bmp.bmHeight = height;
  bmp.bmWidthBytes = rowBytes;
  bmp.bmPlanes = 1;
  bmp.bmBitsPixel = bpp;
  bmp.bmBits = bits.data();
  // APIDrawImage looks the pad up again by index and logs its own begin and result; its status is
  // passed on.
  return PadLogReturns(kName, APIDrawImage(padIndex, r.left, r.top, &bmp));
}

}  // namespace

int APIEraseDisplay(int padIndex, uint32_t colour, const RECT* rect) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);

  const uint16_t rgb565 = ToRgb565(colour);
  const int32_t memWidth = static_cast<int32_t>(pad->info.displaywidth);
  const int32_t memHeight = static_cast<int32_t>(pad->info.displayheight);
  if (rect == nullptr ||
      (rect->left == 0 && rect->top == 0 && rect->right == memWidth && rect->bottom == memHeight)) {
    DAZIZEMSG m = NewMsg(0x86, 5);
    PutU32(m, 1, rgb565);
    return SendErase(pad, m, "TolvarinAPIPad:    APIEraseDisplay() returns -20 because msg =is not 0x90 but");
  }

  RECT r = *rect;
  // A reversed rectangle collapses to empty, e.g. left 50 and right 20 becomes right 50. Provided
  // it still lies in memory, it then succeeds with nothing sent.
  r.right = std::max(r.right, r.left);
  r.bottom = std::max(r.bottom, r.top);
  if (!RectInside(r, RECT{0, 0, memWidth, memHeight})) return PadLogReturns(kName, kStatusInvalidArgument);
  if (RectEmpty(r)) return PadLogReturns(kName, kStatusOk);

  if (!HasRectangleErase(pad)) return EraseWithImage(padIndex, pad, colour, r);
  DAZIZEMSG m = NewMsg(0xA6, 21);
  PutU32(m, 1, rgb565);
  PutU32(m, 5, static_cast<uint32_t>(r.left));
  // Width and height follow left and top, unlike the corner coordinates that inversion sends.
  PutU32(m, 9, static_cast<uint32_t>(r.top));
  PutU32(m, 13, static_cast<uint32_t>(RectWidth(r)));
  PutU32(m, 17, static_cast<uint32_t>(RectHeight(r)));
  return SendErase(pad, m, "TolvarinAPIPad:    APIEraseDisplay() returns -20 because msg is not 0x90 but");
}

}  // namespace vx::commands
