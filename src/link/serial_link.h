#pragma once
#include <cstdint>

#include "link/pad_desk.h"

// The serial transport: messages travel as byte-stuffed frames
// 7E <message> <CRC high> <CRC low> 7E with 7D escapes.

inline constexpr uint8_t kSerialFlag = 0x7E;
inline constexpr uint8_t kSerialEscape = 0x7D;

// Builds the frame of `len` message bytes into `frame`, which must hold
// 2 * len + 6 bytes; returns the frame's length.
int SerialBuildFrame(uint8_t* frame, const uint8_t* msg, int len);
// CRC-16/XMODEM (polynomial 0x1021, initial 0, no reflection, no final XOR).
uint16_t SerialCalcCRC(const uint8_t* bytes, int len);
// Feeds received bytes to the pad's deframer; whole messages go to recvmsgq.
void SerialProcRead(PadDesk* pad, const uint8_t* bytes, uint32_t count);

// Opens the pad's COM port (device path, baud rate of the descriptor) and
// starts its read thread. 0, -1025 (in use), -19 (system) or -18 (memory).
int OpenSerialPadComm(PadDesk* pad);
void CloseSerialPadComm(PadDesk* pad);

// Writes bytes to the pad within `timeout_ms`: 0 when all were written (or
// the link is closing), -1 otherwise.
int WritePad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t timeout_ms);

// The read thread's body.
void SerialReadThread(PadDesk* pad);

// Adds a message's frame to the transmit buffer (sending the buffer first
// when the frame does not fit); the serial and virtual-channel transports'
// buffered send.
int SerialBufferMsg(PadDesk* pad, const DAZIZEMSG* msg);
