#include "link/pad_comm.h"

#include "link/api_log.h"
#include "link/link_hooks.h"
#include "link/msg_preproc.h"
#include "link/notify.h"
#include "link/pad_model.h"
#include "link/transport.h"

using namespace vx::link;
namespace platform = vx::platform;

namespace {

void ClearCaptureSlots(PadDesk* pad) {
  std::lock_guard guard(pad->link.capturelock);
  for (CaptureSlot& s : pad->link.slots) {
    s.ClearData();
    s.hash.reset();
    s.hasherror = 0;
  }
}

// Chooses the pad's transport for as long as the link stays open.
int OpenTransport(PadDesk* pad) {
  const Transport* t = SelectTransport(pad);
  if (!t) return kLinkNotPresent;
  pad->link.transport = t;
  const int ret = t->open(pad);
  if (ret != 0) pad->link.transport = nullptr;
  return ret;
}

void CloseTransport(PadDesk* pad) {
  if (const Transport* t = pad->link.transport) {
    t->close(pad);
    pad->link.transport = nullptr;
  }
}

}  // namespace

int OpenPadComm(PadDesk* pad, int share) {
  if (!pad) return -1;
  LinkState& l = pad->link;
  if (IsOpen(pad)) return 0;
  l.recvmsgq = platform::HeapNew<MsgRing>();
  if (!l.recvmsgq) {
    ApiLogText("TolvarinAPIComm: OpenPadComm() returns -18 because recvmsgq could not be allocated");
    return -18;
  }
  l.recvmsgq->Clear();
  l.recvmsgevent.Reset();

  int ret = OpenTransport(pad);
  if (ret != 0) {
    l.recvmsgq.reset();
    return ret;
  }
  // From here on every failure undoes what was opened, so the descriptor
  // is left closed and can be opened again.
  auto fail = [&](int code) {
    l.preprocthread.Stop(&l.preprocexitevent);
    CloseTransport(pad);
    l.resultmsgq.reset();
    l.recvmsgq.reset();
    return code;
  };
  if (share == 1) {
    if (auto sharefn = Hooks().sharepadinfo.load()) {
      ret = sharefn(pad, -1);
      if (ret != 0) return fail(ret);
    }
  }
  l.resultmsgq = platform::HeapNew<MsgRing>();
  if (!l.resultmsgq) {
    ApiLogText("TolvarinAPIComm: OpenPadComm() returns -18 because resultmsgq could not be allocated");
    if (share == 1) {
      if (auto unshare = Hooks().unsharepadinfo.load()) unshare(pad);
    }
    return fail(-18);
  }
  l.resultmsgq->Clear();
  l.resultmsgevent.Reset();
  l.preprocexitevent.Reset();
  l.signsessionflag.store(0);
  {
    std::lock_guard guard(l.hotspotlock);
    l.lasttick = kPenUpTick;
  }
  if (!l.preprocthread.Start([pad] { MsgPreprocThread(pad); }, "MsgPreprocThread", true)) {
    ApiLogText("TolvarinAPIComm: OpenPadComm() returns -19 because MsgPreprocThread could not be created");
    if (share == 1) {
      if (auto unshare = Hooks().unsharepadinfo.load()) unshare(pad);
    }
    return fail(-19);
  }
  // Published under the link lock: a close in another thread sees either
  // no link at all or a whole one.
  std::lock_guard linkguard(l.linklock);
  l.linklost.store(0);
  std::atomic_ref<uint32_t>(pad->info.openflag).store(1);
  return 0;
}

void ClosePadComm(PadDesk* pad) {
  if (!pad) return;
  LinkState& l = pad->link;
  CryptoState& c = pad->crypto;
  // An exchange waiting on this link in another thread lets go of it at once.
  if (IsOpen(pad)) MarkLinkLost(pad);
  std::lock_guard linkguard(l.linklock);
  // Whoever came first has closed it; an open that failed undid its own steps.
  if (!IsOpen(pad)) return;
  ApiLog("TolvarinAPIComm: ClosePadComm() closes the link of pad", static_cast<int>(pad->info.index));
  l.preprocthread.Stop(&l.preprocexitevent);
  c.keygenthread.Stop(&c.keygenstop);
  l.resultmsgq.reset();
  ClearCaptureSlots(pad);
  InstallPointCipher(pad, nullptr);
  l.signsessionflag.store(0);
  {
    std::lock_guard guard(l.hotspotlock);
    l.lasttick = kPenUpTick;
  }
  CloseTransport(pad);
  if (auto unshare = Hooks().unsharepadinfo.load()) unshare(pad);
  l.recvmsgq.reset();
  std::atomic_ref<uint32_t>(pad->info.openflag).store(0);
}
