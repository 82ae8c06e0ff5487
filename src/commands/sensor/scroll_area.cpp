/*
 * Sends the pen-scroll area to the pad as an 18-byte 0xAD message with sub-function 8, and expects
 * an answer of type 0x90.
 */
#include "commands/command_log.h"
#include "commands/command_status.h"
#include "commands/msg_bytes.h"
#include "commands/sensor/sensor_commands.h"
#include "commands/sensor/sensor_models.h"
#include "link/pad_comm.h"

namespace vx::commands {

int SetScrollArea(PadDesk* pad, const RECT& area) {
  DAZIZEMSG m = NewMsg(0xAD, 18);
  m.msg[1] = 8;
  // Left, top, width and height follow as 32-bit fields at offsets 2, 6, 10 and 14. Negative
  // coordinates are sent as their unsigned bit pattern.
  PutU32(m, 2, static_cast<uint32_t>(area.left));
  PutU32(m, 6, static_cast<uint32_t>(area.top));
  PutU32(m, 10, static_cast<uint32_t>(RectWidth(area)));
  PutU32(m, 14, static_cast<uint32_t>(RectHeight(area)));
  DAZIZEMSG reply{};
  if (PadCommPutBefehl(pad, &m, &reply, SensorWait(pad)) != 0) return kStatusProtocol;
  if (MsgType(reply) != 0x90) {
    CommandLogHex("TolvarinAPIPad:    SetScrollArea() returns -20 because msg is not 0x90 but", MsgType(reply));
    return kStatusProtocol;
  }
  return kStatusOk;
}

}  // namespace vx::commands
