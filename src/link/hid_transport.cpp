#include <algorithm>
#include <cstring>

#include "link/api_log.h"
#include "link/notify.h"
#include "link/transport.h"
#include "link/usb_identity.h"
#include "link/usb_link.h"
#include "platform/hid_device.h"
#include "platform/utf16.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

// The read thread looks at the close event at least this often.
constexpr int kReadSliceMs = 100;
constexpr uint32_t kPauseMs = 100;

void HIDReadThread(PadDesk* pad) {
  TransportState& t = pad->transport;
  platform::HidDevice& dev = *t.hid;
  const uint32_t report = t.inputreportlength;
  uint8_t* buffer = t.readbuf.get();
  for (;;) {
    if (t.closeevent.IsSet()) return;
    const int room = UsbReadRoom(pad);
    if (room < 0) {
      // Keep the reserve: let the preprocessing thread catch up first.
      pad->link.recvmsgevent.Set();
      if (t.closeevent.Wait(kPauseMs)) return;
      continue;
    }
    // A batch: the first report waits, the rest are what is queued already.
    const uint32_t most = std::min<uint32_t>(std::max(room, 1), kUsbMaxBatch);
    uint32_t got = 0;
    bool failed = false;
    while (got < most) {
      uint8_t* slot = buffer + got * report;
      std::memset(slot, 0, report);
      const int n = dev.Read(slot + 1, report - 1, got == 0 ? kReadSliceMs : 0);
      if (n < 0) {
        failed = true;
        break;
      }
      if (n == 0) break;
      ++got;
    }
    if (got > 0) USBProcRead(pad, buffer, got * report);
    if (!failed) continue;
    if (t.closeevent.IsSet()) return;
    ApiLogText("TolvarinAPIComm: USBReadThread() returns 0 because reading failed with the device gone");
    ReportDisconnect(pad);
    return;
  }
}

}  // namespace

int OpenHIDPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  const std::string path = platform::ToUtf8(std::u16string_view(t.devicepath.data(), t.devicepath.size()));
  using R = platform::HidDevice::OpenResult;
  R result = R::kFailed;
  int error = 0;
  std::unique_ptr<platform::HidDevice> dev = platform::HidDevice::Open(path, &result, &error);
  if (!dev) {
    if (result == R::kBusy) {
      ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -1025 because the device is in use, errno", error);
      return -1025;
    }
    if (result == R::kDenied) {
      ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -19 because " + AccessHint(path),
             std::u16string_view(t.devicepath.data(), t.devicepath.size()));
      return -19;
    }
    ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -19 because open() failed with", error);
    return -19;
  }
  const auto attributes = dev->GetAttributes();
  if (!attributes) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -19 because HidD_GetAttributes() failed");
    return -19;
  }
  // The vendor comes first: nothing else is asked of a device that is not ours.
  if (const int ret = AcceptUsbIdentity(pad, attributes->vendor, attributes->product, attributes->release); ret != 0) {
    return ret;
  }
  const auto manufacturer = dev->Manufacturer();
  if (!manufacturer) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because of an invalid manufacturer");
    return -1024;
  }
  const auto product = dev->Product();
  if (!product) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because of an invalid product");
    return -1024;
  }
  const auto serial = dev->SerialNumber();
  if (!serial) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because of an invalid serial number");
    return -1024;
  }
  StoreUsbText(t.usbmanufacturer, *manufacturer);
  StoreUsbText(t.usbproduct, *product);
  StoreUsbText(t.usbserial, *serial);

  // hidraw keeps its own fixed queue of input reports per reader; there is
  // no input-buffer count to set. The read thread's batches stand in.
  const auto lengths = dev->ReportLengths();
  if (!lengths || lengths->input < 2 || lengths->output < 2) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -19 because HidP_GetCaps() failed");
    return -19;
  }
  t.inputreportlength = lengths->input;
  t.outputreportlength = lengths->output;
  if (!AllocateUsbBuffers(pad, t.inputreportlength * MsgRing::kEntries, t.outputreportlength, false)) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -18 because of memory");
    return -18;
  }
  t.hid = std::move(dev);
  return StartUsbReadThread(pad, kHidTransport.readthread, true, [](TransportState& s) { s.hid.reset(); });
}

void CloseHIDPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  if (t.readthread.Running()) t.readthread.Stop(&t.closeevent);
  t.closeevent.Set();
  FreeUsbBuffers(pad);
  t.hid.reset();
}

namespace {

// One message as a full output report: the report id 0, the message, zeros.
int HIDWriteMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  TransportState& t = pad->transport;
  if (!t.hid || !t.writebuf) return -1;
  uint8_t* report = t.writebuf.get();
  std::memset(report, 0, t.outputreportlength);
  std::memcpy(report + 1, msg->msg, std::min<uint32_t>(static_cast<uint32_t>(msg->len), t.outputreportlength - 1));
  if (t.hid->Write(report, t.outputreportlength)) return 0;
  if (t.closeevent.IsSet()) return 0;
  ApiLogText("TolvarinAPIComm: WritePad() returns -1 because the HID write failed");
  return -1;
}

// HID pads have no transmit buffer: every message is a report of its own.
int HIDFlush(PadDesk* pad) {
  pad->link.xmitbuflen = 0;
  return 0;
}

}  // namespace

namespace vx::link {

const Transport kHidTransport = {
    "HID", OpenHIDPadComm, CloseHIDPadComm, HIDWriteMsg, HIDWriteMsg, HIDFlush, HIDReadThread,
};

}  // namespace vx::link
