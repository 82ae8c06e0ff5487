/*
 * Open steps shared by both USB transports: checking and storing the device identity, copying
 * identity text, allocating and freeing the read, write and transmit buffers as one unit, and
 * starting the read thread as the open's last step. An allocation failure or a failed thread start
 * releases all the buffers, so such a failed open keeps none of them.
 */
#include "link/usb_identity.h"

#include <algorithm>

#include "link/api_log.h"
#include "link/usb_link.h"
#include "platform/serial_port.h"

namespace vx::link {

namespace {
constexpr uint32_t kBrylaXmitBufSize = 512;
}

int AcceptUsbIdentity(PadDesk* pad, uint16_t vendor, uint16_t product, uint16_t release) {
  TransportState& t = pad->transport;
  // The ids are stored before the checks, so a rejected device's ids stay in the descriptor.
  t.usbvendorid = vendor;
  t.usbproductid = product;
  t.usbrelease = release;
  if (vendor != kPadUsbVendorId) {
    ApiLogHex("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because VendorID =", vendor);
    return -1024;
  }
  if (!IsPadUsbProductId(product)) {
    ApiLogHex("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because ProductID =", product);
    return -1024;
  }
  return 0;
}

void StoreUsbText(char16_t (&field)[128], std::u16string_view text) {
  std::fill(std::begin(field), std::end(field), u'\0');
  // Example: a 200-character text keeps its first 127 characters, and field[127] stays 0 from the
  // fill.
  std::copy_n(text.begin(), std::min<size_t>(text.size(), 127), field);
}

bool AllocateUsbBuffers(PadDesk* pad, uint32_t readsize, uint32_t writesize, bool xmit) {
  TransportState& t = pad->transport;
  LinkState& l = pad->link;
  t.readbuf = platform::HeapNewArray<uint8_t>(readsize);
  t.writebuf = platform::HeapNewArray<uint8_t>(writesize);
  if (xmit) l.xmitbuf = platform::HeapNewArray<uint8_t>(kBrylaXmitBufSize);
  // All or nothing: sizes are set only after every requested buffer exists, and xmitbufsize stays
  // 0 when no transmit buffer is wanted.
  if (!t.readbuf || !t.writebuf || (xmit && !l.xmitbuf)) {
    FreeUsbBuffers(pad);
    return false;
  }
  t.readbufsize = readsize;
  t.writebufsize = writesize;
  l.xmitbufsize = xmit ? kBrylaXmitBufSize : 0;
  l.xmitbuflen = 0;
  return true;
}

void FreeUsbBuffers(PadDesk* pad) {
  TransportState& t = pad->transport;
  t.readbuf.reset();
  t.readbufsize = 0;
  t.writebuf.reset();
  t.writebufsize = 0;
  pad->link.xmitbuf.reset();
  pad->link.xmitbufsize = 0;
  pad->link.xmitbuflen = 0;
}

int StartUsbReadThread(PadDesk* pad, void (*body)(PadDesk*), bool raise, void (*forget)(TransportState&)) {
  TransportState& t = pad->transport;
  // Reset before the thread starts so the new thread does not find closeevent still set from an
  // earlier close.
  t.closeevent.Reset();
  t.readevent.Reset();
  t.writeevent.Reset();
  pad->link.recvmsgevent.Reset();
  if (!t.readthread.Start([pad, body] { body(pad); }, "USBReadThread", raise)) {
    forget(t);
    FreeUsbBuffers(pad);
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -19 because the read thread could not be created");
    return -19;
  }
  return 0;
}

std::string AccessHint(const std::string& path) {
  const std::string group = platform::SerialPort::OwningGroup(path);
  // An empty group name is shown as "?".
  return "access is denied (add the user to group " + (group.empty() ? std::string("?") : group) +
         " of the device, see packaging/):";
}

}  // namespace vx::link
