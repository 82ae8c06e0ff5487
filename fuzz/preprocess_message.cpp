// Runs received messages through the preprocessing of one pad. The first 24
// bytes describe the pad (model, firmware, sensor, capture state, one
// hotspot), the rest is a sequence of messages: a length byte and up to 64
// message bytes.
#include <cstdint>
#include <cstring>
#include <memory>

#include "link/msg_preproc.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "link/point_cipher.h"
#include "platform/private_heap.h"

namespace {

// Builds one pad from the 24-byte header and feeds it the remaining bytes as messages through
// MsgPreprocProcessMessage. The header sets the pad's model, firmware, sensor, capture slots and
// one hotspot; bit 1 of byte 17 installs XorCipher, which XORs every byte of a 16-byte block with
// one fixed value. After each message the result queue is emptied, and the loop ends at the
// input's end or when preprocessing returns false.
class XorCipher : public vx::link::PointCipher {
 public:
  bool DecryptBlock(const uint8_t in[16], uint8_t out[16]) override {
    for (int i = 0; i < 16; ++i) out[i] = in[i] ^ 0xA5;
    return true;
  }
};

constexpr uint32_t kModels[] = {1, 2, 5, 6, 11, 12, 15, 16, 21, 22, 23, 31, 32, 33};

uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | (p[1] << 8)); }

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vx::platform::ScopedPrivateHeap heap;
  constexpr size_t kHeader = 24;
  if (size < kHeader) return 0;
  auto pad = vx::platform::HeapNew<PadDesk>();
  pad->link.recvmsgq = vx::platform::HeapNew<vx::link::MsgRing>();
  pad->link.resultmsgq = vx::platform::HeapNew<vx::link::MsgRing>();
  PadInfo& i = pad->info;
  // The byte picks from the table modulo its size: 20 % 14 = 6 gives model 15.
  i.modelnumber = kModels[data[0] % std::size(kModels)];
  i.fwmajor = data[1] & 3;
  i.fwminor = data[2] % 40;
  i.capabilities = data[3] | (data[4] << 8);
  i.sensorformat = data[5] & 3;
  i.sensorresx = U16(data + 6);
  i.sensorresy = U16(data + 8);
  i.mappedwidth = i.displaywidth = i.displaywidth2 = U16(data + 10) & 0xFFF;
  i.mappedheight = i.displayheight = i.displayheight2 = U16(data + 12) & 0xFFF;
  // The signed cast sign-extends the byte: 0xFF becomes -1, stored as 0xFFFFFFFF.
  i.mapoffsetx = static_cast<uint32_t>(static_cast<int8_t>(data[14]));
  i.pressurelevels = U16(data + 15);
  vx::link::LinkState& l = pad->link;
  l.touchsignmode = data[17] & 1;
  l.samplerate = data[18];
  for (int s = 0; s < vx::link::kCaptureSlots; ++s) {
    // Slot s reads bit s % 8 of byte 19, so slots 8 apart share one bit.
    l.slots[s].active = (data[19] >> (s % 8)) & 1;
    l.slots[s].window[2] = 200 + s;
    l.slots[s].window[3] = 300;
  }
  vx::link::Hotspot& h = l.hotspots[data[20] % vx::link::kHotspots];
  h.left = data[21];
  h.top = data[22];
  h.right = h.left + 50;
  h.bottom = h.top + 50;
  h.flags = data[23] & 7;
  if (data[17] & 2) vx::link::InstallPointCipher(pad.get(), std::make_unique<XorCipher>());

  size_t off = kHeader;
  while (off < size) {
    DAZIZEMSG m{};
    const size_t n = data[off] % 65;
    off++;
    // With fewer bytes left than n, only those are copied; len stays n and the zeroed rest of
    // m.msg fills the message.
    const size_t take = size - off < n ? size - off : n;
    std::memcpy(m.msg, data + off, take);
    m.len = static_cast<int32_t>(n);
    off += take;
    if (!MsgPreprocProcessMessage(pad.get(), m)) break;
    while (PadCommGetResultMsg(pad.get())) {
    }
  }
  return 0;
}
