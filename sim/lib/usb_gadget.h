// Serves one virtual pad as a real USB device: a gadget of the kernel's USB
// gadget framework, built through configfs and bound to the first USB device
// controller (in the test machine the emulated dummy_hcd, whose host side is
// the same kernel). The host then finds the pad as it would a plugged-in one:
// hidraw for the HID interface, usbfs (libusb) for the vendor-class WinUSB
// interface, sysfs and uevents for both.
//
//   vxsim::UsbGadgetOptions o; o.hid = true;
//   vxsim::UsbGadget gadget(pad, o);
//   gadget.Start(&err);   // configfs gadget bound: the host sees the device
//   gadget.Unplug();      // unbinds it: a USB disconnect
//   gadget.Replug(&err);  // binds it again
//
// Interfaces, in this order when both are asked for (a Bryla offers both):
// - WinUSB: vendor class 0xFF through FunctionFS, one bulk IN and one bulk
//   OUT endpoint (64-byte packets at full speed, 512 at high speed) in
//   alternate setting `bulkAltSetting`; the settings before it carry no
//   bulk pipe (setting 0 an interrupt IN endpoint, the others none). Each
//   transfer carries one message from byte 0.
// - HID: a vendor-defined report of `hidReportBytes` data bytes each way,
//   no report ids (/dev/hidgN on this side). Each report carries one
//   message, padded with zeros.
// The pad's answers go out on the interface the host used last.
// - ACM (alone): a CDC ACM serial port; the pad's serial frames on
//   /dev/ttyGSn, which the host sees as /dev/ttyACMn.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <deque>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "pad.h"
#include "serial_server.h"

namespace vxsim {

struct UsbGadgetOptions {
  bool hid = false;
  bool winusb = false;
  bool acm = false;                // alone: a serial port (CDC ACM) with the pad's serial frames
  uint16_t vendorId = 0x7A31;
  uint16_t productId = 0;          // 0: the model number of the family's USB member
  std::string manufacturer = "Tolvarin";
  std::string product;             // empty: "<family> signature pad"
  std::string serial;              // empty: the pad's serial number
  uint32_t hidReportBytes = 63;    // data bytes of one report (the host adds the report id byte)
  uint32_t bulkAltSetting = 0;     // alternate setting that carries the bulk pipes
  std::string configfs = "/sys/kernel/config/usb_gadget";
};

class UsbGadget {
 public:
  UsbGadget(Pad& pad, UsbGadgetOptions options);  // `pad` must outlive the gadget
  ~UsbGadget();
  UsbGadget(const UsbGadget&) = delete;
  UsbGadget& operator=(const UsbGadget&) = delete;

  // Builds the gadget and binds it. False (with a reason) when there is no
  // configfs, no device controller or a function the kernel lacks.
  bool Start(std::string* error = nullptr);
  // Unbinds (a USB disconnect seen by the host) and binds again.
  void Unplug();
  bool Replug(std::string* error = nullptr);
  bool plugged() const { return bound_; }
  // Removes the gadget from configfs. Idempotent.
  void Stop();

  // "/dev/hidgN" for a HID gadget, "/dev/ttyGSn" for ACM, else the
  // FunctionFS mount.
  std::string node() const;

 private:
  enum class Via { kNone, kHid, kBulk };
  bool Bind(std::string* error);
  bool OpenHid(std::string* error);
  bool SetUpFunctionFs(std::string* error);
  bool StartIo(std::string* error);
  void StopIo();
  void HidLoop();
  void BulkLoop();
  void BulkWriter();
  void Ep0Loop();
  void Send(const Bytes& msg);

  Pad& pad_;
  UsbGadgetOptions opt_;
  std::string dir_;        // configfs gadget directory
  std::string udc_;        // the controller bound to
  std::string ffsMount_;
  std::string hidNode_;
  std::string acmNode_;
  std::unique_ptr<SerialServer> acm_;
  std::vector<std::string> made_;  // configfs entries to remove, in creation order
  std::vector<std::string> links_;
  int hid_ = -1;
  int ep0_ = -1, bulkIn_ = -1, bulkOut_ = -1, intrIn_ = -1;
  int wake_ = -1;     // stops the I/O threads
  int ep0Wake_ = -1;  // stops the control thread
  std::atomic<bool> bound_{false};
  std::atomic<bool> stopping_{false};
  std::atomic<Via> lastVia_{Via::kNone};
  std::mutex writeMu_;
  std::thread hidThread_, bulkThread_, bulkWriter_, ep0Thread_;
  std::atomic<bool> bulkReading_{false}, bulkWriting_{false};
  std::mutex bulkMu_;
  std::condition_variable bulkCv_;
  std::deque<Bytes> bulkQueue_;
};

}  // namespace vxsim
