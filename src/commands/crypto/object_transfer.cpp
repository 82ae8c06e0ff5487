/*
 * Moves numbered objects between host and pad in chunks: each Chunk request names an object, a
 * byte offset and a count, and the pad must echo all three back. ReadRange and WriteRange split a
 * transfer into such requests and stop at the first failure. WritePrefixed and RSAReadFile put a
 * four-byte little-endian length in front of file and key BLOB contents. The public RSA* functions
 * wrap these with begin and return logging. RsaPadCommand uses the same request type with only a
 * selector and a payload, for commands answered by a status or a single value instead of object
 * bytes.
 */
#include <algorithm>
#include <cstring>
#include <string>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/crypto_objects.h"
#include "commands/msg_bytes.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "link/pad_model.h"
#include "platform/secure_wipe.h"

namespace vx::commands {

namespace {

constexpr uint8_t kObjectRequest = 0xA8;
constexpr uint8_t kObjectAnswer = 0x98;
constexpr uint32_t kNoSuchObject = 256;
// The object, offset and count fields sit at byte offsets 1, 5 and 9 after the type byte; payload
// bytes follow the header directly.
constexpr int kHeaderBytes = 13;  // type, object, offset, count
constexpr uint32_t kBigKeys = 0x2000;
constexpr uint32_t kLengthBytes = 4;
// A file the pad holds is never larger than this; a longer length is a
// broken answer rather than something to allocate.
constexpr uint32_t kMaxFileBytes = 64 * 1024;

// Data bytes per request: what fits beside the header, less on network pads
// whose frames carry a little less.
uint32_t ChunkBytes(const PadDesk* pad) { return vx::link::IsIpPad(pad) ? 44 : 48; }

// One request of the chunk loop: writes carry `write`, reads fill `read`.
int Chunk(PadDesk* pad, std::string_view name, uint32_t object, uint32_t offset, uint32_t n, const uint8_t* write,
          uint8_t* read) {
  // The length counts payload only on writes; a read request is the bare header carrying the
  // wanted count.
  DAZIZEMSG m = NewMsg(kObjectRequest, kHeaderBytes + static_cast<int>(write ? n : 0));
  PutU32(m, 1, object);
  PutU32(m, 5, offset);
  PutU32(m, 9, n);
  if (write) std::memcpy(m.msg + kHeaderBytes, write, n);
  DAZIZEMSG reply{};
  const int sent = PadCommPutBefehl(pad, &m, &reply, CryptoWait(pad));
  // The request may hold key or file bytes, so it is wiped right after sending, whatever the
  // outcome.
  vx::platform::SecureWipe(m.msg, sizeof m.msg);
  if (sent != 0) return kStatusProtocol;
  if (MsgType(reply) != kObjectAnswer || reply.len < kHeaderBytes) {
    CommandLogHex("TolvarinAPICrypto: " + std::string(name) +
                      "() returns DAZIZE_APIERROR_PROTOCOL because msg[DAZIZEMSG_TYP] =",
                  MsgType(reply));
    return kStatusProtocol;
  }
  // A missing object is told apart from a bad answer; this test must come before the echo check
  // below, which would otherwise report it as a protocol error.
  if (GetU32(reply, 1) == kNoSuchObject) return kStatusNoKey;
  // The answer must echo exactly the object, offset and count asked for, so a reply meant for
  // another chunk is never taken as this one.
  if (GetU32(reply, 1) != object || GetU32(reply, 5) != offset || GetU32(reply, 9) != n) return kStatusProtocol;
  if (read) {
    // Reads also need the answer to hold all n data bytes before copying; for example, n = 48
    // needs a len of at least 61.
    if (reply.len < kHeaderBytes + static_cast<int>(n)) return kStatusProtocol;
    std::memcpy(read, reply.msg + kHeaderBytes, n);
  }
  vx::platform::SecureWipe(reply.msg, sizeof reply.msg);
  return kStatusOk;
}

// Reads size bytes starting at object offset from, one chunk per request; for example, size 100 on
// a network pad sends 44, 44 and 12 bytes at from, from+44 and from+88. A size of 0 sends nothing
// and succeeds.
int ReadRange(PadDesk* pad, std::string_view name, uint32_t object, uint32_t from, uint8_t* out, uint32_t size) {
  const uint32_t chunk = ChunkBytes(pad);
  for (uint32_t done = 0; done < size;) {
    const uint32_t n = std::min(chunk, size - done);
    if (const int s = Chunk(pad, name, object, from + done, n, nullptr, out + done); s != kStatusOk) return s;
    done += n;
  }
  return kStatusOk;
}

// Writes always start at object offset 0 and take the chunk size from the caller, so callers can
// align chunks to their own units; the first failing chunk's status ends the loop.
int WriteRange(PadDesk* pad, std::string_view name, uint32_t object, const uint8_t* data, uint32_t size,
               uint32_t chunk) {
  for (uint32_t offset = 0; offset < size;) {
    const uint32_t n = std::min(chunk, size - offset);
    if (const int s = Chunk(pad, name, object, offset, n, data + offset, nullptr); s != kStatusOk) return s;
    offset += n;
  }
  return kStatusOk;
}

// A length-prefixed write (files and key BLOBs).
int WritePrefixed(PadDesk* pad, std::string_view name, uint32_t object, const uint8_t* data, size_t size) {
  // Null data is accepted only for an empty write; the size cap also keeps the later cast to
  // uint32_t lossless.
  if ((!data && size > 0) || size > kMaxFileBytes) return kStatusInvalidArgument;
  std::vector<uint8_t> buf(kLengthBytes + size);
  // Length prefix in little-endian order; for example, size 300 gives the bytes 2C 01 00 00.
  for (uint32_t i = 0; i < kLengthBytes; ++i) buf[i] = static_cast<uint8_t>(size >> (8 * i));
  if (size > 0) std::memcpy(buf.data() + kLengthBytes, data, size);
  const int status =
      WriteRange(pad, name, object, buf.data(), static_cast<uint32_t>(buf.size()), ChunkBytes(pad) & ~3u);
  // The buffer holds a copy of the file or BLOB, so it is wiped before being freed, also after a
  // failed write.
  vx::platform::SecureWipe(buf.data(), buf.size());
  return status;
}

}  // namespace

// Milliseconds to wait for a crypto answer: five times longer when IsBryla holds for the pad.
uint32_t CryptoWait(const PadDesk* pad) { return vx::link::IsBryla(pad) ? 10000 : 2000; }

// Byte length of an RSA number object: 512 when the pad reports capability bit 0x2000, otherwise
// 256.
uint32_t NumberBytes(const PadDesk* pad) { return (pad->info.capabilities & kBigKeys) ? 512 : 256; }

int RSAReadNumber(PadDesk* pad, uint32_t object, uint8_t* out, uint32_t size) {
  constexpr std::string_view kName = "RSAReadNumber";
  CryptoLogBegins(kName);
  if (!out) return CryptoLogReturns(kName, kStatusNullPointer);
  // Reads from object offset 0; callers size out themselves, as ReadNumberOut and ReadSigningKey
  // do with NumberBytes.
  return CryptoLogReturns(kName, ReadRange(pad, kName, object, 0, out, size));
}

int RSAWriteNumber(PadDesk* pad, uint32_t object, const uint8_t* data, uint32_t size, uint32_t unit) {
  constexpr std::string_view kName = "RSAWriteNumber";
  CryptoLogBegins(kName);
  if (!data && size > 0) return CryptoLogReturns(kName, kStatusNullPointer);
  if (unit == 0) return CryptoLogReturns(kName, kStatusInvalidArgument);
  // Chunks are rounded down to whole units; for example, unit 16 gives 32 on a network pad and 48
  // otherwise, so no unit is split across two requests.
  const uint32_t chunk = ChunkBytes(pad) / unit * unit;
  return CryptoLogReturns(kName, WriteRange(pad, kName, object, data, size, chunk));
}

int RSAReadKeyLen(PadDesk* pad, uint32_t object, uint32_t* bits) {
  constexpr std::string_view kName = "RSAReadKeyLen";
  CryptoLogBegins(kName);
  if (!bits) return CryptoLogReturns(kName, kStatusNullPointer);
  uint8_t b[4] = {};
  const int status = ReadRange(pad, kName, object, 0, b, sizeof b);
  // Little-endian; the top byte is widened before its shift so the shift does not go through int.
  // For example, the bytes 00 08 00 00 give 2048.
  if (status == kStatusOk) *bits = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return CryptoLogReturns(kName, status);
}

int RSAReadLongValue(PadDesk* pad, uint32_t object, uint32_t* value) {
  constexpr std::string_view kName = "RSAReadLongValue";
  CryptoLogBegins(kName);
  if (!value) return CryptoLogReturns(kName, kStatusNullPointer);
  uint8_t b[4] = {};
  const int status = ReadRange(pad, kName, object, 0, b, sizeof b);
  if (status == kStatusOk) *value = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  return CryptoLogReturns(kName, status);
}

int RSAWriteLongValue(PadDesk* pad, uint32_t object, uint32_t value) {
  constexpr std::string_view kName = "RSAWriteLongValue";
  CryptoLogBegins(kName);
  const uint8_t b[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                        static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
  // All four bytes go in one request, since the chunk size equals the value size.
  return CryptoLogReturns(kName, WriteRange(pad, kName, object, b, sizeof b, sizeof b));
}

int RSAReadFile(PadDesk* pad, uint32_t file, std::vector<uint8_t>* out) {
  constexpr std::string_view kName = "RSAReadFile";
  CryptoLogBegins(kName);
  if (!out) return CryptoLogReturns(kName, kStatusNullPointer);
  // Files live at kFileBase plus the file number; the object's first four bytes hold the content
  // length.
  const uint32_t object = rsaobj::kFileBase + file;
  uint8_t b[kLengthBytes] = {};
  if (const int s = ReadRange(pad, kName, object, 0, b, sizeof b); s != kStatusOk) return CryptoLogReturns(kName, s);
  const uint32_t length = b[0] | b[1] << 8 | b[2] << 16 | static_cast<uint32_t>(b[3]) << 24;
  // An oversized length is refused before out is resized to it.
  if (length > kMaxFileBytes) {
    CommandLog("TolvarinAPICrypto: RSAReadFile() returns -20 because filelen =", length);
    return kStatusProtocol;
  }
  out->assign(length, 0);
  // Content is read after the four-byte prefix; a length of 0 sends no further request and returns
  // an empty vector.
  const int status = ReadRange(pad, kName, object, kLengthBytes, out->data(), length);
  // A failed read leaves out empty rather than partly filled.
  if (status != kStatusOk) out->clear();
  return CryptoLogReturns(kName, status);
}

int RSAWriteFile(PadDesk* pad, uint32_t file, const uint8_t* data, size_t size) {
  constexpr std::string_view kName = "RSAWriteFile";
  CryptoLogBegins(kName);
  // Writes the same layout that RSAReadFile expects: the length prefix, then the content.
  return CryptoLogReturns(kName, WritePrefixed(pad, kName, rsaobj::kFileBase + file, data, size));
}

int RSAWriteKeyBLOB(PadDesk* pad, uint32_t blob, const uint8_t* der, size_t size) {
  constexpr std::string_view kName = "RSAWriteKeyBLOB";
  CryptoLogBegins(kName);
  // BLOBs use their own object range, starting at kBlobBase.
  return CryptoLogReturns(kName, WritePrefixed(pad, kName, rsaobj::kBlobBase + blob, der, size));
}

int RsaPadCommand(PadDesk* pad, std::string_view name, uint32_t selector, const uint8_t* payload, size_t size,
                  uint32_t waitMs, uint32_t* value) {
  // Five header bytes: the type byte and the 4-byte selector at offset 1.
  constexpr size_t kMaxPayload = sizeof(DAZIZEMSG::msg) - 5;
  if (size > kMaxPayload || (!payload && size > 0)) return kStatusInvalidArgument;
  DAZIZEMSG m = NewMsg(kObjectRequest, 5 + static_cast<int>(size));
  PutU32(m, 1, selector);
  if (size > 0) std::memcpy(m.msg + 5, payload, size);
  DAZIZEMSG reply{};
  const int sent = PadCommPutBefehl(pad, &m, &reply, waitMs);
  vx::platform::SecureWipe(m.msg, sizeof m.msg);
  if (sent != 0) return kStatusProtocol;
  // Type 0x90 returns success alone; 0x9C returns success and stores the 4-byte field at offset 1
  // when value is given; 0x9D carries a refusal from the pad.
  switch (MsgType(reply)) {
    case 0x90:
      return kStatusOk;
    case 0x9C:
      if (value) *value = GetU32(reply, 1);
      return kStatusOk;
    case 0x9D: {
      // The pad's own refusal: a public status code.
      const int32_t status = static_cast<int32_t>(GetU32(reply, 1));
      // Only codes from -99 to -1 are passed on unchanged; for example, -7 is returned as is,
      // while 0 or -150 fall through to the protocol error.
      if (status < 0 && status > -100) {
        CommandLog("TolvarinAPICrypto: " + std::string(name) + "() returns because the pad refused with", status);
        return status;
      }
      [[fallthrough]];
    }
    default:
      CommandLogHex("TolvarinAPICrypto: " + std::string(name) + "() returns -20 because msg is not 0x90 but",
                    MsgType(reply));
      return kStatusProtocol;
  }
}

}  // namespace vx::commands
