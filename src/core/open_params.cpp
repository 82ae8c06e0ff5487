/*
 * Converts a caller's open-parameter record of version 1 to 4 into the version-4 layout and copies
 * it into a descriptor's open block. It also holds the process-wide window post and remove
 * functions. ReadOpenParams reads the leading version word, then loads exactly that version's
 * record, so fields older records lack keep defaults. StoreOpenParams stamps the poster in force
 * at that moment into the descriptor, so SetWindowMessaging must run before a pad's parameters are
 * stored.
 */
#include "core/open_params.h"

#include <atomic>
#include <cstring>

namespace vx::core {

namespace {

std::atomic<link::PostMessageFn> gpost{nullptr};
std::atomic<RemovePostedFn> gremove{nullptr};

// The caller's record may be shorter than ours: copy only its own size.
template <typename Record>
Record Load(const void* params) {
  Record r;
  std::memcpy(&r, params, sizeof r);
  return r;
}

// The fields every record version has, under the same names.
template <typename Record>
void TakeCommonFields(const Record& v, OpenPadParamsV4& p) {
  p.disconnectevent = v.disconnectevent;
  p.hotspotevent = v.hotspotevent;
  p.newpointsevent = v.newpointsevent;
  p.window = v.window;
  p.msgdisconnect = v.msgdisconnect;
  p.msghotspotpressed = v.msghotspotpressed;
  p.msghotspotleft = v.msghotspotleft;
  p.msghotspotreentered = v.msghotspotreentered;
  p.msghotspotreleased = v.msghotspotreleased;
  p.msgnewpoints = v.msgnewpoints;
}

}  // namespace

int ReadOpenParams(const void* params, OpenPadParamsV4* out) {
  if (!params || !out) return -1;
  uint32_t version = 0;
  // Only the four version bytes are read before the record's size is known; memcpy also avoids
  // assuming the caller's pointer is aligned.
  std::memcpy(&version, params, sizeof version);
  // Value-initialised, so events an older record lacks stay null: scrollevent and keypadevent for
  // versions 1 and 2, keypadevent for version 3.
  OpenPadParamsV4 p{};
  p.version = 4;
  p.msgkeypad = kNoMessage;
  p.msgscrollpos = kNoMessage;
  // Version 1 has no aesmode and keeps this 1.
  p.aesmode = 1;
  switch (version) {
    case 1:
    case 2: {
      // Version 2 only adds aesmode at the end of version 1.
      TakeCommonFields(Load<OpenPadParamsV1>(params), p);
      if (version == 2) p.aesmode = Load<OpenPadParamsV2>(params).aesmode;
      break;
    }
    case 3: {
      const auto v = Load<OpenPadParamsV3>(params);
      TakeCommonFields(v, p);
      p.scrollevent = v.scrollevent;
      p.msgscrollpos = v.msgscrollpos;
      p.aesmode = v.aesmode;
      break;
    }
    case 4:
      // A version-4 record is taken whole, including its own version field, which is 4 on this
      // path.
      p = Load<OpenPadParamsV4>(params);
      break;
    default:
      return -2;
  }
  *out = p;
  return 0;
}

void StoreOpenParams(PadDesk* pad, const OpenPadParamsV4& p) {
  link::OpenParams& o = pad->open;
  o.version = 4;
  o.disconnectevent = p.disconnectevent;
  o.hotspotevent = p.hotspotevent;
  o.scrollevent = p.scrollevent;
  o.keypadevent = p.keypadevent;
  o.newpointsevent = p.newpointsevent;
  o.window = p.window;
  o.msgdisconnect = p.msgdisconnect;
  o.msghotspotpressed = p.msghotspotpressed;
  o.msghotspotleft = p.msghotspotleft;
  o.msghotspotreentered = p.msghotspotreentered;
  o.msghotspotreleased = p.msghotspotreleased;
  o.msgkeypad = p.msgkeypad;
  o.msgscrollpos = p.msgscrollpos;
  o.msgnewpoints = p.msgnewpoints;
  o.aesmode = p.aesmode;
  // The poster is read once here, so a later SetWindowMessaging does not reach descriptors already
  // stored.
  o.post = gpost.load();
}

void SetWindowMessaging(link::PostMessageFn post, RemovePostedFn remove) {
  gpost.store(post);
  gremove.store(remove);
}

link::PostMessageFn WindowPoster() { return gpost.load(); }
RemovePostedFn WindowRemover() { return gremove.load(); }

}  // namespace vx::core
