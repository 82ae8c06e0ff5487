/*
 * Reads and writes the write protection of the pad's image stores through command 0xA5. Its
 * sub-function word at byte 1 picks reading or writing one store or all of them. Each request
 * expects a 0x97 reply of at least 9 bytes with the value at byte 5. A single store is given as a
 * number below TotalStores(pad); all stores are given as kAllStores with one bit per store,
 * limited to StoreMask(pad). Varen pads have no protection: reading gives 0 and writing fails with
 * a protocol status.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"
#include "commands/msg_bytes.h"
#include "commands/pad_access.h"
#include "link/pad_comm.h"

namespace vx::commands {
namespace {

// Sub-functions of the protection command 0xA5.
constexpr uint32_t kReadOne = 0, kWriteOne = 1, kReadAll = 2, kWriteAll = 3;

// Sends a protection command; false when no reply came.
bool Exchange(PadDesk* pad, const DAZIZEMSG& m, DAZIZEMSG* reply) {
  return PadCommPutBefehl(pad, &m, reply, CommandWait(pad)) == 0;
}

}  // namespace

int APIGetImageProtect(int padIndex, uint32_t store, uint32_t* value) {
  constexpr std::string_view kName = "APIGetImageProtect";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  // value is checked before the Varen shortcut, so a null pointer fails on every model.
  if (value == nullptr) return PadLogReturns(kName, kStatusNullPointer);
  if (IsVaren(pad)) {  // no write protection on these pads
    *value = 0;
    return PadLogReturns(kName, kStatusOk);
  }

  DAZIZEMSG m;
  // kAllStores is tested first, so it is never held to the TotalStores limit.
  if (store == kAllStores) {
    m = NewMsg(0xA5, 5);
    PutU32(m, 1, kReadAll);
  } else {
    if (store >= TotalStores(pad)) {
      CommandLog("TolvarinAPIPad:    APIGetImageProtect() returns -3 because readstore =", store);
      return kStatusInvalidArgument;
    }
    m = NewMsg(0xA5, 9);
    PutU32(m, 1, kReadOne);
    PutU32(m, 5, store);
  }
  DAZIZEMSG reply{};
  if (!Exchange(pad, m, &reply)) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x97) {
    CommandLogHex("TolvarinAPIPad:    APIGetImageProtect() returns -20 because msg is not 0x97 but", MsgType(reply));
    return kStatusProtocol;
  }
  if (reply.len < 9) {
    CommandLog("TolvarinAPIPad:    APIGetImageProtect() returns -20 because len =", reply.len);
    return kStatusProtocol;
  }
  if (store == kAllStores) {
    *value = GetU32(reply, 5) & StoreMask(pad);
    return PadLogReturns(kName, kStatusOk);
  }
  // A single-store reply must echo the store as a full word at byte 1.
  if (GetU32(reply, 1) != store) {
    CommandLog("TolvarinAPIPad:    APIGetImageProtect() returns -20 because (msg + DAZIZEMSG_TYP + 1) =",
               GetU32(reply, 1));
    return kStatusProtocol;
  }
  *value = GetU32(reply, 5) != 0 ? 1 : 0;
  return PadLogReturns(kName, kStatusOk);
}

int APISetImageProtect(int padIndex, uint32_t store, uint32_t value) {
  constexpr std::string_view kName = "APISetImageProtect";
  PadLogBegins(kName);
  PadDesk* pad = nullptr;
  const int status = FindOpenPad(padIndex, &pad);
  if (status != kStatusOk) return PadLogReturns(kName, status);
  // Writing is refused on Varen pads as a protocol error, unlike reading, which succeeds with 0.
  if (IsVaren(pad)) return PadLogReturns(kName, kStatusProtocol);

  DAZIZEMSG reply{};
  if (store == kAllStores) {
    const uint32_t mask = StoreMask(pad);
    // Only bits of existing stores are sent, e.g. mask 0x0F and value 0x35 send 0x05.
    const uint32_t bits = value & mask;
    DAZIZEMSG m = NewMsg(0xA5, 13);
    PutU32(m, 1, kWriteAll);
    PutU32(m, 9, bits);
    if (!Exchange(pad, m, &reply)) return PadLogReturns(kName, kStatusProtocol);
    if (MsgType(reply) != 0x97) {
      CommandLogHex("TolvarinAPIPad:    APISetImageProtect() DAZIZE_APIERROR_PROTOCOL because msg is not 0x97",
                    MsgType(reply));
      return kStatusProtocol;
    }
    if (reply.len < 9) {
      CommandLog("TolvarinAPIPad:    APISetImageProtect() DAZIZE_APIERROR_PROTOCOL because len =", reply.len);
      return kStatusProtocol;
    }
    // The answer is compared only within the mask, so bits it reports for other stores do not
    // matter.
    if ((GetU32(reply, 5) & mask) != bits) {
      CommandLogHex("TolvarinAPIPad:    APISetImageProtect() returns -20 because (msg & protectmask) =",
                    GetU32(reply, 5) & mask);
      return kStatusProtocol;
    }
    return PadLogReturns(kName, kStatusOk);
  }

  if (store >= TotalStores(pad)) {
    CommandLog("TolvarinAPIPad:    APISetImageProtect() returns -3 because writestore =", store);
    return kStatusInvalidArgument;
  }
  // Any nonzero value protects the store.
  const uint32_t flag = value != 0 ? 1 : 0;
  DAZIZEMSG m = NewMsg(0xA5, 13);
  PutU32(m, 1, kWriteOne);
  PutU32(m, 5, store);
  PutU32(m, 9, flag);
  if (!Exchange(pad, m, &reply)) return PadLogReturns(kName, kStatusProtocol);
  if (MsgType(reply) != 0x97) {
    CommandLogHex("TolvarinAPIPad:    APISetImageProtect() returns -20 because msg is not 0x97 but", MsgType(reply));
    return kStatusProtocol;
  }
  if (reply.len < 9) {
    CommandLog("TolvarinAPIPad:    APISetImageProtect() returns -20 because len =", reply.len);
    return kStatusProtocol;
  }
  // Here the store echo is compared as one byte.
  if (reply.msg[1] != static_cast<uint8_t>(store)) {
    CommandLog("TolvarinAPIPad:    APISetImageProtect() returns -20 because (msg + DAZIZEMSG_TYP + 1) =", reply.msg[1]);
    return kStatusProtocol;
  }
  // The answer must show the state just written.
  if (GetU32(reply, 5) != flag) {
    CommandLog("TolvarinAPIPad:    APISetImageProtect() returns -20 because (msg + DAZIZEMSG_TYP + 5) =",
               GetU32(reply, 5));
    return kStatusProtocol;
  }
  return PadLogReturns(kName, kStatusOk);
}

}  // namespace vx::commands
