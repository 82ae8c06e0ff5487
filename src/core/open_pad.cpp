#include "core/open_pad.h"

#include <cstring>
#include <mutex>
#include <string>

#include "core/config_record.h"
#include "core/open_params.h"
#include "core/pad_command_hooks.h"
#include "core/pad_list.h"
#include "link/api_log.h"
#include "link/pad_comm.h"
#include "link/pad_model.h"
#include "platform/utf16.h"

namespace vx::core {

namespace {

using link::FwAtLeast;
using link::IsBryla;
using link::IsFaxon;
using link::IsMorva;
using link::IsQuil;
using link::IsTrell;
using link::IsVaren;

constexpr uint32_t kLedIdle = 1;
constexpr int kSignatureWindows = 10;
constexpr int kButtonRemoveAll = 7;
constexpr int kButtonPenScroll = 8;
constexpr int kNfcRead = -1;
constexpr size_t kPadLogTextSize = 256;

int Fail(const char* text, int status) {
  link::ApiLog(text, status);
  return status;
}

// Pads whose firmware cannot run the AES exchange.
bool NeedsPlainAes(const PadDesk* pad) {
  return (IsVaren(pad) && !FwAtLeast(pad, 1, 18)) || (IsMorva(pad) && !FwAtLeast(pad, 1, 28)) ||
         (IsBryla(pad) && !FwAtLeast(pad, 1, 10)) || (IsTrell(pad) && !FwAtLeast(pad, 0, 16));
}

// Pads with an RSA engine (capability 0x10) on firmware that runs the pad
// cryptography's function 19 at open.
bool HasRsaEngine(const PadDesk* pad) {
  constexpr uint32_t kCapRsa = 0x10;
  if ((pad->info.capabilities & kCapRsa) == 0) return false;
  return (IsVaren(pad) && FwAtLeast(pad, 1, 12)) || (IsMorva(pad) && FwAtLeast(pad, 1, 21)) || IsBryla(pad) ||
         (IsTrell(pad) && FwAtLeast(pad, 0, 12)) || IsFaxon(pad) || IsQuil(pad);
}

// Pads that take command 0x85 at open and close.
bool Takes0x85(const PadDesk* pad) {
  return (IsMorva(pad) && FwAtLeast(pad, 1, 20)) || IsBryla(pad) || IsTrell(pad);
}

// Pads with the 0xA4 idle-screen switch (slideshow off at open, on at close).
bool HasIdleSwitch(const PadDesk* pad) {
  return IsMorva(pad) || IsTrell(pad) || IsFaxon(pad) || IsBryla(pad) || (IsQuil(pad) && FwAtLeast(pad, 0, 4));
}

uint32_t InitialPadState(const PadDesk* pad) {
  const bool old = (IsVaren(pad) && !FwAtLeast(pad, 2, 10)) || (IsMorva(pad) && !FwAtLeast(pad, 2, 12)) ||
                   (IsTrell(pad) && !FwAtLeast(pad, 1, 17)) || (IsFaxon(pad) && !FwAtLeast(pad, 1, 15)) ||
                   IsBryla(pad);
  return old ? 0x80000000u : 0x40000000u;
}

uint32_t ResultWait(const PadDesk* pad) { return IsBryla(pad) ? 10000 : 2000; }

// After the link is closed: the opener's queued window messages are removed
// and its handles let go of. They belong to the application that opened the
// pad and may be gone once it is closed, so a later removal of the device
// must not signal them (nor a second event 0 follow a hang-up). The device
// watch reads them under the same lock.
void ReleaseOpener(PadDesk* pad) {
  const link::OpenParams& o = pad->open;
  if (o.window) {
    if (RemovePostedFn remove = WindowRemover()) {
      for (uint32_t message : {o.msgnewpoints, o.msghotspotpressed, o.msghotspotleft, o.msghotspotreentered,
                               o.msghotspotreleased}) {
        remove(o.window, message);
      }
    }
  }
  std::lock_guard guard(GlobalLock());
  link::OpenParams& params = pad->open;
  params.disconnectevent = params.hotspotevent = params.scrollevent = params.keypadevent = nullptr;
  params.newpointsevent = nullptr;
  params.window = nullptr;
}

DAZIZEMSG IdleSwitch(uint32_t on) {
  DAZIZEMSG m = link::MakeMsg({0xA4, 0, 0, 0, 0});
  m.msg[1] = static_cast<uint8_t>(on);
  return m;
}

// Brings the pressure level to the configured sensor threshold (Morva).
void ApplySensorThreshold(PadDesk* pad, const PadCommandHooks& cmd, int32_t threshold) {
  const int index = static_cast<int>(pad->info.index);
  if (!(IsMorva(pad) && FwAtLeast(pad, 1, 1))) {
    link::ApiLogText("TolvarinAPIMain: Could not read/set pressure level because firmware does not support it");
    return;
  }
  uint32_t level = 0;
  if (cmd.readpressurelevel(index, &level) != 0) {
    link::ApiLogText("TolvarinAPIMain: Could not read current pressure level");
    return;
  }
  if (level == static_cast<uint32_t>(threshold)) {
    link::ApiLog("TolvarinAPIMain: Pressure level is already set to", static_cast<int>(level));
    return;
  }
  level = static_cast<uint32_t>(threshold);
  if (cmd.writepressurelevel(index, &level) == 0) {
    link::ApiLog("TolvarinAPIMain: Pressure level has been set to", static_cast<int>(level));
  } else {
    link::ApiLogText("TolvarinAPIMain: Could not set pressure level");
  }
}

// True when `text` is well-formed UTF-8 (the multibyte code page here).
bool IsMultibyteText(const std::string& text) { return platform::ToUtf8(platform::ToUtf16(text)) == text; }

// Copies the pad's own log texts into the command layer's log.
void CopyPadLog(PadDesk* pad, const PadCommandHooks& cmd) {
  const int index = static_cast<int>(pad->info.index);
  for (uint32_t entry = 0;; ++entry) {
    char text[kPadLogTextSize] = {};
    // The exchange's own log lines would land between the copied texts.
    link::SuspendApiLog(true);
    const int ret = cmd.readpadlogtext(index, entry, text, sizeof text);
    link::SuspendApiLog(false);
    if (ret != 0) {
      link::ApiLog("TolvarinAPIMain: couldn't read log message because APIFactorySettings() returned", ret);
      return;
    }
    const std::string line(text);
    if (line.empty()) return;
    if (!IsMultibyteText(line)) {
      link::ApiLog("TolvarinAPIMain: couldn't write log message because mbtowc() returned", -1);
      return;
    }
    link::ApiLogText("Pad:              " + line);
  }
}

// Steps 5 to 14 of opening, on a pad whose link is open. Any error is
// returned with the link still open; the caller closes it.
int BringToIdle(PadDesk* pad, const PadCommandHooks& cmd) {
  const int index = static_cast<int>(pad->info.index);
  DAZIZEMSG reply{};
  if (Takes0x85(pad)) {
    const DAZIZEMSG m = link::MakeMsg({0x85});
    (void)PadCommPutBefehl(pad, &m, &reply, ResultWait(pad));
  }

  if (HasRsaEngine(pad) && cmd.leavecontentsigning) {
    if (const int ret = cmd.leavecontentsigning(index); ret != 0) {
      return Fail("TolvarinAPIMain: APIOpenPad() returns because APIRSAEncrypt() returned", ret);
    }
  }

  const DAZIZEMSG stop = link::MakeMsg({0x83});
  if (PadCommPutBefehl(pad, &stop, &reply, ResultWait(pad)) != 0) {
    return Fail("TolvarinAPIMain: APIOpenPad() returns -20 because 0x83 got no answer:", -20);
  }
  if (reply.msg[DAZIZEMSG_TYP] != 0x93) {
    link::ApiLogHex("TolvarinAPIMain: APIOpenPad() returns -20 because msg is not 0x93 but", reply.msg[DAZIZEMSG_TYP]);
    return -20;
  }

  if (const int ret = cmd.setled(index, kLedIdle); ret != 0) {
    return Fail("TolvarinAPIMain: APIOpenPad() returns because APISetLED() returned", ret);
  }

  if (IsBryla(pad)) {
    for (int n = 0; n < kSignatureWindows; ++n) {
      if (const int ret = cmd.clearsignaturewindow(index, n); ret != 0) {
        return Fail("TolvarinAPIMain: APIOpenPad() returns because APISetSignatureWindow() returned", ret);
      }
    }
  } else {
    std::lock_guard guard(pad->link.capturelock);
    for (auto& slot : pad->link.slots) slot.active = 0;
  }

  if (HasIdleSwitch(pad)) {
    const DAZIZEMSG m = IdleSwitch(0);
    if (PadCommPutBefehl(pad, &m, &reply, ResultWait(pad)) != 0) {
      return Fail("TolvarinAPIMain: APIOpenPad() returns -20 because 0xA4 got no answer:", -20);
    }
    if (reply.msg[DAZIZEMSG_TYP] != 0x90) {
      link::ApiLogHex("TolvarinAPIMain: APIOpenPad() returns -20 because msg is not 0x90 but",
                      reply.msg[DAZIZEMSG_TYP]);
      return -20;
    }
  }

  // A fresh start for buttons, keypad and scrolling; a pad without these
  // features refuses the calls, which is fine here.
  (void)cmd.advancedbutton(index, kButtonPenScroll, 0);
  (void)cmd.advancedbutton(index, kButtonRemoveAll, 0);
  {
    std::lock_guard guard(pad->link.keypadlock);
    pad->link.keypadcount = -1;
  }
  {
    std::lock_guard guard(pad->link.hotspotlock);
    for (int32_t& v : pad->link.scrollarea) v = 0;
  }
  int32_t nfcmode = kNfcRead;
  (void)cmd.setnfcreader(index, &nfcmode);

  pad->crypto.padstate = InitialPadState(pad);

  if (const int32_t threshold = CurrentConfig().sensorthreshold; threshold >= 0) {
    ApplySensorThreshold(pad, cmd, threshold);
  }
  if (link::ApiLogIsOpen()) CopyPadLog(pad, cmd);
  return 0;
}

}  // namespace

int APIOpenPad(int index, const void* params) {
  link::ApiLog("TolvarinAPIMain: APIOpenPad() begins, index =", index);
  PadDesk* pad = nullptr;
  const PadCommandHooks* cmd = GetPadCommandHooks();
  {
    // The device watch reads the open parameters under this lock.
    std::lock_guard guard(GlobalLock());
    pad = GetPadDesk(index);
    if (const int ret = PrecheckOpenPad(&pad); ret != 0) {
      return Fail("TolvarinAPIMain: APIOpenPad() returns because PrecheckOpenPad() returned", ret);
    }
    OpenPadParamsV4 p{};
    if (const int ret = ReadOpenParams(params, &p); ret != 0) {
      if (ret == -2) {
        uint32_t version = 0;
        std::memcpy(&version, params, sizeof version);
        link::ApiLog("TolvarinAPIMain: APIOpenPad() returns -2 because spoversion =", static_cast<int>(version));
        return -2;
      }
      return Fail("TolvarinAPIMain: APIOpenPad() returns", ret);
    }
    if (p.aesmode < 1 || p.aesmode > 3) {
      link::ApiLog("TolvarinAPIMain: APIOpenPad() returns -3 because aesmode =", static_cast<int>(p.aesmode));
      return -3;
    }
    if (!cmd) return Fail("TolvarinAPIMain: APIOpenPad() returns -19 because the pad commands are not installed", -19);

    // Firmware without the key exchange; with aesmodes 2 and 3 the pad
    // cryptography fetches the pad's session key at its first AES use.
    if (NeedsPlainAes(pad)) p.aesmode = 1;
    StoreOpenParams(pad, p);
    if (p.aesmode != 1 && cmd->startkeythread) {
      if (const int ret = cmd->startkeythread(index); ret != 0) {
        return Fail("TolvarinAPIMain: APIOpenPad() returns because CreateRSAGenPUK3Thread() returned", ret);
      }
    }
  }

  pad->open.suppressdisconnect.store(0);
  SetLastEnumError(0);
  int ret = OpenPadComm(pad, 1);
  if (ret != 0) {
    if (ret == kLinkBusy) ret = -4;
    if (ret == kLinkNotPresent) ret = -8;
    return Fail("TolvarinAPIMain: APIOpenPad() returns because OpenPadComm() returned", ret);
  }
  ret = BringToIdle(pad, *cmd);
  if (ret != 0) {
    ClosePadComm(pad);
    return ret;
  }
  link::ApiLogText("TolvarinAPIMain: APIOpenPad() returns 0");
  return 0;
}

int APIClosePad(int index) {
  link::ApiLog("TolvarinAPIMain: APIClosePad() begins, index =", index);
  PadDesk* pad = GetPadDesk(index);
  if (!pad) return Fail("TolvarinAPIMain: APIClosePad() returns", -8);
  if (!link::IsOpen(pad)) {
    // The device watch may have closed the link of a removed pad already.
    ReleaseOpener(pad);
    return Fail("TolvarinAPIMain: APIClosePad() returns", -5);
  }

  // The pad goes back to its idle screen; replies do not matter any more.
  DAZIZEMSG reply{};
  if (Takes0x85(pad)) {
    const DAZIZEMSG m = link::MakeMsg({0x85});
    (void)PadCommPutBefehl(pad, &m, &reply, ResultWait(pad));
  }
  if (const PadCommandHooks* cmd = GetPadCommandHooks()) {
    (void)cmd->advancedbutton(index, kButtonPenScroll, 0);
    int32_t keypadcount = 0;
    {
      std::lock_guard guard(pad->link.keypadlock);
      keypadcount = pad->link.keypadcount;
    }
    if (keypadcount > 0) (void)cmd->advancedbutton(index, 19, 0);
    if (IsVaren(pad) || (IsQuil(pad) && !FwAtLeast(pad, 0, 4))) (void)cmd->drawidlestore(index);
  }
  if (HasIdleSwitch(pad)) {
    const DAZIZEMSG m = IdleSwitch(1);
    (void)PadCommPutBefehl(pad, &m, &reply, ResultWait(pad));
  }
  ClosePadComm(pad);
  if (const PadCommandHooks* cmd = GetPadCommandHooks(); cmd && cmd->forgetcrypto) cmd->forgetcrypto(index);
  ReleaseOpener(pad);
  link::ApiLogText("TolvarinAPIMain: APIClosePad() returns 0");
  return 0;
}

int SimpleOpenPad(int index) {
  PadDesk* pad = nullptr;
  {
    std::lock_guard guard(GlobalLock());
    pad = GetPadDesk(index);
    if (const int ret = PrecheckOpenPad(&pad); ret != 0) {
      return Fail("TolvarinAPIMain: SimpleOpenPad() returns because PrecheckOpenPad() returned", ret);
    }
    OpenPadParamsV4 p{};
    p.version = 4;
    p.aesmode = 1;
    StoreOpenParams(pad, p);
  }
  int ret = OpenPadComm(pad, 1);
  if (ret != 0) {
    ClosePadComm(pad);
    if (ret == kLinkNotPresent) ret = -8;
    if (ret == kLinkBusy) ret = -4;
    return Fail("TolvarinAPIMain: SimpleOpenPad() returns because OpenPadComm() returned", ret);
  }
  return 0;
}

int SimpleClosePad(int index) {
  PadDesk* pad = GetPadDesk(index);
  if (!pad) return -8;
  // The device watch may have closed the link of a removed pad already; the
  // opener is let go of all the same.
  const bool open = link::IsOpen(pad);
  ClosePadComm(pad);
  ReleaseOpener(pad);
  return open ? 0 : -5;
}

}  // namespace vx::core
