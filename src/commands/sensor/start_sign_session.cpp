/*
 * Starts a signing recording on a pad. StartSignSession refuses while a recording runs, while pen
 * scrolling or pad-handled hotspots are on, or when an active window meets a hotspot. StartWithKey
 * then begins the AES exchange on pads that encrypt pen data and stores and sends the document
 * hash. It also reads the rate code and gives each capture slot its descriptor and running hash.
 * Finally it clears the slots' data, records the sample rate and session options in the link state
 * and sends the start command, expecting 0x92. Once hashes exist every failure releases them, and
 * a failed start ends the AES exchange again.
 */
#include <cstring>
#include <memory>
#include <mutex>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/crypto/aes_exchange.h"
#include "commands/crypto/crypto_objects.h"
#include "commands/msg_bytes.h"
#include "commands/rect.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"
#include "platform/hash.h"

namespace vx::commands {

namespace {

using vx::link::CaptureSlot;
using vx::link::FwAtLeast;
using vx::link::IsFaxon;
using vx::link::IsMorva;
using vx::link::IsQuil;
using vx::link::IsTrell;
using vx::link::IsVaren;
using vx::link::kCaptureSlots;

constexpr std::string_view kName = "StartSignSession";
constexpr uint8_t kParamRateCode = 41;
constexpr uint8_t kParamSampleRate = 49;
constexpr uint32_t kRateCodeOfOldPads = 2;
// Digest sizes indexed by SignHashAlgorithm: none 0, SHA-1 20, SHA-256 32 and SHA-512 64 bytes.
constexpr uint32_t kHashBytes[] = {0, 20, 32, 64};
constexpr int kDescriptorBytes = 20;

constexpr uint32_t kKindScrolling = 2;

// Start command forms.
constexpr uint8_t kStart = 0x82;
constexpr uint8_t kContentSigning = 0xA8;
constexpr uint8_t kStartedReply = 0x92;

// -14 when an active window meets a hotspot, -15 when no window is active.
int CheckWindows(PadDesk* pad) {
  // One entry per capture slot is enough, since each slot adds at most one window.
  RECT windows[kCaptureSlots];
  int active = 0;
  {
    std::lock_guard guard(pad->link.capturelock);
    for (const CaptureSlot& s : pad->link.slots) {
      // The windows are copied out so that the capture lock is released before the hotspot lock is
      // taken; the two locks are not held together here.
      if (s.active) windows[active++] = ToRect(s.window);
    }
  }
  if (active == 0) return kStatusNoWindow;
  std::lock_guard guard(pad->link.hotspotlock);
  for (const vx::link::Hotspot& h : pad->link.hotspots) {
    const uint32_t kind = h.flags & kHotspotKindMask;
    // Only kinds 1 and 2 are tested; hotspots of other kinds may lie over a window.
    if (kind != 1 && kind != kKindScrolling) continue;
    RECT r{h.left, h.top, h.right, h.bottom};
    if (kind == kKindScrolling) {  // kept where it lies in the scrolled content
      // For example, with scroll position (0, 100) a scrolling hotspot at top 150, bottom 180 is
      // compared as 50..80.
      r.left -= pad->link.scrollpos[0];
      r.right -= pad->link.scrollpos[0];
      r.top -= pad->link.scrollpos[1];
      r.bottom -= pad->link.scrollpos[1];
    }
    for (int i = 0; i < active; ++i) {
      if (RectsMeet(windows[i], r)) return kStatusWindowOverlap;
    }
  }
  return kStatusOk;
}

// Firmware that can keep the biometric data of a signing encrypted.
bool OffersEncryptedData(const PadDesk* pad) {
  const uint32_t major = pad->info.fwmajor, minor = pad->info.fwminor;
  // Varen 1.25 qualifies but 2.0 and 2.1 do not; any major version 3 or above qualifies.
  if (IsVaren(pad)) return (major == 1 && minor >= 25) || (major == 2 && minor >= 2) || major >= 3;
  if (IsMorva(pad)) return FwAtLeast(pad, 1, 34);
  // Trell, Faxon and Quil pads qualify on any firmware; other families never do.
  return IsTrell(pad) || IsFaxon(pad) || IsQuil(pad);
}

// Pads whose points carry the extra bytes of the extended format.
bool UsesExtendedPoints(const PadDesk* pad, bool encrypted, bool contentSigning) {
  if (pad->info.sensorformat < 2) return false;
  // Without encryption, Trell below 1.24 and Faxon below 1.25 keep the short point format; other
  // families pass this check.
  if (!encrypted && ((IsTrell(pad) && !FwAtLeast(pad, 1, 24)) || (IsFaxon(pad) && !FwAtLeast(pad, 1, 25)))) {
    return false;
  }
  // Content signing raises the thresholds to Trell 1.26 and Faxon 1.30.
  if (contentSigning && ((IsTrell(pad) && !FwAtLeast(pad, 1, 26)) || (IsFaxon(pad) && !FwAtLeast(pad, 1, 30)))) {
    return false;
  }
  return true;
}

// Pads that are told the document hash before a signing.
bool TakesHash1(const PadDesk* pad) { return HasSigningRecord(pad) && !(IsTrell(pad) && !FwAtLeast(pad, 0, 12)); }

vx::platform::HashAlgorithm HashOf(uint32_t algorithm) {
  switch (algorithm) {
    case kSignHashSha1: return vx::platform::HashAlgorithm::kSha1;
    case kSignHashSha256: return vx::platform::HashAlgorithm::kSha256;
    // Only algorithm 3 reaches the default, because StartWithKey rejects values above 3 and
    // PrepareSlots makes no hash for 0.
    default: return vx::platform::HashAlgorithm::kSha512;
  }
}

void PutLe32(uint8_t* p, uint32_t v) {
  // Little-endian order: 0x12345678 is stored as 78 56 34 12.
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}

void ReleaseHashes(PadDesk* pad) {
  std::lock_guard guard(pad->link.capturelock);
  for (CaptureSlot& s : pad->link.slots) {
    s.hash.reset();
    s.hasherror = 0;
  }
}

// Gives every slot its descriptor and, with an algorithm, a running hash
// that starts with the descriptor. -19 when a hash cannot be made.
int PrepareSlots(PadDesk* pad, uint32_t rateValue, bool encrypted, uint32_t algorithm) {
  uint8_t descriptor[kDescriptorBytes];
  // The descriptor's bit 0x400 reports this signing's encryption choice, whatever the pad's own
  // capability bit says.
  uint32_t caps = pad->info.capabilities & ~kCapabilityEncryptedBioData;
  if (encrypted) caps |= kCapabilityEncryptedBioData;
  PutLe32(descriptor + 0, pad->info.padid);
  PutLe32(descriptor + 4, rateValue);
  PutLe32(descriptor + 8, caps);
  PutLe32(descriptor + 12, pad->info.fwmajor);
  PutLe32(descriptor + 16, pad->info.fwminor);

  std::lock_guard guard(pad->link.capturelock);
  for (CaptureSlot& s : pad->link.slots) {
    std::memcpy(s.descriptor, descriptor, sizeof descriptor);
    s.hash.reset();
    s.hasherror = 0;
    // With no algorithm the slot keeps its descriptor but gets no hash, and StopSignSession skips
    // such slots.
    if (algorithm == kSignHashNone) continue;
    s.hash = vx::platform::Hash::Create(HashOf(algorithm));
    if (!s.hash) {
      // The caller releases the hashes of every slot through Fail.
      CommandLog("TolvarinAPIPad:    StartSignSession() returns - 19 because CryptCreateHash() returned", 0);
      return kStatusSystemResource;
    }
    // A failed update does not stop the start; the flag later makes StopSignSession report the
    // data as lost.
    if (!s.hash->Update(descriptor, sizeof descriptor)) s.hasherror = 1;
  }
  return kStatusOk;
}

DAZIZEMSG StartCommand(const PadDesk* pad, uint32_t algorithm, bool encrypted, bool contentSigning) {
  const bool extended = UsesExtendedPoints(pad, encrypted, contentSigning);
  DAZIZEMSG m{};
  if (contentSigning) {
    m = NewMsg(kContentSigning, 5);
    // The byte after the command picks one of four codes, depending on whether the points are
    // extended and the data encrypted.
    m.msg[1] = extended ? (encrypted ? 141 : 140) : (encrypted ? 139 : 130);
  } else {
    m = NewMsg(kStart, 5);
    // The plain start carries the hash algorithm, the encryption flag and the extended-point flag
    // in bytes 1 to 3; byte 4 is not set here.
    m.msg[1] = static_cast<uint8_t>(algorithm);
    m.msg[2] = encrypted ? 1 : 0;
    m.msg[3] = extended ? 1 : 0;
  }
  return m;
}

// Pads whose pen data arrives in AES blocks while they record (capability
// bits 0 and 2).
bool EncryptsPenData(const PadDesk* pad) { return (pad->info.capabilities & 0x5) == 0x5; }

// From the hash objects onwards every failure releases them again.
int Fail(PadDesk* pad, int status) {
  ReleaseHashes(pad);
  return status;
}

int StartWithKey(PadDesk* pad, const uint8_t* hash1, uint32_t algorithm, bool contentSigning, uint32_t startCode,
                 uint32_t options) {
  // Pen data in AES blocks: the pad's key is set and both vectors zeroed
  // before the pad starts (it zeroes its own again at the start).
  if (EncryptsPenData(pad)) {
    // The exchange begins before the algorithm check, so any later failure leaves it started;
    // StartSignSession then ends it.
    if (const int status = AesExchangeBegin(pad); status != kStatusOk) return status;
  }

  const bool encrypted =
      OffersEncryptedData(pad) && ((pad->info.capabilities & kCapabilityEncryptedBioData) != 0 || options != 0);
  if (algorithm > kSignHashSha512) return kStatusInvalidArgument;
  // A null hash1 sends a zero-filled block and records length 0. For example, algorithm 2 with a
  // hash copies 32 bytes and leaves the rest of the block zero.
  const uint32_t hashLength = hash1 ? kHashBytes[algorithm] : 0;

  if (!contentSigning) {
    uint8_t block[kHash1Bytes] = {};
    if (hashLength > 0) std::memcpy(block, hash1, hashLength);
    {
      std::lock_guard guard(pad->link.capturelock);
      // The document hash belongs to the capture state and is written under the same lock as the
      // slots.
      std::memcpy(pad->link.dochash, block, sizeof block);
    }
    if (TakesHash1(pad)) {
      if (const int status = RSAWriteNumber(pad, kObjectHash1, block, kHash1Bytes); status != kStatusOk) {
        return status;
      }
    }
  }

  uint32_t rateValue = kRateCodeOfOldPads;
  // Pads without a signing record never read this parameter and use rate code 2.
  if (HasSigningRecord(pad) && PadCommReadLong(pad, kParamRateCode, &rateValue) != 0) {
    return kStatusProtocol;
  }
  if (const int status = PrepareSlots(pad, rateValue, encrypted, algorithm); status != kStatusOk) {
    return Fail(pad, status);
  }

  {
    std::lock_guard guard(pad->link.capturelock);
    // Points from any earlier signing are dropped only after the hashes are ready.
    for (CaptureSlot& s : pad->link.slots) s.ClearData();
  }
  uint32_t rate = 0;
  // The sample rate is read back from the pad and stored with the session, rather than assumed.
  if (PadCommReadLong(pad, kParamSampleRate, &rate) != 0) return Fail(pad, kStatusProtocol);
  {
    std::lock_guard guard(pad->link.capturelock);
    vx::link::LinkState& l = pad->link;
    l.samplerate = rate;
    l.startcode = startCode;
    // The options and algorithm are narrowed to 16 bits here; hashLength is at most 64.
    l.startoption = static_cast<uint16_t>(options);
    l.dochashalg = static_cast<uint16_t>(algorithm);
    l.dochashlen = static_cast<uint16_t>(hashLength);
    l.encrypteddata = encrypted ? 1 : 0;
  }

  const DAZIZEMSG m = StartCommand(pad, algorithm, encrypted, contentSigning);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) {
    return Fail(pad, kStatusProtocol);
  }
  // Any other answer type fails the start and releases the hashes.
  if (MsgType(reply) != kStartedReply) {
    CommandLogHex("TolvarinAPIPad:    StartSignSession() returns -20 because msg is not 0x92 but", MsgType(reply));
    return Fail(pad, kStatusProtocol);
  }
  return kStatusOk;
}

}  // namespace

int StartSignSession(PadDesk* pad, const uint8_t* hash1, uint32_t algorithm, bool contentSigning,
                     uint32_t startCode, uint32_t options) {
  PadLogBegins(kName);
  // This check comes first, so nothing, not even the AES exchange, is touched while a signing
  // runs.
  if (Recording(pad)) return PadLogReturns(kName, kStatusCaptureRunning);
  uint32_t mode = 0;
  {
    std::lock_guard guard(pad->link.hotspotlock);
    mode = pad->link.hotspotmode;
  }
  // Pen scrolling is tested before pad hotspots, so with both bits set the pen-scrolling status is
  // returned.
  if (mode & kModePenScroll) return PadLogReturns(kName, kStatusPenScrolling);
  if (mode & kModePadHotspots) return PadLogReturns(kName, kStatusKeypadHotspot);
  if (const int status = CheckWindows(pad); status != kStatusOk) return PadLogReturns(kName, status);
  const int status = StartWithKey(pad, hash1, algorithm, contentSigning, startCode, options);
  // A start that failed leaves no working key behind.
  if (status != kStatusOk && EncryptsPenData(pad)) AesExchangeEnd(pad);
  return PadLogReturns(kName, status);
}

}  // namespace vx::commands
