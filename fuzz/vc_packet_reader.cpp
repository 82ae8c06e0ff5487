// Feeds arbitrary virtual-channel packets to the channel reader. The input
// is a series of packets, each preceded by its length (one byte, then up to
// that many bytes), as the plugin hands them over one read at a time. The
// expected counter must stay a counter, and every delivered message must
// fit the record.
#include <cstdint>
#include <cstdlib>

#include "link/pad_desk.h"
#include "link/vc_packet.h"
#include "platform/private_heap.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vx::platform::ScopedPrivateHeap heap;
  auto pad = vx::platform::HeapNew<PadDesk>();
  pad->link.recvmsgq = vx::platform::HeapNew<vx::link::MsgRing>();
  int32_t expected = -1;
  size_t off = 0;
  while (off < size) {
    // Lengths up to 255 plus a multiplier byte reach past the 1008-byte read.
    size_t n = data[off++];
    if (off < size && n == 255) n += static_cast<size_t>(data[off++]) * 4;
    if (n > size - off) n = size - off;
    vx::link::VcProcessPacket(pad.get(), data + off, static_cast<uint32_t>(n), &expected);
    off += n;
    if (expected < -1 || expected > 99) std::abort();
    while (const DAZIZEMSG* m = pad->link.recvmsgq->Take()) {
      if (m->len < 1 || m->len > 61) std::abort();
    }
  }
  return 0;
}
