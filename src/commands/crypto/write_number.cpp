/*
 * RSAWriteNumber writes a byte buffer into a numbered pad object in chunks. Each chunk is a 0xA8
 * request with object, offset and count. The pad must answer with a 0x98 message echoing those
 * three values before the next chunk goes out.
 */
#include <algorithm>
#include <cstring>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/crypto_objects.h"
#include "commands/msg_bytes.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"

namespace vx::commands {

namespace {

constexpr std::string_view kName = "RSAWriteNumber";
constexpr std::string_view kCryptoTag = "TolvarinAPICrypto: ";
constexpr uint8_t kNumberRequest = 0xA8;
constexpr uint8_t kNumberAnswer = 0x98;
constexpr uint32_t kNoSuchObject = 256;
// 1 type byte plus three 32-bit fields at offsets 1, 5 and 9.
constexpr int kHeaderBytes = 13;  // type, object, offset, count

int Returns(int status) {
  if (CommandLogEnabled()) CommandLog(std::string(kCryptoTag) + std::string(kName) + "() returns", status);
  return status;
}

// Data bytes per request: what fits beside the header, less on network pads
// whose frames carry a little less, in whole 32-bit words.
uint32_t ChunkBytes(const PadDesk* pad) { return vx::link::IsIpPad(pad) ? 44 : 48; }

// Bryla pads get 10000 and others 2000, passed as the wait argument of PadCommPutBefehl.
uint32_t Wait(const PadDesk* pad) { return vx::link::IsBryla(pad) ? 10000 : 2000; }

}  // namespace

int RSAWriteNumber(PadDesk* pad, uint32_t object, const uint8_t* data, uint32_t size) {
  if (CommandLogEnabled()) CommandLog(std::string(kCryptoTag) + std::string(kName) + "() begins");
  // Masking keeps the chunk a multiple of 4, e.g. 48 stays 48.
  const uint32_t chunk = ChunkBytes(pad) & ~3u;
  // A size of 0 sends nothing and returns kStatusOk. For size 100 on a non-IP pad the chunks are
  // 48, 48 and 4.
  for (uint32_t offset = 0; offset < size;) {
    const uint32_t n = std::min(chunk, size - offset);
    DAZIZEMSG m = NewMsg(kNumberRequest, kHeaderBytes + static_cast<int>(n));
    PutU32(m, 1, object);
    PutU32(m, 5, offset);
    PutU32(m, 9, n);
    std::memcpy(m.msg + kHeaderBytes, data + offset, n);
    DAZIZEMSG reply{};
    // A failure partway leaves the earlier chunks already written on the pad.
    if (PadCommPutBefehl(pad, &m, &reply, Wait(pad)) != 0) return Returns(kStatusProtocol);
    if (MsgType(reply) != kNumberAnswer || reply.len < kHeaderBytes) {
      CommandLogHex(std::string(kCryptoTag) +
                        "RSAWriteNumber() returns DAZIZE_APIERROR_PROTOCOL because msg[DAZIZEMSG_TYP] =",
                    MsgType(reply));
      return kStatusProtocol;
    }
    // An object field of 256 in the answer means the pad has no such object, reported as
    // kStatusNoKey.
    if (GetU32(reply, 1) == kNoSuchObject) return Returns(kStatusNoKey);
    if (GetU32(reply, 1) != object || GetU32(reply, 5) != offset || GetU32(reply, 9) != n) {
      return Returns(kStatusProtocol);
    }
    offset += n;
  }
  return Returns(kStatusOk);
}

}  // namespace vx::commands
