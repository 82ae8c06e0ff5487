// Feeds arbitrary bytes to the serial deframer. Every message it delivers
// must fit the record and survive framing and deframing unchanged.
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "link/pad_desk.h"
#include "link/serial_link.h"
#include "platform/private_heap.h"

namespace {

std::vector<DAZIZEMSG> Drain(PadDesk* pad) {
  std::vector<DAZIZEMSG> out;
  while (const DAZIZEMSG* m = pad->link.recvmsgq->Take()) out.push_back(*m);
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static vx::platform::ScopedPrivateHeap heap;
  auto pad = vx::platform::HeapNew<PadDesk>();
  pad->link.recvmsgq = vx::platform::HeapNew<vx::link::MsgRing>();
  auto check = vx::platform::HeapNew<PadDesk>();
  check->link.recvmsgq = vx::platform::HeapNew<vx::link::MsgRing>();

  // Chunks small enough that the ring never fills (at least 3 bytes a message).
  constexpr size_t kChunk = 1000;
  for (size_t off = 0; off < size; off += kChunk) {
    const size_t n = size - off < kChunk ? size - off : kChunk;
    SerialProcRead(pad.get(), data + off, static_cast<uint32_t>(n));
    for (const DAZIZEMSG& m : Drain(pad.get())) {
      if (m.len < 1 || m.len > 61) std::abort();
      uint8_t frame[2 * 64 + 6];
      const int fl = SerialBuildFrame(frame, m.msg, m.len);
      if (fl > 2 * m.len + 6) std::abort();
      check->transport.deframer = vx::link::SerialDeframer{};
      SerialProcRead(check.get(), frame, static_cast<uint32_t>(fl));
      const auto again = Drain(check.get());
      if (again.size() != 1 || again[0].len != m.len || std::memcmp(again[0].msg, m.msg, static_cast<size_t>(m.len)))
        std::abort();
    }
  }
  return 0;
}
