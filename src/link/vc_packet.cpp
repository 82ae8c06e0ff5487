/*
 * Encodes and decodes the little-endian packets of the virtual channel and handles one received
 * data packet. The read thread passes each packet to VcProcessPacket, which splits it with
 * ParseVcPacket, keeps the counter in the caller's `expected` and hands the serial bytes to
 * SerialProcRead. BuildVcPacket serves the sending side and ParseVcVersion the handshake.
 */
#include "link/vc_packet.h"

#include <cstring>

#include "link/api_log.h"
#include "link/serial_link.h"

namespace vx::link {

namespace {

uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

void PutU32(uint8_t* p, uint32_t v) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

bool ParseVcPacket(const uint8_t* bytes, uint32_t n, VcPacket* out) {
  if (!bytes || n < kVcHeader) return false;
  out->word0 = U32(bytes);
  out->word1 = U32(bytes + 4);
  // data points into the caller's bytes and nothing is copied, so it is valid only as long as
  // those bytes are.
  out->data = bytes + kVcHeader;
  out->datalen = n - kVcHeader;
  return true;
}

uint32_t BuildVcPacket(uint8_t* out, uint32_t type, const uint8_t* data, uint32_t n) {
  PutU32(out, type);
  PutU32(out + 4, n);
  // `out` must already hold kVcHeader + n bytes.
  if (n > 0) std::memcpy(out + kVcHeader, data, n);
  return kVcHeader + n;
}

int32_t ParseVcVersion(const uint8_t* text, uint32_t n) {
  uint32_t parts[4] = {};
  uint32_t i = 0;
  for (int part = 0; part < 4; ++part) {
    if (part > 0) {
      if (i >= n || text[i] != '.') return kVcVersionNone;
      ++i;
    }
    const uint32_t start = i;
    uint64_t value = 0;
    while (i < n && text[i] >= '0' && text[i] <= '9' && i - start < 10) value = value * 10 + (text[i++] - '0');
    if (i == start) return kVcVersionNone;
    parts[part] = value > 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
  }
  for (uint32_t p : parts) {
    if (p > 255) return kVcVersionTooLarge;
  }
  return static_cast<int32_t>(parts[0] << 24 | parts[1] << 16 | parts[2] << 8 | parts[3]);
}

void VcProcessPacket(PadDesk* pad, const uint8_t* bytes, uint32_t n, int32_t* expected) {
  VcPacket p;
  if (!ParseVcPacket(bytes, n, &p)) {
    ApiLog("TolvarinAPIComm: CVCReadThread() got a packet shorter than its header:", static_cast<int>(n));
    return;
  }
  if (p.word0 > kVcMaxCounter) {
    ApiLog("TolvarinAPIComm: CVCReadThread() got invalid counter", static_cast<int>(p.word0));
    return;
  }
  const int32_t counter = static_cast<int32_t>(p.word0);
  // The first packet after open starts the sequence, whatever its counter.
  if (*expected < 0) *expected = counter;
  // Each skipped counter is logged once, wrapping after 99: expected 98 and counter 1 logs 98, 99
  // and 0.
  while (*expected != counter) {
    ApiLog("TolvarinAPIComm: CVCReadThread() didn't receive packet", *expected);
    *expected = (*expected + 1) % (kVcMaxCounter + 1);
  }
  // The length word must fit both the limit and what actually arrived.
  if (p.word1 > kVcMaxData || p.word1 > p.datalen) {
    ApiLog("TolvarinAPIComm: CVCReadThread() got invalid datalength", static_cast<int>(p.word1));
    return;
  }
  SerialProcRead(pad, p.data, p.word1);
  *expected = (counter + 1) % (kVcMaxCounter + 1);
}

}  // namespace vx::link
