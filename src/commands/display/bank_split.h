#pragma once
#include <cstdint>
#include <vector>

namespace vx::commands {

// One piece of a store transfer that had to be cut at a memory bank: the
// piece's source area relative to the original area's top-left corner, and
// where it goes in the store.
struct BankPiece {
  int32_t srcX = 0, srcY = 0;
  int32_t width = 0, height = 0;
  int32_t x = 0, y = 0;
  bool operator==(const BankPiece&) const = default;
};

// The store memory of the pads that need this holds 2 bytes per pixel in
// rows of memWidth pixels, in banks of 128 KiB. A transfer of width x height
// at (x, y) whose last pixel falls into the first 2 KiB of a bank it did not
// start in must be cut: all rows but the last, then the last row, itself cut
// at the bank boundary when it crosses one. Returns the pieces in transfer
// order, or nothing when the area can go in one piece.
std::vector<BankPiece> SplitAtBanks(uint32_t memWidth, int32_t x, int32_t y, int32_t width, int32_t height);

}  // namespace vx::commands
