// A bad line or a failing pad, for fault-injection tests: what happens to
// the frames between the host and the virtual pad. The serial server asks
// the plan once per frame; the plan keeps its own counts, so a test can say
// "go silent after the 40th host message" without knowing what they are.
#pragma once

#include <cstdint>
#include <functional>
#include <mutex>
#include <random>
#include <vector>

#include "bytes.h"

namespace vxsim {

struct LineFaults {
  // Per mille of the pad's frames that arrive damaged: every second one with
  // a byte flipped (a CRC error), the others whole but after a burst of
  // noise bytes that the host must throw away.
  uint32_t damagePerMille = 0;
  // Only frames whose message passes this filter are damaged (null: all).
  std::function<bool(const Bytes& msg)> damageOnly;
  uint32_t seed = 1;
  // The pad stops answering (takes no host message, sends nothing, not even
  // pen data) after it took this many host messages; -1: never.
  int64_t silentAfterReceived = -1;
  // ... or at the first host message this filter accepts (left unanswered).
  std::function<bool(const Bytes& msg)> silentOn;
  // ... or after it sent this many frames; -1: never.
  int64_t silentAfterSent = -1;
  // The line is cut inside the pad's frame with this index (0-based): the
  // first half of its bytes go out, then the pty closes; -1: never.
  int64_t cutInFrame = -1;
};

// What the server does with one outgoing frame.
enum class FrameFate { kSend, kDrop, kCut };

class FaultPlan {
 public:
  FaultPlan() = default;
  explicit FaultPlan(LineFaults faults);

  // A host message arrived: false when the silent pad ignores it.
  bool TakeIncoming(const Bytes& msg);
  // A message is about to leave as `frame`; may damage it or add noise in
  // front of it.
  FrameFate Outgoing(const Bytes& msg, Bytes& frame);

  bool silent() const;
  uint64_t damaged() const;
  uint64_t dropped() const;
  // The messages whose frames went out with a flipped byte, in order.
  std::vector<Bytes> corrupted() const;

 private:
  mutable std::mutex mu_;
  LineFaults f_;
  std::mt19937 rng_;
  bool silent_ = false;
  int64_t received_ = 0;
  int64_t sent_ = 0;
  uint64_t damaged_ = 0;
  uint64_t dropped_ = 0;
  std::vector<Bytes> corrupted_;
};

}  // namespace vxsim
