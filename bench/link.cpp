// Link layer costs: serial framing and deframing, and preprocessing of one
// 4-point pen message (target: under 2 us).
#include <benchmark/benchmark.h>

#include <cstring>
#include <vector>

#include "link/msg_preproc.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "link/serial_link.h"
#include "platform/private_heap.h"

namespace {

using vx::platform::HeapNew;

// Fills the first len bytes with i * 37 + 0x70 modulo 256 (0x70, 0x95, 0xBA, ...); the rest stays
// zero.
DAZIZEMSG SampleMessage(int len) {
  DAZIZEMSG m{};
  m.len = len;
  for (int i = 0; i < len; ++i) m.msg[i] = static_cast<uint8_t>(i * 37 + 0x70);  // some need stuffing
  return m;
}

void BM_SerialBuildFrame(benchmark::State& state) {
  const DAZIZEMSG m = SampleMessage(static_cast<int>(state.range(0)));
  // 134 bytes (2 * 64 + 6), reused by every iteration; the largest argument is 61.
  uint8_t frame[2 * 64 + 6];
  for (auto _ : state) {
    benchmark::DoNotOptimize(SerialBuildFrame(frame, m.msg, m.len));
    benchmark::ClobberMemory();
  }
  // Counts payload bytes, not the longer frame.
  state.SetBytesProcessed(state.iterations() * m.len);
}
// 52 is the length of the four-point pen message that SigningPad builds (4 + 48).
BENCHMARK(BM_SerialBuildFrame)->Arg(1)->Arg(16)->Arg(52)->Arg(61);

void BM_SerialProcRead(benchmark::State& state) {
  // The heap is declared before anything HeapNew makes, so it is destroyed after them.
  vx::platform::ScopedPrivateHeap heap;
  auto pad = HeapNew<PadDesk>();
  pad->link.recvmsgq = HeapNew<vx::link::MsgRing>();
  // 100 pen-sized frames back to back.
  std::vector<uint8_t> stream;
  const DAZIZEMSG m = SampleMessage(52);
  uint8_t frame[2 * 64 + 6];
  for (int i = 0; i < 100; ++i) {
    const int n = SerialBuildFrame(frame, m.msg, m.len);
    stream.insert(stream.end(), frame, frame + n);
  }
  for (auto _ : state) {
    SerialProcRead(pad.get(), stream.data(), static_cast<uint32_t>(stream.size()));
    // Taking every decoded message leaves the queue empty, so each pass starts from the same
    // state; 100 items per pass are reported below.
    while (pad->link.recvmsgq->Take()) {
    }
  }
  state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(stream.size()));
  state.SetItemsProcessed(state.iterations() * 100);
}
BENCHMARK(BM_SerialProcRead);

// A pad in a signing with slot 0 covering the display and one hotspot.
struct SigningPad {
  // Declared before pad, so pad is released while the heap still exists.
  vx::platform::ScopedPrivateHeap heap;
  vx::platform::HeapPtr<PadDesk> pad = HeapNew<PadDesk>();
  DAZIZEMSG pen{};
  explicit SigningPad(bool signing) {
    pad->link.recvmsgq = HeapNew<vx::link::MsgRing>();
    pad->link.resultmsgq = HeapNew<vx::link::MsgRing>();
    PadInfo& i = pad->info;
    i.modelnumber = 12;
    i.fwmajor = 2;
    i.displaywidth = i.displaywidth2 = i.mappedwidth = 640;
    i.displayheight = i.displayheight2 = i.mappedheight = 480;
    i.sensorresx = 3200;
    i.sensorresy = 2400;
    i.pressurelevels = 1024;
    i.sensorformat = 2;
    pad->link.samplerate = 500;
    auto& slot = pad->link.slots[0];
    slot.active = 1;
    slot.window[2] = 640;
    slot.window[3] = 480;
    auto& h = pad->link.hotspots[0];
    h.left = h.top = 10;
    h.right = h.bottom = 60;
    h.flags = vx::link::Hotspot::kFixed | vx::link::Hotspot::kReportEvents;
    // 0x92 is processed first when signing. The loop below drains whatever result messages follow,
    // so the measured loop starts with an empty result queue.
    if (signing) MsgPreprocProcessMessage(pad.get(), vx::link::MakeMsg({0x92}));
    while (PadCommGetResultMsg(pad.get())) {
    }
    // The low bits, 4, match the four samples Fill writes after a 4-byte header, which gives the
    // 52-byte length.
    pen.msg[0] = static_cast<uint8_t>((signing ? 0x40 : 0x50) | 4);
    pen.len = 4 + 48;
  }
  // Four consecutive samples continuing the stroke.
  void Fill(uint32_t t) {
    for (int k = 0; k < 4; ++k) {
      // Each 12-byte sample is a 32-bit counter followed by four 16-bit values, in host byte
      // order. With t = 8, sample 1 has counter 9 and first value 1009; the first value cycles
      // through 1000 to 1511.
      uint8_t* p = pen.msg + 4 + 12 * k;
      const uint32_t tk = t + static_cast<uint32_t>(k);
      const uint16_t v[4] = {static_cast<uint16_t>(1000 + (tk & 511)), 1200, 1500, 1800};
      std::memcpy(p, &tk, 4);
      std::memcpy(p + 4, v, 8);
    }
  }
};

void BM_PreprocessPenMessage(benchmark::State& state) {
  const bool signing = state.range(0) != 0;
  SigningPad sp(signing);
  uint32_t t = 0;
  for (auto _ : state) {
    sp.Fill(t);
    // Counters continue across calls, four per message.
    t += 4;
    benchmark::DoNotOptimize(MsgPreprocProcessMessage(sp.pad.get(), sp.pen));
    // Once the slot holds 60000 points it is cleared outside the timed part, so stored data does
    // not keep growing over the run.
    if (signing && sp.pad->link.slots[0].pointcount >= 60000) {
      state.PauseTiming();
      sp.pad->link.slots[0].ClearData();
      state.ResumeTiming();
    }
  }
  state.SetItemsProcessed(state.iterations());
  state.SetLabel(signing ? "signing: raw record, hash-free store" : "touch data: hotspots only");
}
BENCHMARK(BM_PreprocessPenMessage)->Arg(0)->Arg(1);

}  // namespace
