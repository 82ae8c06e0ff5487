#pragma once
#include <cstdint>

#include "link/dazize_msg.h"
#include "link/pad_desk.h"

// The per-pad preprocessing thread: takes what the transport delivered and
// separates pen data, scroll and keypad reports from command results.

// One decoded pen point (20 bytes).
struct PointRecord {
  uint32_t time;      // the pad's sample counter
  uint16_t x;         // sensor units
  uint16_t y;
  uint16_t pressure;
  uint8_t extra[2];
  int32_t displayx;   // display pixels, -1 when the sensor resolution is unknown
  int32_t displayy;
};
static_assert(sizeof(PointRecord) == 20);

// The thread body; ends on preprocexitevent or when capture memory runs out.
void MsgPreprocThread(PadDesk* pad);

// Handles one received message as the thread does. False when capture
// storage could not be allocated (the thread then ends).
bool MsgPreprocProcessMessage(PadDesk* pad, const DAZIZEMSG& msg);

// Converts pen message `msg` to at most 4 point records; the count, or -1
// when the message is rejected.
int MsgPreprocExtractData(PadDesk* pad, const DAZIZEMSG& msg, PointRecord out[4]);

// Hotspot state machine for one pen sample (tick 0x80000000 = pen up).
void MsgPreprocDoButton(PadDesk* pad, uint32_t tick, int32_t x, int32_t y);

// Raw capture header written at the start of a slot's raw data (152 bytes).
inline constexpr int kRawCaptureHeaderSize = 152;
void MsgPreprocBuildCaptureHeader(PadDesk* pad, int slot, uint64_t start_time, uint8_t out[kRawCaptureHeaderSize]);
