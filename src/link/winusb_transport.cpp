/*
 * Drives a pad through a USB bulk interface of the platform's UsbDevice. OpenWinUSBPadComm opens
 * the device path, retrying briefly while it is busy, and checks the identity from the device
 * descriptor. It reads the three identity strings, selects the first alternate setting that begins
 * with a bulk pipe, sizes the reports from its pipes and starts WinUSBReadThread. The thread gives
 * USBProcRead one transfer at a time and pauses while the receive ring is nearly full. Messages go
 * out one per zero-padded report, or are collected in 63-byte slots that WinUSBFlush sends in a
 * single transfer.
 */
#include <algorithm>
#include <cstring>

#include "link/api_log.h"
#include "link/link_hooks.h"
#include "link/notify.h"
#include "link/transport.h"
#include "link/pad_comm.h"
#include "link/pad_desk.h"
#include "link/usb_identity.h"
#include "link/usb_link.h"
#include "platform/thread.h"
#include "platform/usb_device.h"
#include "platform/utf16.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

constexpr int kBusyRetries = 5;
constexpr uint32_t kBusyRetryMs = 50;
constexpr unsigned kReadSliceMs = 100;
constexpr uint32_t kPauseMs = 100;
constexpr uint16_t kLanguage = 0x0409;
constexpr int kStringBufferSize = 260;

void WinUSBReadThread(PadDesk* pad) {
  TransportState& t = pad->transport;
  // Each read fetches a single transfer: the thread must not fall behind.
  platform::RaiseToHighestPriority();
  platform::UsbDevice& dev = *t.winusb;
  for (;;) {
    if (t.closeevent.IsSet()) return;
    // Below the reserve, the consumer is woken and reading pauses for up to 100 ms, ending early
    // on close.
    if (UsbReadRoom(pad) < 0) {
      pad->link.recvmsgevent.Set();
      if (t.closeevent.Wait(kPauseMs)) return;
      continue;
    }
    // The 100 ms timeout makes the loop check closeevent at least that often, even while the pad
    // is silent.
    const int n = dev.Read(t.usbinpipe, t.readbuf.get(), static_cast<int>(t.inputreportlength), kReadSliceMs);
    if (n > 0) {
      USBProcRead(pad, t.readbuf.get(), static_cast<uint32_t>(n));
      continue;
    }
    // 0 bytes means the slice timed out, which is not an error.
    if (n == 0) continue;
    // A failed read during a close is expected and is not reported as a disconnect.
    if (t.closeevent.IsSet()) return;
    ApiLogText("TolvarinAPIComm: USBReadThread() returns 0 because reading failed with the device gone");
    ReportDisconnect(pad);
    return;
  }
}

// A string descriptor's text: (bLength - 2) / 2 characters, at most 127.
bool ReadUsbText(platform::UsbDevice& dev, uint8_t index, char16_t (&field)[128]) {
  uint8_t buf[kStringBufferSize] = {};
  // Descriptor type 3 (string), read up to 255 bytes; a negative result fails the whole open.
  const int n = dev.GetDescriptor(3, index, kLanguage, buf, 255);
  if (n < 0) return false;
  // bLength is clamped to the bytes actually received. Example: bLength 12 gives 5 UTF-16
  // characters, taken little-endian from byte 2; a bLength below 3 stores empty text.
  const int bLength = std::min(static_cast<int>(buf[0]), n);
  const size_t chars = bLength < 3 ? 0 : std::min<size_t>((bLength - 2) / 2, 127);
  std::u16string text;
  for (size_t i = 0; i < chars; ++i) text.push_back(static_cast<char16_t>(buf[2 + 2 * i] | (buf[3 + 2 * i] << 8)));
  StoreUsbText(field, text);
  return true;
}

}  // namespace

namespace vx::link {

int FirstBulkAltSetting(const std::vector<std::vector<platform::UsbPipe>>& alts) {
  // Only indices up to 255 are tried, so the caller's cast to uint8_t is exact; -1 when no
  // setting's first pipe is bulk.
  for (size_t s = 0; s < alts.size() && s <= 255; ++s) {
    if (!alts[s].empty() && alts[s][0].type == platform::UsbPipe::Type::kBulk) return static_cast<int>(s);
  }
  return -1;
}

}  // namespace vx::link

int OpenWinUSBPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  platform::UsbBackend* usb = nullptr;
  if (auto backend = Hooks().usbbackend.load()) usb = backend();
  if (!usb) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because winusb.dll is not loaded");
    return -1024;
  }
  const std::string path = platform::ToUtf8(std::u16string_view(t.devicepath.data(), t.devicepath.size()));
  using R = platform::UsbDevice::OpenResult;
  std::unique_ptr<platform::UsbDevice> dev;
  // A busy device is retried up to 5 times, 50 ms apart, so there are at most 6 attempts.
  for (int retry = 0;; ++retry) {
    R result = R::kFailed;
    int error = 0;
    dev = platform::UsbDevice::Open(*usb, path, &result, &error);
    if (dev) break;
    if (result == R::kBusy) {
      // Another program has the interface; it may let go shortly.
      if (retry < kBusyRetries) {
        platform::SleepMs(kBusyRetryMs);
        continue;
      }
      ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -4 because the device is in use, error", error);
      return -4;
    }
    if (result == R::kDenied) {
      ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -19 because " + AccessHint(path),
             std::u16string_view(t.devicepath.data(), t.devicepath.size()));
      return -19;
    }
    if (result == R::kNotFound) {
      ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because WinUsb_Initialize() failed with", error);
      return -1024;
    }
    ApiLog("TolvarinAPIComm: OpenUSBPadComm() returns -19 because open() failed with", error);
    return -19;
  }

  uint8_t d[18] = {};
  // The 18-byte USB device descriptor holds little-endian idVendor, idProduct and bcdDevice at
  // offsets 8, 10 and 12. It holds the string indexes of the manufacturer, product and serial
  // number at 14, 15 and 16.
  if (dev->GetDescriptor(1, 0, kLanguage, d, sizeof d) != static_cast<int>(sizeof d)) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because WinUsb_GetDescriptor() failed");
    return -1024;
  }
  auto le16 = [&](int at) { return static_cast<uint16_t>(d[at] | (d[at + 1] << 8)); };
  // Until the device is moved into t.winusb near the end, every early return drops the local
  // handle and leaves t.winusb as it was.
  if (const int ret = AcceptUsbIdentity(pad, le16(8), le16(10), le16(12)); ret != 0) return ret;
  if (!ReadUsbText(*dev, d[14], t.usbmanufacturer)) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because of an invalid manufacturer");
    return -1024;
  }
  if (!ReadUsbText(*dev, d[15], t.usbproduct)) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because of an invalid product");
    return -1024;
  }
  if (!ReadUsbText(*dev, d[16], t.usbserial)) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -1024 because of an invalid serial number");
    return -1024;
  }

  const auto& alts = dev->AltSettings();
  const int setting = FirstBulkAltSetting(alts);
  if (setting < 0 || !dev->SetAltSetting(static_cast<uint8_t>(setting))) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -19 because no alternate setting has a bulk pipe");
    return -19;
  }
  t.usbinpipe = t.usboutpipe = 0;
  t.inputreportlength = t.outputreportlength = t.winusbtransfersize = 0;
  // When several pipes run in the same direction, the last one wins.
  for (const platform::UsbPipe& p : alts[static_cast<size_t>(setting)]) {
    if (p.in()) {
      t.usbinpipe = p.address;
      t.inputreportlength = std::min<uint32_t>(p.maxPacketSize, 64);
    } else {
      t.usboutpipe = p.address;
      // Example: a 512-byte OUT pipe gives a 63-byte output report and a transfer size of 512, and
      // a 64-byte IN pipe gives an input report of 64.
      t.outputreportlength = std::min<uint32_t>(p.maxPacketSize, 63);
      t.winusbtransfersize = p.maxPacketSize;
    }
  }
  if (t.inputreportlength == 0 || t.outputreportlength == 0) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -19 because a bulk pipe is missing");
    return -19;
  }
  if (!AllocateUsbBuffers(pad, t.inputreportlength, t.winusbtransfersize, IsBryla(pad->info))) {
    ApiLogText("TolvarinAPIComm: OpenUSBPadComm() returns -18 because of memory");
    return -18;
  }
  t.winusb = std::move(dev);
  // The callback given with the read thread drops the device handle.
  return StartUsbReadThread(pad, kWinUsbTransport.readthread, false, [](TransportState& s) { s.winusb.reset(); });
}

void CloseWinUSBPadComm(PadDesk* pad) {
  TransportState& t = pad->transport;
  // The thread reads into readbuf, so it is stopped before the buffers are freed.
  if (t.readthread.Running()) t.readthread.Stop(&t.closeevent);
  t.closeevent.Set();
  FreeUsbBuffers(pad);
  if (t.winusb) {
    for (uint8_t pipe : {t.usbinpipe, t.usboutpipe}) {
      // Each pipe that was found is reset before the handle is dropped.
      if (pipe != 0) t.winusb->ResetPipe(pipe);
    }
  }
  t.winusb.reset();
}

int WriteWinUSBPad(PadDesk* pad, const uint8_t* bytes, uint32_t count, uint32_t timeout_ms) {
  TransportState& t = pad->transport;
  if (!t.winusb) return -1;
  const int n = t.winusb->Write(t.usboutpipe, bytes, static_cast<int>(count), timeout_ms);
  if (n == static_cast<int>(count)) return 0;
  // A short or failed write during a close counts as success.
  if (t.closeevent.IsSet()) return 0;
  ApiLog("TolvarinAPIComm: WritePad() returns -1 because WinUsb_WritePipe() wrote", n);
  return -1;
}

namespace {

constexpr uint32_t kWriteTimeoutMs = 2000;
// Buffered messages take 63-byte slots (the message at the start of its
// slot), as many as one transfer of the OUT pipe holds.
constexpr uint32_t kSlot = 63;

// min(len, output length) message bytes at the start of an output-length
// transfer.
int WinUSBWriteMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  TransportState& t = pad->transport;
  // The write buffer must hold a whole output report.
  if (!t.writebuf || t.outputreportlength > t.writebufsize) return -1;
  uint8_t* report = t.writebuf.get();
  std::memset(report, 0, t.outputreportlength);
  // Example: a 10-byte message with an output length of 63 becomes 10 bytes followed by 53 zeros;
  // longer messages are cut.
  std::memcpy(report, msg->msg, std::min(static_cast<uint32_t>(msg->len), t.outputreportlength));
  return WriteWinUSBPad(pad, report, t.outputreportlength, kWriteTimeoutMs);
}

int WinUSBBufferMsg(PadDesk* pad, const DAZIZEMSG* msg) {
  LinkState& l = pad->link;
  // A batch must fit both one OUT transfer and the transmit buffer.
  const uint32_t limit = std::min(pad->transport.winusbtransfersize, l.xmitbufsize);
  // When not even one slot fits, each message is sent on its own.
  if (kSlot > limit) return PadCommPutMsg(pad, msg);
  int ret = 0;
  // Flushes first when the next slot would overflow. With a limit of 512, eight slots take 504
  // bytes and the ninth flushes them; the return value is that flush's result.
  if (l.xmitbuflen + kSlot > limit) ret = PadCommFlushMsgBuffer(pad);
  uint8_t* slot = l.xmitbuf.get() + l.xmitbuflen;
  std::memset(slot, 0, kSlot);
  std::memcpy(slot, msg->msg, std::min(static_cast<uint32_t>(msg->len), kSlot));
  l.xmitbuflen += kSlot;
  return ret;
}

// The buffer goes out through the write buffer in one transfer.
int WinUSBFlush(PadDesk* pad) {
  TransportState& t = pad->transport;
  LinkState& l = pad->link;
  int ret = -1;
  // -1 when the write buffer is missing or smaller than the batch.
  if (t.writebuf && l.xmitbuflen <= t.writebufsize) {
    std::memcpy(t.writebuf.get(), l.xmitbuf.get(), l.xmitbuflen);
    ret = WriteWinUSBPad(pad, t.writebuf.get(), l.xmitbuflen, kWriteTimeoutMs);
  }
  // Emptied either way, so a failed batch is dropped.
  l.xmitbuflen = 0;
  return ret;
}

}  // namespace

namespace vx::link {

const Transport kWinUsbTransport = {
    "WinUSB", OpenWinUSBPadComm, CloseWinUSBPadComm, WinUSBWriteMsg, WinUSBBufferMsg, WinUSBFlush, WinUSBReadThread,
};

}  // namespace vx::link
