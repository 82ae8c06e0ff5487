#pragma once
#include <cstdint>

#include <vector>

#include "link/pad_desk.h"
#include "platform/usb_device.h"

// The USB transports: a pad's HID interface (contype -1) or its WinUSB
// interface (contype -3). Each transfer carries one message: HID reports
// with the report id 0 in front, WinUSB transfers from byte 0.

inline constexpr uint16_t kPadUsbVendorId = 0x7A31;
// Free receive entries the read thread keeps in hand before it reads again.
inline constexpr int kUsbRingReserve = 8;
// HID reads fetch at most this many reports at once (the ring less its reserve).
inline constexpr uint32_t kUsbMaxBatch = vx::link::MsgRing::kEntries - kUsbRingReserve;

namespace vx::link {

// The product ids of the pad families' USB members.
bool IsPadUsbProductId(uint16_t product);

// Free entries of recvmsgq less the reserve: negative when the reader must
// wait for the preprocessing thread.
int UsbReadRoom(PadDesk* pad);

// Turns `count` bytes of received reports, each the pad's input length
// long, into recvmsgq entries: HID reports without their id byte, a WinUSB
// transfer as it came. Waits up to a second for room when the ring is full
// and then drops the rest of the batch.
void USBProcRead(PadDesk* pad, const uint8_t* buffer, uint32_t count);

// The alternate setting a WinUSB pad is used in: the first whose pipe 0 is
// a bulk pipe, or -1 when none is.
int FirstBulkAltSetting(const std::vector<std::vector<platform::UsbPipe>>& alts);

}  // namespace vx::link

// The two USB transports (link/transport.h): kHidTransport for contype -1,
// kWinUsbTransport for contype -3. Opening checks that the device is a pad,
// reads its identity and report sizes and starts the read thread: 0, -4
// (held by another program after retrying), -1024 (not a pad), -1025 (HID
// device held by another program), -19 (system) or -18 (memory).
int OpenHIDPadComm(PadDesk* pad);
void CloseHIDPadComm(PadDesk* pad);
int OpenWinUSBPadComm(PadDesk* pad);
void CloseWinUSBPadComm(PadDesk* pad);
// Writes `count` bytes as one transfer within `timeout_ms`: 0 when it went
// out (or the link is closing), -1 otherwise.
int WriteWinUSBPad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t timeout_ms);
