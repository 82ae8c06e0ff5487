/*
 * Computes the byte offsets of a transfer's first and last pixel. When the last pixel lands in the
 * first 2 KiB of a later bank, it cuts the transfer into pieces as the header describes.
 */
#include "commands/display/bank_split.h"

namespace vx::commands {

std::vector<BankPiece> SplitAtBanks(uint32_t memWidth, int32_t x, int32_t y, int32_t width, int32_t height) {
  constexpr int kBankShift = 17;          // 128 KiB banks
  constexpr uint64_t kBankLowMask = 0x1F800;  // offset bits above the bank's first 2 KiB
  if (width < 1 || height < 1) return {};
  const uint64_t w = memWidth;
  const uint64_t lastRow = static_cast<uint64_t>(y) + static_cast<uint64_t>(height) - 1;
  const uint64_t start = (w * static_cast<uint64_t>(y) + static_cast<uint64_t>(x)) * 2;
  const uint64_t end = (w * lastRow + static_cast<uint64_t>(width) + static_cast<uint64_t>(x)) * 2 - 2;
  // Take memWidth 800, x 0, y 0, width 800 and height 82. Then start is 0 and end is
  // (800*81+800)*2-2 = 131198. That is in bank 1, and 131198 & 0x1F800 is 0, so a split follows.
  if ((start ^ end) < (uint64_t{1} << kBankShift) || (end & kBankLowMask) != 0) return {};

  std::vector<BankPiece> pieces;
  pieces.push_back(BankPiece{0, 0, width, height - 1, x, y});
  const int32_t rowY = y + height - 1;
  const uint64_t rowStart = (w * lastRow + static_cast<uint64_t>(x)) * 2;
  if ((rowStart >> kBankShift) == (end >> kBankShift)) {
    pieces.push_back(BankPiece{0, height - 1, width, 1, x, rowY});
  } else {
    // Continuing that example, rowStart is 129600 in bank 0 and nextBank is 131072. So n = 736,
    // and the last row goes as 736 pixels at x 0, then 64 pixels at x 736.
    const uint64_t nextBank = ((rowStart >> kBankShift) + 1) << kBankShift;
    const auto n = static_cast<int32_t>((nextBank - rowStart) >> 1);
    pieces.push_back(BankPiece{0, height - 1, n, 1, x, rowY});
    pieces.push_back(BankPiece{n, height - 1, width - n, 1, x + n, rowY});
  }
  return pieces;
}

}  // namespace vx::commands
