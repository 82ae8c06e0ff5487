#include "line_faults.h"

#include <utility>

namespace vxsim {

FaultPlan::FaultPlan(LineFaults faults) : f_(std::move(faults)), rng_(f_.seed) {}

bool FaultPlan::TakeIncoming(const Bytes& msg) {
  std::lock_guard lk(mu_);
  if (silent_) return false;
  if ((f_.silentOn && f_.silentOn(msg)) || (f_.silentAfterReceived >= 0 && received_ >= f_.silentAfterReceived)) {
    silent_ = true;  // this message is the first one left unanswered
    return false;
  }
  ++received_;
  return true;
}

FrameFate FaultPlan::Outgoing(const Bytes& msg, Bytes& frame) {
  std::lock_guard lk(mu_);
  if (f_.silentAfterSent >= 0 && sent_ >= f_.silentAfterSent) silent_ = true;
  if (silent_) {
    ++dropped_;
    return FrameFate::kDrop;
  }
  const int64_t index = sent_++;
  if (index == f_.cutInFrame) {
    frame.resize(frame.size() / 2);
    return FrameFate::kCut;
  }
  if (f_.damagePerMille == 0 || (f_.damageOnly && !f_.damageOnly(msg))) return FrameFate::kSend;
  if (std::uniform_int_distribution<uint32_t>(0, 999)(rng_) >= f_.damagePerMille) return FrameFate::kSend;
  ++damaged_;
  if (damaged_ % 2 == 1) {
    // One byte between the flags flipped: the CRC no longer matches (flip
    // into a flag byte too; the host then sees two broken frames).
    const size_t at = 1 + std::uniform_int_distribution<size_t>(0, frame.size() - 3)(rng_);
    frame[at] ^= static_cast<uint8_t>(1 + std::uniform_int_distribution<int>(0, 254)(rng_));
    corrupted_.push_back(msg);
  } else {
    // Noise before an intact frame (no flag or escape byte, so it cannot
    // swallow the frame's opening flag; that flag ends the noise).
    Bytes noise(1 + std::uniform_int_distribution<size_t>(0, 20)(rng_));
    for (uint8_t& b : noise) {
      b = static_cast<uint8_t>(std::uniform_int_distribution<int>(0, 255)(rng_));
      if (b == 0x7E || b == 0x7D) b = 0x00;
    }
    frame.insert(frame.begin(), noise.begin(), noise.end());
  }
  return FrameFate::kSend;
}

bool FaultPlan::silent() const {
  std::lock_guard lk(mu_);
  return silent_;
}
uint64_t FaultPlan::damaged() const {
  std::lock_guard lk(mu_);
  return damaged_;
}
std::vector<Bytes> FaultPlan::corrupted() const {
  std::lock_guard lk(mu_);
  return corrupted_;
}
uint64_t FaultPlan::dropped() const {
  std::lock_guard lk(mu_);
  return dropped_;
}

}  // namespace vxsim
