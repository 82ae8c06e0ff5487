#include <algorithm>
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/pad_access.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "core/open_params.h"

namespace vx::commands {

namespace {

using vx::link::CaptureSlot;
using vx::link::PointBlock;

constexpr std::string_view kName = "APIGetSignatureData";

// Copies `count` points from `first` on; false when the chain ends early.
bool CopyPoints(const CaptureSlot& s, uint32_t first, uint32_t count, SignaturePoint* out) {
  const PointBlock* block = s.points.get();
  for (uint32_t skip = first / PointBlock::kPoints; skip > 0 && block; --skip) block = block->next.get();
  uint32_t at = first % PointBlock::kPoints;
  while (count > 0) {
    if (!block) return false;
    const uint32_t n = std::min(count, PointBlock::kPoints - at);
    std::copy_n(block->points + at, n, out);
    out += n;
    count -= n;
    at = 0;
    block = block->next.get();
  }
  return true;
}

// The pad's new-points signal serves every slot: it is taken back only when
// no slot has unread points (caller holds the capture lock).
bool AllRead(const PadDesk* pad) {
  for (const CaptureSlot& s : pad->link.slots) {
    if (s.readcount != s.pointcount) return false;
  }
  return true;
}

}  // namespace

int APIGetSignatureData(int padIndex, SignaturePoint* points, uint32_t* count, bool consume, int slot) {
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  if (const int status = FindOpenPad(padIndex, &pad); status != kStatusOk) return PadLogReturns(kName, status);
  if (!points || !count) return PadLogReturns(kName, kStatusNullPointer);
  if (!ValidSlot(pad, slot)) return PadLogReturns(kName, kStatusInvalidArgument);

  std::lock_guard guard(pad->link.capturelock);
  CaptureSlot& s = pad->link.slots[slot];
  const uint32_t n = std::min(*count, s.pointcount - s.readcount);
  *count = n;
  if (n == 0) return PadLogReturns(kName, kStatusOk);
  if (!CopyPoints(s, s.readcount, n, points)) return PadLogReturns(kName, kStatusSystemResource);
  if (consume) {
    s.readcount += n;
    // Taken back under the lock: points stored afterwards signal again.
    const vx::link::OpenParams& o = pad->open;
    if (AllRead(pad)) {
      if (o.newpointsevent) o.newpointsevent->Reset();
      if (o.window) {
        if (vx::core::RemovePostedFn remove = vx::core::WindowRemover()) remove(o.window, o.msgnewpoints);
      }
    }
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
