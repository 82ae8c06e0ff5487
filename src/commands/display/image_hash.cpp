/*
 * Reads the 16-byte hash of one image store. Old Varen firmware supplies it through parameter 61,
 * every other pad through an 0xA3 command answered with 0x96. hash must have room for 16 bytes.
 */
#include <cstring>

#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {

int APIGetImageHash(int padIndex, uint32_t store, uint8_t* hash) {
  constexpr std::string_view kName = "APIGetImageHash";
  constexpr uint8_t kHashParam = 61;  // old Varen firmware keeps one hash, for store 0
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  if (hash == nullptr) return PadLogReturns(kName, kStatusNullPointer);
  // Stores are numbered from 0 below TotalStores(pad), and the limit also applies on the Varen
  // parameter path, which never sends the store.
  if (store >= TotalStores(pad)) return PadLogReturns(kName, kStatusInvalidArgument);

  if (IsVaren(pad) && !FwAtLeast(pad, 2, 10)) {
    uint8_t value[17] = {};
    if (PadCommReadParameter(pad, kHashParam, value, sizeof value) != 0) return PadLogReturns(kName, kStatusProtocol);
    // Byte 0 of the parameter is skipped; the hash is bytes 1..16.
    std::memcpy(hash, value + 1, 16);
    return PadLogReturns(kName, kStatusOk);
  }

  DAZIZEMSG m = NewMsg(0xA3, 3);
  m.msg[1] = static_cast<uint8_t>(store);
  // Byte 2 is always 1.
  m.msg[2] = 1;
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, CommandWait(pad)) != 0) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x96) {
    CommandLogHex("TolvarinAPIPad:    APIGetImageHash() returns -20 because msg is not 0x96 but", MsgType(reply));
    return kStatusProtocol;
  }
  // 18 bytes cover the type, the store and the 16 hash bytes.
  if (reply.len < 18) {
    CommandLog("TolvarinAPIPad:    APIGetImageHash() returns -20 because len =", reply.len);
    return kStatusProtocol;
  }
  // The reply must echo the store, compared as one byte.
  if (reply.msg[1] != static_cast<uint8_t>(store)) {
    CommandLog("TolvarinAPIPad:    APIGetImageHash() returns -20 because storenum =", reply.msg[1]);
    return kStatusProtocol;
  }
  std::memcpy(hash, reply.msg + 2, 16);
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
