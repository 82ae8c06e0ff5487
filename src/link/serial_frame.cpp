/*
 * Frames messages for the serial line and turns received bytes back into messages.
 * SerialBuildFrame stuffs each byte, and the big-endian CRC-16 of the unstuffed message, between
 * two flags. SerialProcRead runs the pad's deframer, whose state survives between calls so a frame
 * may span read chunks, and delivers the frames whose CRC matches.
 */
#include <array>
#include <cstring>

#include "link/api_log.h"
#include "link/recv_queue.h"
#include "link/serial_link.h"
#include "platform/thread.h"

namespace {

uint8_t* PutStuffed(uint8_t* out, uint8_t b) {
  // Example: 0x7E goes out as 7D 5E and 0x7D as 7D 5D, so a flag byte never appears inside a
  // frame.
  if (b == kSerialFlag || b == kSerialEscape) {
    *out++ = kSerialEscape;
    *out++ = static_cast<uint8_t>(b ^ 0x20);
  } else {
    *out++ = b;
  }
  return out;
}

void Deliver(PadDesk* pad, const uint8_t* bytes, int len) {
  vx::link::DeliverReceived(pad, bytes, len, "TolvarinAPIComm: SerialProcRead() waits for MsgPreprocThread",
                            "TolvarinAPIComm: SerialProcRead() has discarded message because queue is full");
}

}  // namespace

namespace {

// CRC of each byte value, so that the CRC takes one lookup per byte.
constexpr auto kCrcTable = [] {
  std::array<uint16_t, 256> t{};
  for (int v = 0; v < 256; ++v) {
    uint16_t crc = static_cast<uint16_t>(v << 8);
    // For v = 1, 0x0100 reaches 0x8000 after seven shifts and the eighth gives 0x1021.
    for (int bit = 0; bit < 8; ++bit) crc = static_cast<uint16_t>((crc & 0x8000) ? (crc << 1) ^ 0x1021 : crc << 1);
    t[static_cast<size_t>(v)] = crc;
  }
  return t;
}();

}  // namespace

uint16_t SerialCalcCRC(const uint8_t* bytes, int len) {
  uint16_t crc = 0;
  for (int i = 0; i < len; ++i) crc = static_cast<uint16_t>((crc << 8) ^ kCrcTable[((crc >> 8) ^ bytes[i]) & 0xFF]);
  return crc;
}

int SerialBuildFrame(uint8_t* frame, const uint8_t* msg, int len) {
  uint8_t* out = frame;
  *out++ = kSerialFlag;
  // Each byte may be escaped, hence the 2 * len + 6 bound on the frame buffer.
  for (int i = 0; i < len; ++i) out = PutStuffed(out, msg[i]);
  const uint16_t crc = SerialCalcCRC(msg, len);
  out = PutStuffed(out, static_cast<uint8_t>(crc >> 8));
  out = PutStuffed(out, static_cast<uint8_t>(crc));
  *out++ = kSerialFlag;
  return static_cast<int>(out - frame);
}

void SerialProcRead(PadDesk* pad, const uint8_t* bytes, uint32_t count) {
  vx::link::SerialDeframer& d = pad->transport.deframer;
  using S = vx::link::SerialDeframer;
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t b = bytes[i];
    switch (d.state) {
      case S::kIdle:
        if (b == kSerialFlag) d.state = S::kAfterFlag;
        continue;
      case S::kAfterFlag:
        if (b == kSerialFlag) continue;
        d.state = S::kInFrame;
        d.count = 0;
        d.escape = 0;
        break;  // the byte starts the frame
      default:
        break;
    }
    if (b == kSerialFlag) {
      // The closing flag also opens the next frame.
      d.state = S::kAfterFlag;
      // A frame needs at least one message byte plus two CRC bytes; a shorter frame, or one ending
      // in an unfinished escape, is dropped without a log.
      if (d.escape || d.count < 3) continue;
      // Example: count 5 gives a 3-byte message, with its CRC, high byte first, in frame[3] and
      // frame[4].
      const int len = static_cast<int>(d.count) - 2;
      const uint16_t crc = static_cast<uint16_t>((d.frame[len] << 8) | d.frame[len + 1]);
      if (crc == SerialCalcCRC(d.frame, len)) Deliver(pad, d.frame, len);
      continue;
    }
    if (b == kSerialEscape && !d.escape) {
      d.escape = 1;
      continue;
    }
    d.frame[d.count++] = d.escape ? static_cast<uint8_t>(b ^ 0x20) : b;
    d.escape = 0;
    if (d.count == sizeof d.frame) d.state = S::kIdle;  // overlong: abandoned
  }
}
