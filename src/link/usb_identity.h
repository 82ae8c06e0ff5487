#pragma once
#include <cstdint>
#include <string_view>

#include "link/pad_desk.h"

// Steps both USB transports share when they open a device.
namespace vx::link {

// Stores vendor, product and release number and checks that the device is
// one of ours: 0, or -1024 logged under `who` ("OpenUSBPadComm").
int AcceptUsbIdentity(PadDesk* pad, uint16_t vendor, uint16_t product, uint16_t release);

// Copies an identity text (at most 127 characters) into `field`.
void StoreUsbText(char16_t (&field)[128], std::u16string_view text);

// Allocates the read buffer of `readsize` bytes and the write buffer of
// `writesize` bytes, and a 512-byte transmit buffer when `xmit`: false
// (nothing kept) when memory runs out.
bool AllocateUsbBuffers(PadDesk* pad, uint32_t readsize, uint32_t writesize, bool xmit);
void FreeUsbBuffers(PadDesk* pad);

// The last step of an open, once the device handle is kept in the pad:
// events reset and the read thread started (running `body`, at the
// highest priority the process may set when `raise`). When the thread
// cannot start, `forget` lets go of the device and the buffers are freed:
// 0 or -19.
int StartUsbReadThread(PadDesk* pad, void (*body)(PadDesk*), bool raise, void (*forget)(TransportState&));

// The hint logged when the user may not open a device node.
std::string AccessHint(const std::string& path);

}  // namespace vx::link
