#include "live_pen.h"

#include <algorithm>
#include <chrono>
#include <cmath>

namespace vxsim {

namespace {
using Clock = std::chrono::steady_clock;

Clock::duration Ms(double ms) {
  return std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double, std::milli>(ms));
}

// The pen between events a and b at time t; the force stays a's up to a pen-up.
PenSample Between(const LivePenEvent& a, const LivePenEvent& b, double t) {
  const double span = b.tMs - a.tMs;
  const double f = span > 0 ? std::clamp((t - a.tMs) / span, 0.0, 1.0) : 0.0;
  PenSample s;
  s.down = true;
  s.x = a.x + f * (b.x - a.x);
  s.y = a.y + f * (b.y - a.y);
  s.force = b.force > 0 ? a.force + f * (b.force - a.force) : a.force;
  return s;
}
}  // namespace

LivePen::LivePen(Pad& pad) : pad_(pad) { thread_ = std::thread([this] { Run(); }); }

LivePen::~LivePen() {
  {
    std::lock_guard<std::mutex> lk(mu_);
    quit_ = true;
  }
  cv_.notify_all();
  if (thread_.joinable()) thread_.join();
}

void LivePen::Feed(const std::vector<LivePenEvent>& events) {
  {
    std::lock_guard<std::mutex> lk(mu_);
    for (const LivePenEvent& e : events) {
      if (!std::isfinite(e.tMs) || !std::isfinite(e.x) || !std::isfinite(e.y) || !std::isfinite(e.force)) continue;
      LivePenEvent c = e;
      c.force = std::min(c.force, 1.0);
      if (!strokeFed_) {
        // A stroke starts with the pen put down, on a clock of its own.
        if (c.force <= 0) continue;
        strokeFed_ = true;
        lastRawMs_ = c.tMs;
      } else {
        // Within a stroke time never runs backwards (a lift that reached us
        // after a later report still lifts the pen), and a clock jumping far
        // ahead would keep the pad sampling for as long: the stroke goes on
        // at most kMaxGapMs later.
        if (c.tMs < lastRawMs_ && c.force > 0) continue;
        c.tMs = lastFedMs_ + std::clamp(e.tMs - lastRawMs_, 0.0, kMaxGapMs);
        if (c.force <= 0) strokeFed_ = false;
        lastRawMs_ = std::max(lastRawMs_, e.tMs);
      }
      lastFedMs_ = c.tMs;
      queue_.push_back(c);
    }
  }
  cv_.notify_all();
}

bool LivePen::WaitIdle(int timeoutMs) {
  std::unique_lock<std::mutex> lk(mu_);
  return cv_.wait_for(lk, std::chrono::milliseconds(timeoutMs), [&] { return queue_.empty() && !inStroke_; });
}

uint64_t LivePen::samples() {
  std::lock_guard<std::mutex> lk(mu_);
  return samples_;
}

void LivePen::Run() {
  std::unique_lock<std::mutex> lk(mu_);
  PenCursor cursor;
  auto report = [&](const PenSample& s) {
    lk.unlock();
    pad_.ReportPenSample(cursor, s, false);
    lk.lock();
  };
  for (;;) {
    cv_.wait(lk, [&] { return quit_ || !queue_.empty(); });
    if (quit_) break;
    LivePenEvent prev = queue_.front();
    queue_.pop_front();
    if (prev.force <= 0) continue;
    inStroke_ = true;
    const double period = 1000.0 / std::max<uint32_t>(1, pad_.SampleRate());
    const double t0 = prev.tMs;
    // The pad's clock ran on while the pen was up.
    lk.unlock();
    pad_.CatchUpSensorClock();
    lk.lock();
    const Clock::time_point origin = Clock::now();
    for (uint64_t k = 0;; ++k) {
      const double tk = t0 + static_cast<double>(k) * period;
      const Clock::time_point due = origin + Ms(static_cast<double>(k) * period);
      PenSample sample;
      bool up = false;
      for (;;) {
        if (quit_) break;
        while (!queue_.empty() && queue_.front().force > 0 && queue_.front().tMs <= tk) {
          prev = queue_.front();
          queue_.pop_front();
        }
        if (!queue_.empty()) {
          const LivePenEvent& next = queue_.front();
          // Every stroke has at least one sample, however short the touch.
          if (next.force <= 0 && next.tMs <= tk && k > 0) {
            up = true;
            queue_.pop_front();
          } else {
            sample = Between(prev, next, tk);
          }
          break;
        }
        if (Clock::now() >= due + Ms(kHoldMs)) {
          sample = Between(prev, prev, tk);  // the pen rests
          break;
        }
        cv_.wait_until(lk, due + Ms(kHoldMs));
      }
      if (quit_) break;
      cv_.wait_until(lk, due, [&] { return quit_; });
      if (quit_) break;
      if (up) {
        report(PenSample{});
        break;
      }
      ++samples_;
      report(sample);
    }
    if (quit_) break;
    inStroke_ = false;
    cv_.notify_all();
  }
  lk.unlock();
  pad_.EndPenStroke(cursor);
}

}  // namespace vxsim
