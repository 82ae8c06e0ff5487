/*
 * Service runs the APIFactorySettings service codes. Most build a command message, send it with
 * Expect or PadCommPutBefehl and check the answer type, which is 0x90 unless noted. Code 20 with
 * sub-code 0 or 1 opens or closes the pad by index. Its other sub-codes look up the open pad
 * themselves. The password codes wipe their outgoing message and re-read the capability mask once
 * the pad accepts.
 */
#include <algorithm>
#include <cstring>
#include <string_view>
#include <vector>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/device/device_commands.h"
#include "commands/device/factory_steps.h"
#include "commands/display/display_commands.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "core/open_pad.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"
#include "platform/secure_wipe.h"

namespace vx::commands::factory {

namespace {

constexpr uint32_t kLongWait = 10000;
constexpr size_t kTextPiece = 48;
constexpr size_t kMaxTextChars = 126;
constexpr size_t kMaxLogText = 60;
constexpr size_t kMaxPassThrough = 62;

// Codes 14 and 15: a text of 1..126 wide characters sent in 48-byte pieces
// of a block "byte length + 2, 3, UTF-16 text".
int SendText(PadDesk* pad, uint32_t sub, const void* data) {
  // The view ends at the first zero character, so the text must be zero-terminated.
  if (!data) return kStatusNullPointer;
  const std::u16string_view text(static_cast<const char16_t*>(data));
  if (text.empty() || text.size() > kMaxTextChars) return kStatusInvalidArgument;
  std::vector<uint8_t> block(2 + 2 * text.size(), 0xFF);
  // The first byte counts itself and the 3 plus the text, e.g. 10 characters give 22. 126
  // characters give 254, which still fits in a byte.
  block[0] = static_cast<uint8_t>(2 * text.size() + 2);
  block[1] = 3;
  for (size_t i = 0; i < text.size(); ++i) {
    block[2 + 2 * i] = static_cast<uint8_t>(text[i]);
    block[3 + 2 * i] = static_cast<uint8_t>(text[i] >> 8);
  }
  // A 254-byte block goes as five 48-byte pieces and one of 14. Each piece must be answered before
  // the next, and a failure stops the rest.
  for (size_t offset = 0; offset < block.size(); offset += kTextPiece) {
    const size_t n = std::min(kTextPiece, block.size() - offset);
    DAZIZEMSG m = NewMsg(0xA7, static_cast<int>(13 + n));
    PutU32(m, 1, sub);
    PutU32(m, 5, static_cast<uint32_t>(offset));
    PutU32(m, 9, static_cast<uint32_t>(n));
    std::memcpy(m.msg + 13, block.data() + offset, n);
    if (const int s = Expect(pad, m, 0x90, Wait(pad)); s != kStatusOk) return s;
  }
  return kStatusOk;
}

// The store that follows the regular ones (a service image).
uint32_t ExtraStore(const PadDesk* pad) { return pad->info.mfg33 + pad->info.mfg45; }

// Code 23: the extra store drawn over the whole visible screen.
int DrawExtraStore(PadDesk* pad) {
  // Store number at byte 1, width at 25 and height at 29; the remaining bytes are as NewMsg leaves
  // them.
  DAZIZEMSG m = NewMsg(0x8A, 33);
  PutU32(m, 1, ExtraStore(pad));
  PutU32(m, 25, pad->info.displaywidth);
  PutU32(m, 29, pad->info.displayheight2);
  return Expect(pad, m, 0x90, kLongWait);
}

// Code 30: reads (*value 0) or writes (*value 1) the extra store's hash.
int ExtraStoreHash(PadDesk* pad, const uint32_t* write, void* data) {
  if (!write || !data) return kStatusNullPointer;
  const uint32_t store = ExtraStore(pad);
  DAZIZEMSG m;
  if (*write != 0) {
    m = NewMsg(0xA2, 19);
    // Only the store number's low byte is sent.
    m.msg[1] = static_cast<uint8_t>(store);
    std::memcpy(m.msg + 2, data, 16);
    m.msg[18] = 1;
  } else {
    m = NewMsg(0xA3, 3);
    m.msg[1] = static_cast<uint8_t>(store);
    m.msg[2] = 1;
  }
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, Wait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x96) {
    CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because msg is not 0x96 but", MsgType(reply));
    return kStatusProtocol;
  }
  // A write needs only the 0x96 answer type.
  if (*write != 0) return kStatusOk;
  if (reply.msg[1] != static_cast<uint8_t>(store)) {
    CommandLog("TolvarinAPIPad:    APIFactorySettings() returns -20 because storenum =", reply.msg[1]);
    return kStatusProtocol;
  }
  // A read answer must also echo the store, hold at least 19 bytes and carry a nonzero flag at
  // byte 18 before the hash is taken.
  if (reply.len < 19) {
    CommandLog("TolvarinAPIPad:    APIFactorySettings() returns -20 because len =", reply.len);
    return kStatusProtocol;
  }
  if (reply.msg[18] == 0) {
    CommandLog("TolvarinAPIPad:    APIFactorySettings() returns -20 because nvflag =", reply.msg[18]);
    return kStatusProtocol;
  }
  std::memcpy(data, reply.msg + 2, 16);
  return kStatusOk;
}

// Code 31: text number *entry of the pad's own log (empty past the last).
int ReadLogText(PadDesk* pad, const uint32_t* entry, void* data, size_t datasize) {
  // A zero datasize is reported with the null-pointer status, since no terminator would fit.
  if (!entry || !data || datasize == 0) return kStatusNullPointer;
  DAZIZEMSG m = NewMsg(0xA7, 9);
  PutU32(m, 1, 15);
  PutU32(m, 5, *entry);
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, Wait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x9B) {
    CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because msg is not 0x9B but", MsgType(reply));
    return kStatusProtocol;
  }
  // The text is at most 60 bytes after the type byte, e.g. len 41 gives 40.
  const size_t available = reply.len > 1 ? std::min<size_t>(static_cast<size_t>(reply.len) - 1, kMaxLogText) : 0;
  const uint8_t* text = reply.msg + 1;
  // Stops at the first zero or at datasize - 1 to leave room for the terminator. With datasize 8
  // and a 40-character text, 7 characters are copied.
  const size_t n = std::min<size_t>(std::find(text, text + available, 0) - text, datasize - 1);
  char* out = static_cast<char*>(data);
  std::memcpy(out, text, n);
  out[n] = '\0';
  return kStatusOk;
}

// Code 20: service operations by sub-code (*value).
int ServiceOperation(const Args& a) {
  if (!a.value) return kStatusNullPointer;
  const uint32_t sub = *a.value;
  // Open and close work by index, so they run before looking for an open pad.
  if (sub == 0) return vx::core::SimpleOpenPad(a.index);
  if (sub == 1) return vx::core::SimpleClosePad(a.index);
  PadDesk* pad = nullptr;
  if (const int s = FindOpenPad(a.index, &pad); s != kStatusOk) return s;
  switch (sub) {
    case 2: {
      // A raw pass-through message (its first byte becomes 0xF8); the pad's
      // 0xF8 answer replaces it in the caller's buffer.
      if (!a.data) return kStatusNullPointer;
      if (a.datasize == 0 || a.datasize > kMaxPassThrough) return kStatusInvalidArgument;
      // The message length is the caller's byte count, and its first byte is overwritten with
      // NT_DURCHREICHEN.
      DAZIZEMSG m = NewMsg(NT_DURCHREICHEN, static_cast<int>(a.datasize));
      std::memcpy(m.msg, a.data, a.datasize);
      m.msg[DAZIZEMSG_TYP] = NT_DURCHREICHEN;
      DAZIZEMSG reply{};
      if (PadCommPutF8Befehl(pad, &m, &reply, Wait(pad)) != 0) return kStatusProtocol;
      // At most datasize bytes of the answer are copied, and a negative answer length copies
      // nothing.
      std::memcpy(a.data, reply.msg, std::min<size_t>(a.datasize, static_cast<size_t>(std::max(reply.len, 0))));
      return kStatusOk;
    }
    case 3:
    case 4: {
      // On Varen pads, turning the slideshow on draws the stored image instead.
      if (sub == 4 && vx::link::IsVaren(pad)) return APIDrawStoredImage(a.index, 0, 0, 0, 0, nullptr);
      DAZIZEMSG m = NewMsg(0xA4, 5);
      PutU32(m, 1, sub == 4 ? 1 : 0);
      return Expect(pad, m, 0x90, Wait(pad));
    }
    case 5: {
      // Data too short for a uint32 is reported with the null-pointer status.
      if (!a.data || a.datasize < sizeof(uint32_t)) return kStatusNullPointer;
      uint32_t v = 0;
      std::memcpy(&v, a.data, sizeof v);
      return WriteChecked(pad, 108, v);
    }
    default:
      return kStatusInvalidArgument;
  }
}

// Codes 18 and 19: the old and the new password, each a 16-byte block
// that the pad cryptography has encrypted under the pad's session key. The
// pad answers 0x90, or refuses a wrong old password with its status (0x9D).
constexpr uint32_t kDevicePasswordService = 10;
constexpr uint32_t kSecureModePasswordService = 11;
// Two 16-byte blocks, the old password then the new one.
constexpr size_t kPasswordBlocksBytes = 32;
constexpr uint8_t kParamCapabilities = 36;

int DevicePassword(const Args& a, uint32_t sub) {
  if (!a.data) return kStatusNullPointer;
  // Exactly 32 bytes are required; any other size is refused before sending.
  if (a.datasize != kPasswordBlocksBytes) return kStatusInvalidArgument;
  DAZIZEMSG m = NewMsg(0xA7, 5 + static_cast<int>(kPasswordBlocksBytes));
  PutU32(m, 1, sub);
  std::memcpy(m.msg + 5, a.data, kPasswordBlocksBytes);
  DAZIZEMSG reply{};
  const int sent = PadCommPutBefehl(a.pad, &m, &reply, Wait(a.pad));
  // The outgoing copy is wiped before the send result is checked, so it is cleared on failure too.
  vx::platform::SecureWipe(m.msg, sizeof m.msg);
  if (sent != 0) return kStatusProtocol;
  if (MsgType(reply) == 0x9D) {
    const int32_t status = static_cast<int32_t>(GetU32(reply, 1));
    CommandLog("TolvarinAPIPad:    APIFactorySettings() returns because the pad refused the password with", status);
    // Pad statuses from -1 to -99 are passed on, and anything else becomes kStatusProtocol.
    return status < 0 && status > -100 ? status : kStatusProtocol;
  }
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    APIFactorySettings() returns -20 because msg is not 0x90 but", MsgType(reply));
    return kStatusProtocol;
  }
  // After an accepted password the capability mask is read again and published.
  uint32_t caps = 0;
  if (ReadValue(a.pad, kParamCapabilities, &caps) != kStatusOk) return kStatusProtocol;
  a.pad->info.capabilities = caps;
  Publish(a.pad);
  return kStatusOk;
}

}  // namespace

int Service(int code, const Args& a) {
  PadDesk* pad = a.pad;
  switch (code) {
    case 7: {
      if (!a.value) return kStatusNullPointer;
      DAZIZEMSG m = NewMsg(0xA7, 5);
      // Function numbers above 7 are capped at 7.
      PutU32(m, 1, std::min<uint32_t>(*a.value, 7));
      return Expect(pad, m, 0x90, Wait(pad));
    }
    case 13: return Expect(pad, NewMsg(0xAC, 1), 0x90, Wait(pad));
    case 14: return SendText(pad, 8, a.data);
    case 15: return SendText(pad, 9, a.data);
    case 18:
    case 19:
      return DevicePassword(a, code == 18 ? kDevicePasswordService : kSecureModePasswordService);
    case 20: return ServiceOperation(a);
    case 23: return DrawExtraStore(pad);
    // Function 12 gets the long wait, and 13 gets the pad's usual wait.
    case 24: return ServiceCall(pad, 12, nullptr, kLongWait);
    case 25: return ServiceCall(pad, 13, nullptr, Wait(pad));
    case 28:
      if (!a.value) return kStatusNullPointer;
      return ServiceCall(pad, 14, a.value, Wait(pad));
    case 30: return ExtraStoreHash(pad, a.value, a.data);
    case kFactoryReadLogText: return ReadLogText(pad, a.value, a.data, a.datasize);
    default: return kStatusInvalidArgument;
  }
}

}  // namespace vx::commands::factory
