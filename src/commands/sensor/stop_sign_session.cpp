#include <algorithm>
#include <mutex>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/aes_exchange.h"
#include "commands/crypto/crypto_objects.h"
#include "commands/msg_bytes.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

namespace {

using vx::link::CaptureSlot;
using vx::link::kCaptureSlots;

constexpr std::string_view kName = "StopSignSession";
constexpr uint8_t kStop = 0x83;
constexpr uint8_t kContentSigning = 0xA8;
constexpr uint8_t kStoppedReply = 0x93;
constexpr int kLeadingBlocks = 8;  // 16-byte blocks at the start of a slot's data
constexpr size_t kBlockBytes = 16;

// Outside encrypted-data mode the first blocks of a slot's data go through
// the pad's cipher, where one is installed.
void DecryptLeadingBlocks(PadDesk* pad, CaptureSlot& slot) {
  vx::link::PointCipher* cipher = pad->crypto.pointcipher.get();
  vx::link::RawNode* node = slot.raw.get();
  if (!cipher || !node) return;
  const size_t blocks = std::min<size_t>(kLeadingBlocks, node->fill / kBlockBytes);
  for (size_t b = 0; b < blocks; ++b) {
    uint8_t* p = node->data + b * kBlockBytes;
    cipher->DecryptBlock(p, p);
  }
}

// The slot's running hash, digest bytes reversed, or empty when it has none.
std::vector<uint8_t> ReversedDigest(const CaptureSlot& slot) {
  std::vector<uint8_t> digest;
  if (!slot.hash || !slot.hash->Value(&digest)) return {};
  std::reverse(digest.begin(), digest.end());
  return digest;
}

}  // namespace

int StopSignSession(PadDesk* pad, bool contentSigning) {
  PadLogBegins(kName);
  DAZIZEMSG m{};
  if (contentSigning) {
    m = NewMsg(kContentSigning, 5);
    m.msg[1] = kStop;
  } else {
    m = NewMsg(kStop, 1);
  }
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != kStoppedReply) {
    CommandLogHex("TolvarinAPIPad:    StopSignSession() returns -20 because msg is not 0x93 but", MsgType(reply));
    return kStatusProtocol;
  }

  int status = kStatusOk;
  const bool checksHashes = HasSigningRecord(pad);
  for (int i = 0; i < kCaptureSlots; ++i) {
    bool hashed = false, hashFailed = false;
    std::vector<uint8_t> digest;
    {
      std::lock_guard guard(pad->link.capturelock);
      CaptureSlot& slot = pad->link.slots[i];
      if (!pad->link.encrypteddata) DecryptLeadingBlocks(pad, slot);
      hashed = slot.hash != nullptr;
      hashFailed = slot.hasherror != 0;
      if (hashed && checksHashes) digest = ReversedDigest(slot);
      slot.hash.reset();
      slot.hasherror = 0;
    }
    // The check may talk to the pad: outside the capture lock.
    if (!hashed || !checksHashes) continue;
    if (hashFailed || digest.empty() || VerifySlotHash(pad, i, digest.data(), digest.size()) > 0) {
      status = kStatusDataLost;
    }
  }
  AesExchangeEnd(pad);
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
