#pragma once
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "link/capture_slot.h"
#include "link/dazize_msg.h"
#include "link/msg_ring.h"
#include "link/crypto_record.h"
#include "link/point_cipher.h"
#include "link/transport.h"
#include "platform/event.h"
#include "platform/named_lock.h"
#include "platform/hid_device.h"
#include "platform/private_heap.h"
#include "platform/serial_port.h"
#include "platform/shared_block.h"
#include "platform/tcp_socket.h"
#include "platform/thread.h"
#include "platform/wake_fd.h"
#include "platform/usb_device.h"

// The public pad information record: what the pad list hands out and what is
// copied byte for byte into the shared block for other processes. Its layout
// is fixed (little-endian, 244 bytes).
struct PadInfo {
  uint32_t version;          // 3
  uint32_t index;            // pad number
  uint32_t openflag;         // 1 while the link is open
  uint32_t detachflag;       // 1 after the device went away (set from other threads: use atomic_ref)
  int32_t contype;           // >= 0 COM number (1/2: virtual channel), -1 HID, -2 IP, -3 WinUSB
  char16_t ipaddress[32];    // IP pads: address text, ':', port
  uint32_t modelnumber;
  uint32_t modelextra;
  uint32_t mfg2value;
  uint32_t fwmajor;
  uint32_t fwminor;
  uint32_t mfg2major;
  uint32_t mfg2minor;
  uint32_t capabilities;
  uint32_t padid;
  char16_t serial[16];
  uint32_t displaywidth;
  uint32_t displaywidth2;
  uint32_t displayheight;
  uint32_t displayheight2;
  uint32_t info49[2];
  uint32_t info25;
  uint32_t mfg29;
  uint32_t mfg33;
  uint32_t mfg45;
  uint32_t sensorresx;
  uint32_t sensorresy;
  uint32_t pressurelevels;
  uint32_t pressurelevels2;
  uint32_t sensorformat;
  uint32_t info45;
  uint32_t mfg1[3];
  uint32_t mappedwidth;
  uint32_t mappedheight;
  uint32_t mapoffsetx;
  uint32_t mapoffsety;
};
static_assert(sizeof(char16_t) == 2);
static_assert(offsetof(PadInfo, version) == 0);
static_assert(offsetof(PadInfo, index) == 4);
static_assert(offsetof(PadInfo, openflag) == 8);
static_assert(offsetof(PadInfo, detachflag) == 12);
static_assert(offsetof(PadInfo, contype) == 16);
static_assert(offsetof(PadInfo, ipaddress) == 20);
static_assert(offsetof(PadInfo, modelnumber) == 84);
static_assert(offsetof(PadInfo, modelextra) == 88);
static_assert(offsetof(PadInfo, mfg2value) == 92);
static_assert(offsetof(PadInfo, fwmajor) == 96);
static_assert(offsetof(PadInfo, fwminor) == 100);
static_assert(offsetof(PadInfo, mfg2major) == 104);
static_assert(offsetof(PadInfo, mfg2minor) == 108);
static_assert(offsetof(PadInfo, capabilities) == 112);
static_assert(offsetof(PadInfo, padid) == 116);
static_assert(offsetof(PadInfo, serial) == 120);
static_assert(offsetof(PadInfo, displaywidth) == 152);
static_assert(offsetof(PadInfo, displaywidth2) == 156);
static_assert(offsetof(PadInfo, displayheight) == 160);
static_assert(offsetof(PadInfo, displayheight2) == 164);
static_assert(offsetof(PadInfo, info49) == 168);
static_assert(offsetof(PadInfo, info25) == 176);
static_assert(offsetof(PadInfo, mfg29) == 180);
static_assert(offsetof(PadInfo, mfg33) == 184);
static_assert(offsetof(PadInfo, mfg45) == 188);
static_assert(offsetof(PadInfo, sensorresx) == 192);
static_assert(offsetof(PadInfo, sensorresy) == 196);
static_assert(offsetof(PadInfo, pressurelevels) == 200);
static_assert(offsetof(PadInfo, pressurelevels2) == 204);
static_assert(offsetof(PadInfo, sensorformat) == 208);
static_assert(offsetof(PadInfo, info45) == 212);
static_assert(offsetof(PadInfo, mfg1) == 216);
static_assert(offsetof(PadInfo, mappedwidth) == 228);
static_assert(offsetof(PadInfo, mappedheight) == 232);
static_assert(offsetof(PadInfo, mapoffsetx) == 236);
static_assert(offsetof(PadInfo, mapoffsety) == 240);
static_assert(sizeof(PadInfo) == 244);
static_assert(std::is_standard_layout_v<PadInfo> && std::is_trivially_copyable_v<PadInfo>);

namespace vx::link {

using HeapU16String = std::basic_string<char16_t, std::char_traits<char16_t>, platform::HeapAllocator<char16_t>>;

// ---- sharing with other processes ------------------------------------------
struct SharingState {
  uint8_t uuid[16] = {};      // the descriptor's UUID
  // The pad's own published block while it is open here (the sharing code
  // in the core owns what it holds: lock, mapping and view).
  std::shared_ptr<platform::SharedBlock> block;
  uint32_t sharedsize = 276;  // size of one shared record
  int32_t sharedpadflag = 0;  // another process holds the pad
  int32_t holderpid = 0;      // with sharedpadflag: the holder's process id as it recorded it, 0 unknown
};

// ---- transport ----------------------------------------------------------------
// Receive state of the serial deframer, kept between reads.
struct SerialDeframer {
  enum State : uint32_t { kIdle = 0, kAfterFlag = 1, kInFrame = 2 };
  uint32_t state = kIdle;
  uint32_t escape = 0;
  uint32_t count = 0;
  uint8_t frame[64] = {};
};

struct TransportState {
  platform::SerialPort serial;          // COM ports (device handle while open)
  void* vchannel = nullptr;             // virtual-channel handle
  uint32_t vcpacketlimit = 0;
  int32_t vcpeerversion = -1;           // -1 = unknown
  int32_t vcexpected = -1;              // next packet counter, -1 = none yet
  platform::NamedLock vclock;           // the port's lock, owned while the channel is open
  platform::WakeFd vcstop;              // ends the channel read (the stop event)
  char16_t usbmanufacturer[128] = {};
  char16_t usbproduct[128] = {};
  char16_t usbserial[128] = {};
  char16_t portname[16] = {};           // "COM3", a virtual-channel port name, or the IP address text
  uint32_t baudrate = 0;
  SerialDeframer deframer;
  uint16_t usbvendorid = 0;
  uint16_t usbproductid = 0;
  uint32_t inputreportlength = 0;
  uint32_t outputreportlength = 0;
  uint32_t winusbtransfersize = 0;
  uint16_t ipport = 0;
  platform::TcpSocket tcp;              // IP pads: the connection while open
  platform::Event ackevent{platform::Event::Mode::kManualReset};  // IP pads: the pad took a frame
  HeapU16String devicepath;             // kept as found: Linux device paths are case-sensitive
  platform::HeapPtr<uint8_t[]> readbuf;
  uint32_t readbufsize = 0;
  platform::Thread readthread;
  platform::Event closeevent{platform::Event::Mode::kManualReset};
  platform::Event stopevent{platform::Event::Mode::kManualReset};  // virtual channel
  platform::Event readevent{platform::Event::Mode::kManualReset};
  platform::Event commevent{platform::Event::Mode::kManualReset};
  platform::Event writeevent{platform::Event::Mode::kManualReset};

  // USB pads while open: the HID interface or the WinUSB interface, the
  // WinUSB pipes, and the buffer a report is built in before it is written.
  std::unique_ptr<platform::HidDevice> hid;
  std::unique_ptr<platform::UsbDevice> winusb;
  uint8_t usbinpipe = 0;
  uint8_t usboutpipe = 0;
  uint16_t usbrelease = 0;
  platform::HeapPtr<uint8_t[]> writebuf;
  uint32_t writebufsize = 0;
};

// ---- message exchange ----------------------------------------------------------
struct Hotspot {
  enum Flags : uint32_t { kFixed = 1, kScrolling = 2, kReportEvents = 4 };
  enum State : int32_t { kNone = 0, kInside = 1, kLeft = 2, kReentered = 3, kReleased = 4 };
  int32_t left = 0, top = 0, right = 0, bottom = 0;  // right/bottom exclusive
  uint32_t flags = 0;
  int32_t touched = 0;
  int32_t inside = 0;
  int32_t state = kNone;
};
inline constexpr int kHotspots = 100;
inline constexpr uint32_t kPenUpTick = 0x80000000u;

struct LinkState {
  // Serialises opening, closing and every exchange on the link, so that a
  // link closed by one thread (the device watch, the pad event thread, the
  // application) is never used or freed under another. Taken after the
  // global lock, never before it; the link's own threads never wait for it
  // (the IP read thread, which closes a lost link itself, only tries it).
  platform::CriticalSection linklock;
  // Set once the pad is known gone (hang-up, read error, removal, a pad that
  // had to be reset) or the link is being closed: every exchange that waits
  // on the link, and every later one, ends at once with -22. Cleared by the
  // next open.
  std::atomic<int32_t> linklost{0};
  // The transport chosen when the link opened; null while closed.
  const Transport* transport = nullptr;

  // Receive ring: the transport's read thread produces, the preprocessing
  // thread consumes. Result ring: the preprocessing thread produces, the
  // command caller consumes. Both live in the private heap while open.
  platform::HeapPtr<MsgRing> recvmsgq;
  platform::Event recvmsgevent{platform::Event::Mode::kManualReset};
  platform::HeapPtr<MsgRing> resultmsgq;
  platform::Event resultmsgevent{platform::Event::Mode::kManualReset};
  platform::Event preprocexitevent{platform::Event::Mode::kManualReset};
  platform::Thread preprocthread;

  platform::CriticalSection capturelock;  // capture slots, touch-sign state, point cipher
  platform::CriticalSection hotspotlock;  // hotspots, scroll state, lasttick
  platform::CriticalSection keypadlock;   // keypadcount, keypadflag

  // Buffered sending (image transfer).
  platform::HeapPtr<uint8_t[]> xmitbuf;
  uint32_t xmitbufsize = 0;
  uint32_t xmitbuflen = 0;
  uint32_t xmitpayload = 0;  // payload size an IP pad is told before a buffered block

  Hotspot hotspots[kHotspots];
  int32_t scrollpos[2] = {0, 0};            // x, y
  int32_t scrollarea[4] = {0, 0, 0, 0};     // left, top, right, bottom
  int32_t overlayrect[4] = {0, 0, 0, 0};    // the display overlay as last set (all zero: none)
  uint32_t lasttick = kPenUpTick;

  int32_t keypadcount = -1;
  int32_t keypadflag = 0;

  // Pad-side buttons, kept by the sensor commands under hotspotlock.
  uint32_t hotspotmode = 0;  // bit 0: the pad handles hotspots itself; bit 1: pen scrolling switched on

  std::atomic<int32_t> signsessionflag{0};
  int32_t touchsignmode = 0;   // 1: the signature comes from NT_TOUCHDATEN messages
  int32_t gapflag = 0;
  uint32_t timeoffset = 0;     // ms added to stored points in touch-sign mode
  uint32_t samplerate = 0;     // samples per second
  uint16_t startoption = 0;    // start option of the running signing (capture header)
  uint16_t dochashalg = 0;     // 0 none, 1 SHA-1, 2 SHA-256, 3 SHA-512
  uint16_t dochashlen = 0;     // bytes of dochash given (0 when the signing has no document hash)
  uint8_t dochash[64] = {};    // document hash of the running signing
  uint32_t startcode = 0;      // sample-rate code given with the start
  int32_t encrypteddata = 0;   // 1: the running signing keeps its biometric data encrypted

  CaptureSlot slots[kCaptureSlots];
};

// ---- open parameters -------------------------------------------------------------
// Posts a window message (the window handle is the caller's own token).
using PostMessageFn = void (*)(void* window, uint32_t message, uintptr_t wparam, intptr_t lparam);

struct OpenParams {
  uint32_t version = 4;
  platform::Event* disconnectevent = nullptr;
  platform::Event* hotspotevent = nullptr;
  platform::Event* scrollevent = nullptr;
  platform::Event* keypadevent = nullptr;
  platform::Event* newpointsevent = nullptr;
  void* window = nullptr;
  uint32_t msgdisconnect = 0;
  uint32_t msghotspotpressed = 0;
  uint32_t msghotspotleft = 0;
  uint32_t msghotspotreentered = 0;
  uint32_t msghotspotreleased = 0;
  uint32_t msgkeypad = 0;
  uint32_t msgscrollpos = 0;
  uint32_t msgnewpoints = 0;
  uint32_t aesmode = 1;
  PostMessageFn post = nullptr;
  std::atomic<int32_t> suppressdisconnect{0};  // no disconnect notification while set
};

// ---- cryptography ------------------------------------------------------------------
struct CryptoState {
  char16_t providername[64] = u"Microsoft Enhanced RSA and AES Cryptographic Provider";
  uint32_t providertype = 24;
  uint32_t value1 = 1;
  uint32_t value2 = 2;
  uint32_t padstate = 0x80000000u;  // state word of the cryptography and device-option commands
  void* key = nullptr;              // owned by the pad cryptography code
  void* cert = nullptr;
  void* hash = nullptr;
  // The cryptography commands' record; made by them on first use. Declared
  // before the key-generation thread, which is stopped first.
  std::unique_ptr<CryptoRecord> record;
  platform::Thread keygenthread;
  platform::Event keygenstop{platform::Event::Mode::kManualReset};
  std::unique_ptr<PointCipher> pointcipher;  // guarded by link.capturelock
};

}  // namespace vx::link

// The command layer's per-pad descriptor. Allocated in the private heap
// (platform::HeapNew<PadDesk>()); the public record follows the list link.
struct PadDesk {
  PadDesk* next = nullptr;
  PadInfo info{};
  vx::link::SharingState sharing;
  vx::link::TransportState transport;
  vx::link::LinkState link;
  vx::link::OpenParams open;
  vx::link::CryptoState crypto;

  PadDesk() {
    info.version = 3;
    info.modelnumber = 1;
  }
  PadDesk(const PadDesk&) = delete;
  PadDesk& operator=(const PadDesk&) = delete;
};

namespace vx::link {

// Installs (or with null removes) the cipher for encrypted pen data.
void InstallPointCipher(PadDesk* pad, std::unique_ptr<PointCipher> cipher);

// Thread-safe access to the flags other threads change.
inline bool IsDetached(PadDesk* pad) {
  return std::atomic_ref<uint32_t>(pad->info.detachflag).load() != 0;
}
inline void SetDetached(PadDesk* pad, bool detached) {
  std::atomic_ref<uint32_t>(pad->info.detachflag).store(detached ? 1u : 0u);
}
// Sets detachflag; true when it was clear before (the pad went away just now).
inline bool MarkDetached(PadDesk* pad) {
  return std::atomic_ref<uint32_t>(pad->info.detachflag).exchange(1u) == 0;
}
inline bool IsOpen(PadDesk* pad) { return std::atomic_ref<uint32_t>(pad->info.openflag).load() != 0; }
inline bool IsLinkLost(PadDesk* pad) { return pad->link.linklost.load() != 0; }
// The display scroll position the pad reported last.
inline void SetScrollPosition(PadDesk* pad, int32_t x, int32_t y) {
  std::lock_guard guard(pad->link.hotspotlock);
  pad->link.scrollpos[0] = x;
  pad->link.scrollpos[1] = y;
}

// Model families by model number; every layer asks these (the Morva
// generations are told apart by firmware).
inline bool IsVaren(const PadInfo& p) { return p.modelnumber == 1 || p.modelnumber == 2; }
inline bool IsQuil(const PadInfo& p) { return p.modelnumber == 5 || p.modelnumber == 6; }
inline bool IsMorva(const PadInfo& p) { return p.modelnumber == 11 || p.modelnumber == 12; }
inline bool IsMorva1(const PadInfo& p) { return IsMorva(p) && p.fwmajor < 2; }
inline bool IsMorva2(const PadInfo& p) { return IsMorva(p) && p.fwmajor >= 2; }
inline bool IsTrell(const PadInfo& p) { return p.modelnumber == 15 || p.modelnumber == 16; }
inline bool IsFaxon(const PadInfo& p) { return p.modelnumber >= 21 && p.modelnumber <= 23; }
inline bool IsBryla(const PadInfo& p) { return p.modelnumber >= 31 && p.modelnumber <= 33; }
// Firmware version at least major.minor.
inline bool FwAtLeast(const PadInfo& p, uint32_t major, uint32_t minor) {
  return p.fwmajor > major || (p.fwmajor == major && p.fwminor >= minor);
}
inline bool IsBryla(const PadDesk* pad) { return IsBryla(pad->info); }
// The USB member of each family: selects the "VCom" transmit settings on COM ports.
inline bool IsUsbFamilyMember(const PadDesk* pad) {
  switch (pad->info.modelnumber) {
    case 1: case 5: case 11: case 15: case 21: case 31: return true;
    default: return false;
  }
}

}  // namespace vx::link
