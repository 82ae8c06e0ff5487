/*
 * Builds and parses the pad's serial frames. EncodeFrame wraps a message in 0x7E flags, stuffs
 * every 0x7E or 0x7D byte, and appends the CRC-16/XMODEM of the unstuffed message, high byte
 * first. FrameDecoder::Feed runs a three-state machine over incoming bytes and unstuffs them into
 * buf_. At each closing flag it calls EndFrame, which checks the length and CRC, strips the CRC
 * and passes the message to the sink, or counts the frame as dropped. Decoder state persists
 * between Feed calls, so a frame may be split over any number of reads.
 */
#include "frame_codec.h"

namespace vxsim {

// Bit by bit, most significant bit first: each byte is XORed into the high byte, then shifted
// eight times, with the polynomial XORed in whenever a set top bit shifts out. An empty input
// returns 0.
uint16_t Crc16Xmodem(const uint8_t* data, size_t len) {
  uint16_t crc = 0;
  for (size_t i = 0; i < len; ++i) {
    crc ^= static_cast<uint16_t>(data[i] << 8);
    for (int bit = 0; bit < 8; ++bit)
      crc = (crc & 0x8000) ? static_cast<uint16_t>((crc << 1) ^ 0x1021) : static_cast<uint16_t>(crc << 1);
  }
  return crc;
}

namespace {
// For example, 0x7E goes out as 0x7D 0x5E and 0x7D goes out as 0x7D 0x5D.
void PushStuffed(Bytes& out, uint8_t b) {
  if (b == 0x7E || b == 0x7D) {
    out.push_back(0x7D);
    out.push_back(b ^ 0x20);
  } else {
    out.push_back(b);
  }
}
}  // namespace

Bytes EncodeFrame(const Bytes& msg) {
  Bytes out;
  // Worst case: every byte stuffed, plus two flags and up to four stuffed CRC bytes.
  out.reserve(msg.size() * 2 + 6);
  out.push_back(0x7E);
  for (uint8_t b : msg) PushStuffed(out, b);
  // The CRC covers the unstuffed message, and its own bytes are stuffed too because either may
  // equal a flag or escape byte.
  uint16_t crc = Crc16Xmodem(msg.data(), msg.size());
  PushStuffed(out, static_cast<uint8_t>(crc >> 8));
  PushStuffed(out, static_cast<uint8_t>(crc));
  out.push_back(0x7E);
  return out;
}

void FrameDecoder::Reset() {
  state_ = State::kIdle;
  escape_ = false;
  overflow_ = false;
  buf_.clear();
}

void FrameDecoder::EndFrame(const Sink& sink) {
  // buf_ holds the message plus two CRC bytes, so at least 3 means a message of at least one byte.
  // A flag that directly follows an escape ends the frame as invalid.
  bool ok = !escape_ && !overflow_ && buf_.size() >= 3;
  if (ok) {
    // Example: with 5 stored bytes, the message is bytes 0 to 2 and the CRC is bytes 3 and 4.
    size_t n = buf_.size() - 2;
    uint16_t got = static_cast<uint16_t>((buf_[n] << 8) | buf_[n + 1]);
    ok = got == Crc16Xmodem(buf_.data(), n);
    if (ok) {
      buf_.resize(n);
      sink(buf_);
    }
  }
  if (!ok) ++dropped_;
  buf_.clear();
  escape_ = false;
  overflow_ = false;
  // The closing flag doubles as the opening flag of the next frame.
  state_ = State::kAfterFlag;
}

void FrameDecoder::Feed(const uint8_t* data, size_t len, const Sink& sink) {
  for (size_t i = 0; i < len; ++i) {
    uint8_t b = data[i];
    switch (state_) {
      case State::kIdle:
        // Bytes before the first flag, or after an overlong frame, are discarded until a flag
        // arrives.
        if (b == 0x7E) state_ = State::kAfterFlag;
        break;
      case State::kAfterFlag:
        // Back-to-back flags form empty frames and are skipped without counting a drop.
        if (b == 0x7E) break;
        buf_.clear();
        escape_ = false;
        overflow_ = false;
        state_ = State::kInFrame;
        // Falls through so that the frame's first byte is handled as frame content.
        [[fallthrough]];
      case State::kInFrame:
        if (b == 0x7E) {
          EndFrame(sink);
        } else if (b == 0x7D && !escape_) {
          escape_ = true;
        } else {
          // The limit is checked before storing, so buf_ never holds more than 66 bytes: a 67th
          // byte drops the frame. The rest of that frame is skipped in kIdle, and its closing flag
          // then opens the next frame.
          if (buf_.size() >= kMaxFrameBytes) {
            // Too long for any message: drop it, resynchronise on the next flag.
            ++dropped_;
            buf_.clear();
            escape_ = false;
            state_ = State::kIdle;
            break;
          }
          buf_.push_back(escape_ ? static_cast<uint8_t>(b ^ 0x20) : b);
          escape_ = false;
        }
        break;
    }
  }
}

}  // namespace vxsim
