/*
 * Fixture for the link's message preprocessing. PadFixture gives a descriptor a fixed serial-pad
 * geometry: a 640×480 display, a 6400×4800 sensor, 1024 pressure levels and 500 samples per
 * second. Pen encodes pen messages in the wire layout for a test to feed in, and Results drains
 * whatever the preprocessing put in the result ring.
 */
#pragma once
#include <cstdint>
#include <vector>

#include "link/msg_preproc.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "platform/private_heap.h"

namespace vx::link::test {

// A pad descriptor in the private heap with its rings, but no transport and
// no threads: tests drive the preprocessing directly.
class PadFixture {
 public:
  PadFixture() {
    pad_ = platform::HeapNew<PadDesk>();
    pad_->link.recvmsgq = platform::HeapNew<MsgRing>();
    pad_->link.resultmsgq = platform::HeapNew<MsgRing>();
    PadInfo& i = pad_->info;
    i.modelnumber = 12;  // Morva, serial
    i.fwmajor = 2;
    i.fwminor = 20;
    i.displaywidth = i.displaywidth2 = 640;
    i.displayheight = i.displayheight2 = 480;
    i.sensorresx = 6400;
    i.sensorresy = 4800;
    i.mappedwidth = 640;
    i.mappedheight = 480;
    i.pressurelevels = i.pressurelevels2 = 1024;
    i.sensorformat = 1;
    pad_->link.samplerate = 500;
  }
  PadDesk* pad() { return pad_.get(); }

  // Points of a pen message: each {time, x, y, z1, z2}.
  struct Sample {
    uint32_t t;
    uint16_t x, y, z1, z2;
  };
  static DAZIZEMSG Pen(uint8_t cls, const std::vector<Sample>& pts, uint8_t slot = 0, int count_override = -1) {
    DAZIZEMSG m{};
    const int count = count_override >= 0 ? count_override : static_cast<int>(pts.size());
    // The count shares the first byte with the class bits: class 0x40 with 3 points gives 0x43.
    // count_override changes only this count, while len still follows pts.
    m.msg[0] = static_cast<uint8_t>(cls | count);
    m.msg[1] = slot;
    // Each point takes 12 bytes from offset 4: a 32-bit time, then x, y, z1 and z2 as 16-bit
    // words, all low byte first.
    int o = 4;
    for (const Sample& s : pts) {
      for (int b = 0; b < 4; ++b) m.msg[o++] = static_cast<uint8_t>(s.t >> (8 * b));
      const uint16_t v[4] = {s.x, s.y, s.z1, s.z2};
      for (uint16_t w : v) {
        m.msg[o++] = static_cast<uint8_t>(w);
        m.msg[o++] = static_cast<uint8_t>(w >> 8);
      }
    }
    m.len = 4 + 12 * static_cast<int>(pts.size());
    return m;
  }

  std::vector<DAZIZEMSG> Results() {
    std::vector<DAZIZEMSG> out;
    while (const DAZIZEMSG* m = PadCommGetResultMsg(pad())) out.push_back(*m);
    return out;
  }

 private:
  // heap_ precedes pad_, so the heap outlives the descriptor during destruction.
  platform::ScopedPrivateHeap heap_;
  platform::HeapPtr<PadDesk> pad_;
};

}  // namespace vx::link::test
