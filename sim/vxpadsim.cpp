// vxpadsim: a virtual signature pad on a pseudo-terminal.
//
//   vxpadsim --model 12 --firmware 2.20 --serial /tmp/pad0 [--pen FILE]
//            [--baud 2000000] [--autosign] [--screenshot PATH]
//            [--sample-rate HZ] [--pen-speed FACTOR]
//            [--dirty] [--stored STORE]... [--protect STORE]... [--idle-after MS]
//            [--refuse CMD]... [--refuse-param ID]...
//   vxpadsim --model 23 --ip PORT [--ip-held-ack] ...   (a network pad on 127.0.0.1)
//   ... [--web PORT [--web-bind ADDR]]   (a live view of the pad in a browser)
//   vxpadsim ... --rsa [--rsa-4096] [--encrypted-pen] [--encryption-key]   (pad cryptography)
//   vxpadsim --model 31 --usb-gadget hid|winusb|hid,winusb|acm [--usb-alt N] [--usb-report-bytes N]
//            [--usb-vendor ID] ...   (a USB device through the kernel's gadget framework)
//
// Prints "ready <path>" (or "ready 127.0.0.1:<port>") once the port exists
// and serves until SIGTERM or SIGINT. SIGUSR1 pulls the cable (closes the pty, removes the link;
// a network pad resets its connection and stops listening) and,
// sent again, plugs it back in; SIGUSR2 writes the screenshot.
#include <pthread.h>
#include <signal.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <mutex>
#include <string>

#include "pad.h"
#include "ip_server.h"
#include "serial_server.h"
#include "web_view.h"
#include "usb_gadget.h"

namespace {

void Usage() {
  std::fprintf(stderr,
               "usage: vxpadsim --model N (--serial PATH | --ip PORT) [--firmware MAJOR.MINOR] [--baud BPS]\n"
               "                [--pen FILE] [--autosign] [--screenshot PATH] [--sample-rate HZ]\n"
               "                [--pen-speed FACTOR] [--signing-data-outside-windows] [--dirty] [--stored STORE]...\n"
               "                [--protect STORE]... [--idle-after MS] [--ip-held-ack]\n"
               "                [--refuse CMD]... [--refuse-param ID]...\n"
               "                [--tap X,Y]...   (after the n-th capture start's pen input, tap (X, Y))\n"
               "                [--web PORT [--web-bind ADDR]]\n"
               "                [--rsa [--rsa-4096] [--encrypted-pen] [--encryption-key]]\n"
               "       vxpadsim --model N --usb-gadget hid|winusb|hid,winusb|acm [--usb-alt N]\n"
               "                [--usb-report-bytes N] [--usb-vendor ID] ...\n");
}

// base 0 also reads 0x86 (command bytes).
bool ParseUnsigned(const char* s, uint32_t& out, int base = 10) {
  char* end = nullptr;
  errno = 0;
  unsigned long v = std::strtoul(s, &end, base);
  if (errno || !end || *end || end == s || v > 0xFFFFFFFFul) return false;
  out = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

int main(int argc, char** argv) {
  vxsim::PadConfig cfg;
  std::string serialPath, screenshot;
  bool useIp = false;
  bool heldAck = false;  // network pad: acknowledgements that may be held back (byte 2 = 0)
  uint32_t ipPort = 0;
  bool useWeb = false;
  uint32_t webPort = 0;
  std::string webBind = "127.0.0.1";  // other hosts only when asked for
  bool useUsb = false;
  vxsim::UsbGadgetOptions usb;
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto value = [&]() -> const char* {
      if (i + 1 >= argc) {
        std::fprintf(stderr, "vxpadsim: %s needs a value\n", a.c_str());
        std::exit(2);
      }
      return argv[++i];
    };
    uint32_t n = 0;
    if (a == "--model") {
      if (!ParseUnsigned(value(), n)) return Usage(), 2;
      cfg.model = static_cast<int>(n);
    } else if (a == "--firmware") {
      if (!vxsim::ParseFirmware(value(), cfg.fwMajor, cfg.fwMinor)) {
        std::fprintf(stderr, "vxpadsim: firmware must look like 2.20\n");
        return 2;
      }
    } else if (a == "--serial") {
      serialPath = value();
    } else if (a == "--ip") {
      if (!ParseUnsigned(value(), ipPort) || ipPort > 65535) return Usage(), 2;
      useIp = true;
    } else if (a == "--baud") {
      unsigned speed = 0;
      if (!ParseUnsigned(value(), n) || !vxsim::BaudToSpeed(n, speed)) {
        std::fprintf(stderr, "vxpadsim: unsupported baud rate\n");
        return 2;
      }
      cfg.baud = n;
    } else if (a == "--pen") {
      cfg.penScriptPath = value();
    } else if (a == "--ip-held-ack") {
      heldAck = true;
    } else if (a == "--rsa") {
      cfg.rsa = true;
    } else if (a == "--rsa-4096") {
      cfg.rsa = cfg.rsa4096 = true;
    } else if (a == "--encrypted-pen") {
      cfg.encryptedPen = true;
    } else if (a == "--encryption-key") {
      cfg.encryptionKey = true;
    } else if (a == "--autosign") {
      cfg.autosign = true;
    } else if (a == "--tap") {
      const char* v = value();
      char* comma = nullptr;
      vxsim::PadConfig::Tap tap;
      tap.x = std::strtod(v, &comma);
      if (!comma || *comma != ',') return Usage(), 2;
      char* end = nullptr;
      tap.y = std::strtod(comma + 1, &end);
      if (!end || *end || tap.x < 0 || tap.y < 0) return Usage(), 2;
      cfg.capturetaps.push_back(tap);
    } else if (a == "--signing-data-outside-windows") {
      cfg.signingDataOutsideWindows = true;
    } else if (a == "--screenshot") {
      screenshot = value();
    } else if (a == "--sample-rate") {
      if (!ParseUnsigned(value(), n)) return Usage(), 2;
      cfg.sampleRate = n;
    } else if (a == "--pen-speed") {
      char* end = nullptr;
      const char* v = value();
      cfg.penTimeScale = std::strtod(v, &end);
      if (!end || *end || cfg.penTimeScale < 0) return Usage(), 2;
    } else if (a == "--idle-after") {
      if (!ParseUnsigned(value(), n)) return Usage(), 2;
      cfg.idleAfterMs = n;
    } else if (a == "--dirty") {
      cfg.dirty = true;
    } else if (a == "--stored" || a == "--protect") {
      if (!ParseUnsigned(value(), n)) return Usage(), 2;
      (a == "--stored" ? cfg.storedStores : cfg.protectedStores).push_back(n);
    } else if (a == "--refuse" || a == "--refuse-param") {
      if (!ParseUnsigned(value(), n, 0) || n > 0xFF) return Usage(), 2;
      (a == "--refuse" ? cfg.refuseCommands : cfg.refuseParameters).push_back(static_cast<uint8_t>(n));
    } else if (a == "--web") {
      if (!ParseUnsigned(value(), webPort) || webPort > 65535) return Usage(), 2;
      useWeb = true;
    } else if (a == "--web-bind") {
      webBind = value();
    } else if (a == "--usb-gadget") {
      const std::string kinds = std::string(",") + value() + ",";
      usb.hid = kinds.find(",hid,") != std::string::npos;
      usb.winusb = kinds.find(",winusb,") != std::string::npos;
      usb.acm = kinds == ",acm,";
      if (!usb.hid && !usb.winusb && !usb.acm) {
        std::fprintf(stderr, "vxpadsim: --usb-gadget takes hid, winusb, hid,winusb or acm\n");
        return 2;
      }
      useUsb = true;
    } else if (a == "--usb-alt") {
      if (!ParseUnsigned(value(), n) || n > 15) return Usage(), 2;
      usb.bulkAltSetting = n;
    } else if (a == "--usb-report-bytes") {
      if (!ParseUnsigned(value(), n) || n == 0 || n > 64) return Usage(), 2;
      usb.hidReportBytes = n;
    } else if (a == "--usb-vendor") {
      if (!ParseUnsigned(value(), n, 0) || n > 0xFFFF) return Usage(), 2;
      usb.vendorId = static_cast<uint16_t>(n);
    } else if (a == "--help" || a == "-h") {
      Usage();
      return 0;
    } else {
      std::fprintf(stderr, "vxpadsim: unknown option %s\n", a.c_str());
      Usage();
      return 2;
    }
  }
  if (static_cast<int>(!serialPath.empty()) + static_cast<int>(useIp) + static_cast<int>(useUsb) != 1) {
    Usage();
    return 2;
  }

  // Signals are taken synchronously by the main thread; block them before
  // any thread starts so that every thread inherits the mask.
  sigset_t sigs;
  sigemptyset(&sigs);
  for (int s : {SIGTERM, SIGINT, SIGUSR1, SIGUSR2, SIGHUP}) sigaddset(&sigs, s);
  pthread_sigmask(SIG_BLOCK, &sigs, nullptr);
  signal(SIGPIPE, SIG_IGN);

  std::unique_ptr<vxsim::Pad> pad;
  try {
    pad = std::make_unique<vxsim::Pad>(cfg);
  } catch (const std::exception& e) {
    std::fprintf(stderr, "vxpadsim: %s\n", e.what());
    return 2;
  }
  // One transport: a pty behind a link, or a TCP port.
  vxsim::SerialServer serial(*pad);
  vxsim::IpServer ip(*pad);
  std::unique_ptr<vxsim::UsbGadget> gadget;
  if (useUsb) gadget = std::make_unique<vxsim::UsbGadget>(*pad, usb);
  std::string err, where;
  if (heldAck) ip.SetAckByte2(0);
  bool ok = useUsb  ? gadget->Start(&err)
            : useIp ? ip.Start(static_cast<uint16_t>(ipPort), &err)
                    : serial.Start(serialPath, &err);
  if (!ok) {
    std::fprintf(stderr, "vxpadsim: %s\n", err.c_str());
    return 1;
  }
  where = useUsb ? gadget->node() : useIp ? "127.0.0.1:" + std::to_string(ip.port()) : serialPath;

  // The cable, pulled and plugged by SIGUSR1 and by the web view's buttons.
  std::mutex cableMu;
  auto plugged = [&] {
    std::lock_guard<std::mutex> lk(cableMu);
    return gadget ? gadget->plugged() : useIp ? ip.listening() : serial.plugged();
  };
  auto setCable = [&](bool plug, std::string* why) {
    std::lock_guard<std::mutex> lk(cableMu);
    const bool now = gadget ? gadget->plugged() : useIp ? ip.listening() : serial.plugged();
    if (plug == now) return true;
    if (!plug) {
      if (gadget) gadget->Unplug(); else if (useIp) ip.Unplug(); else serial.Unplug();
      std::printf("unplugged %s\n", where.c_str());
    } else if (gadget ? gadget->Replug(why) : useIp ? ip.Replug(why) : serial.Replug(why)) {
      if (gadget) where = gadget->node();  // the kernel may give the device a new node
      std::printf("ready %s\n", where.c_str());
    } else {
      return false;
    }
    std::fflush(stdout);
    return true;
  };
  vxsim::WebView web(*pad, vxsim::Cable{plugged, setCable});
  if (useWeb) {
    if (!web.Start(webBind, static_cast<uint16_t>(webPort), &err)) {
      std::fprintf(stderr, "vxpadsim: web view: %s\n", err.c_str());
      return 1;
    }
    // On stderr: stdout carries only the ready / unplugged lines.
    std::fprintf(stderr, "vxpadsim: web view on %s\n", web.url().c_str());
  }
  std::printf("ready %s\n", where.c_str());
  std::fflush(stdout);

  auto shoot = [&] {
    if (screenshot.empty()) return;
    std::string why;
    if (!pad->SaveScreenshot(screenshot, &why)) std::fprintf(stderr, "vxpadsim: screenshot: %s\n", why.c_str());
  };

  for (;;) {
    int sig = 0;
    if (sigwait(&sigs, &sig) != 0) continue;
    if (sig == SIGUSR1) {
      if (!setCable(!plugged(), &err)) std::fprintf(stderr, "vxpadsim: replug: %s\n", err.c_str());
      web.CableChanged();
    } else if (sig == SIGUSR2) {
      shoot();
    } else {
      break;
    }
  }
  web.Stop();
  pad->StopPen();
  if (gadget) gadget->Stop();
  serial.Stop();
  ip.Stop();
  shoot();
  return 0;
}
