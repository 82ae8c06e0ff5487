// Device-level commands: remote reset (0x80), date/service commands (0x88,
// 0xAC), the 0xA7 service sub-functions (log texts: sub-function 15,
// answered by 0x9B) and the 0xF8 pass-through.
#include <algorithm>

#include "pad.h"

namespace vxsim {

namespace {

void HandleRemoteReset(Pad& pad, PadState& st, const Bytes&) {
  st.capturing = false;
  st.contentSigning = false;
  pad.Ack();
}

void HandlePlainAck(Pad& pad, PadState&, const Bytes&) { pad.Ack(); }

constexpr uint32_t kDevicePassword = 10;
constexpr uint32_t kSecureModePassword = 11;

void HandleService(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 5) return pad.Ack(result::kError);
  uint32_t sub = GetU32(msg, 1);
  switch (sub) {
    case 15: {
      // Log text number `n`: at most 60 characters from byte 1 on, zero
      // terminated when shorter; an empty text marks the end of the log.
      uint32_t n = GetU32(msg, 5);
      Bytes reply(61, 0);
      reply[0] = result::kLogText;
      if (n < st.logTexts.size()) {
        const std::string& t = st.logTexts[n];
        std::copy_n(t.begin(), std::min<size_t>(t.size(), 60), reply.begin() + 1);
      }
      return pad.Reply(std::move(reply));
    }
    case kDevicePassword:
    case kSecureModePassword:
      return HandleDevicePassword(pad, st, msg, sub == kSecureModePassword);
    default:
      // Service settings (options, texts, passwords): accepted and ignored.
      return pad.Ack();
  }
}

void HandlePassThrough(Pad& pad, PadState&, const Bytes& msg) {
  // Echo the service message back, as a pad without a service port does.
  Bytes reply = msg;
  reply[0] = 0xF8;
  pad.Reply(std::move(reply));
}

}  // namespace

void RegisterFactoryHandlers(HandlerTable& t) {
  t[0x80] = &HandleRemoteReset;
  t[0x88] = &HandlePlainAck;
  t[0xAC] = &HandlePlainAck;
  t[0xA7] = &HandleService;
  t[0xF8] = &HandlePassThrough;
}

}  // namespace vxsim
