#pragma once
#include <cstdint>
#include <string>

struct PadDesk;

// Packets of the remote-session virtual channel (little-endian): two 32-bit
// words, then data. Host to client: type, data length. Client to host: a
// counter 0..99 (data packets and log packets), 0 (handshake replies) or a
// value above 99 (an error report whose second word is the error code).
namespace vx::link {

inline constexpr uint32_t kVcHeader = 8;
inline constexpr uint32_t kVcMaxData = 1000;
inline constexpr uint32_t kVcReadBuffer = kVcHeader + kVcMaxData;  // 1008
inline constexpr uint32_t kVcMaxCounter = 99;

enum VcHostType : uint32_t {
  kVcOpenRequest = 0,
  kVcSession = 1,       // at open before the open request, and at close
  kVcData = 3,          // serial frame bytes
  kVcVersionQuery = 4,
  kVcEnableLog = 5,     // data: 32-bit 1, then a zero byte
  kVcGetLog = 6,
};

// Client versions are four numbers packed one byte each, most significant
// first: 8.0.3.0 is 0x08000300.
inline constexpr int32_t kVcVersionUnknown = -1;
inline constexpr int32_t kVcVersionNone = 0;        // no usable reply
inline constexpr int32_t kVcVersionTooLarge = -2;   // a number above 255
inline constexpr int32_t kVcVersionSession = 0x08000101;  // type 1 packets, open reply
inline constexpr int32_t kVcVersionLogging = 0x08000900;  // client logging
inline constexpr int32_t kVcVersionParamIds = 0x08000300; // answers parameter reads in order

struct VcPacket {
  uint32_t word0 = 0;
  uint32_t word1 = 0;
  const uint8_t* data = nullptr;
  uint32_t datalen = 0;  // the bytes present after the header
};

// Splits a received packet; false when it is shorter than its header.
bool ParseVcPacket(const uint8_t* bytes, uint32_t n, VcPacket* out);

// Writes a host packet into `out` (kVcHeader + n bytes); returns its length.
uint32_t BuildVcPacket(uint8_t* out, uint32_t type, const uint8_t* data, uint32_t n);

// The client's version text "a.b.c.d": packed, kVcVersionTooLarge when a
// number is above 255, kVcVersionNone when the text is not four numbers.
int32_t ParseVcVersion(const uint8_t* text, uint32_t n);

// The read thread's handling of one received packet: counter checks (gaps
// are logged, not requested again) and the serial bytes to the deframer.
// `expected` is the next counter, -1 before the first packet.
void VcProcessPacket(PadDesk* pad, const uint8_t* bytes, uint32_t n, int32_t* expected);

}  // namespace vx::link
