#pragma once
#include <cstdint>

#include "link/pad_desk.h"

// The IP transport (network pads): framed blocks to the pad, 61-byte message
// records and 4-byte acknowledgement and error packets from it.

inline constexpr int kIpRecordSize = 61;
inline constexpr int kIpFrameHeader = 8;
// Payload limits of one frame.
inline constexpr uint32_t kIpPayloadBryla = 512;
inline constexpr uint32_t kIpPayloadOther = 1008;

// Connects to the pad's address and port (500 ms limit) and starts its read
// thread. 0, -20 (no connection), -19 (system) or -18 (memory).
int OpenIPPadComm(PadDesk* pad);
void CloseIPPadComm(PadDesk* pad);

// Frames `count` bytes (a message or a buffered block) and sends them; a
// nonzero `announce` is first told to pads that need the size announcement.
// -20 when `count` is above the model's limit, else SendIPPad's result.
int WriteIPPad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t announce);
// Sends all bytes and, where the pad's acknowledgement counts, waits for it:
// 0 or -1. A connection reset, abort or timeout also reports the pad lost.
int SendIPPad(PadDesk* pad, const uint8_t* bytes, uint32_t count);

// Builds the frame header for `count` payload bytes (`announce`: the size
// announcement) into `header`.
void IPBuildHeader(const PadDesk* pad, uint8_t* header, uint32_t count, bool announce);
// The payload limit of one frame for this pad.
uint32_t IPPayloadLimit(const PadDesk* pad);

// The read thread's body.
void IPReadThread(PadDesk* pad);
