// Serial framing of pad messages: 0x7E flags, 0x7D byte stuffing and a
// CRC-16/XMODEM (poly 0x1021, init 0, no reflection) sent high byte first.
#pragma once

#include <atomic>
#include <functional>

#include "bytes.h"

namespace vxsim {

uint16_t Crc16Xmodem(const uint8_t* data, size_t len);

// Builds the complete frame for one message: flag, stuffed bytes and CRC, flag.
Bytes EncodeFrame(const Bytes& msg);

// Byte-at-a-time deframer. Frames with a bad CRC, fewer than three bytes,
// a trailing escape or more than kMaxFrameBytes stored bytes are dropped.
class FrameDecoder {
 public:
  // A message of 64 bytes plus its CRC: the longest the host sends is 63.
  static constexpr size_t kMaxFrameBytes = 66;

  using Sink = std::function<void(const Bytes& msg)>;

  void Feed(const uint8_t* data, size_t len, const Sink& sink);
  void Reset();
  // Counts dropped frames (bad CRC, too short or too long); handy in tests.
  uint64_t dropped() const { return dropped_.load(); }

 private:
  enum class State { kIdle, kAfterFlag, kInFrame };
  void EndFrame(const Sink& sink);

  State state_ = State::kIdle;
  bool escape_ = false;
  bool overflow_ = false;
  Bytes buf_;
  std::atomic<uint64_t> dropped_{0};  // read by other threads
};

}  // namespace vxsim
