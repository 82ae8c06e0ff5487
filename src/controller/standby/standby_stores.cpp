/*
 * Holds the standby rules that need no pad, plus the store reservation walk. Slide lists arrive as
 * text and are parsed into numbers. Durations are clamped and, on pads that take pairs, encoded as
 * (store, count) bytes. ReserveStore walks the open pad's mirror and marks stores with modes: 2
 * for the store handed out, 3 for one passed over as another application's.
 */
#include "controller/standby/standby_stores.h"

#include <algorithm>

#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"

namespace vx::controller {

// For "3, -4,5" the result is 3, -4, 5. For "3,,4" it is false, because the second comma stands
// where a number should start.
bool StandbyStores::ParseNumbers(const char16_t* text, std::vector<long>* out) {
  out->clear();
  if (text == nullptr) return true;
  const char16_t* p = text;
  while (*p != 0) {
    while (*p == u' ' || *p == u'\t') ++p;
    if (*p == 0) break;
    bool negative = false;
    if (*p == u'-' || *p == u'+') negative = *p++ == u'-';
    if (*p < u'0' || *p > u'9') return false;
    long value = 0;
    for (; *p >= u'0' && *p <= u'9'; ++p) {
      // Anything this long is out of every range anyway.
      value = std::min(value * 10 + (*p - u'0'), 100000000L);
    }
    out->push_back(negative ? -value : value);
    // Exactly one character is skipped, whatever it is.
    if (*p != 0) ++p;  // the separator
  }
  return true;
}

// For example, 50 becomes 100 and 400000 becomes 300000.
int StandbyStores::ClampDuration(long ms) {
  return static_cast<int>(std::clamp<long>(ms, kMinSlideMs, kMaxSlideMs));
}

// 5000 ms gives {store, 50}; 30000 ms gives {store|0x40, 30}; 300000 ms gives {store|0x40, 255}.
std::array<uint8_t, 2> StandbyStores::Pair(int store, int ms) {
  const auto storeByte = static_cast<uint8_t>(store);
  if (ms > kTenthsLimitMs) {
    const int seconds = ms >= 255000 ? 255 : ms / 1000;
    return {static_cast<uint8_t>(storeByte | kSecondsFlag), static_cast<uint8_t>(seconds)};
  }
  if (ms >= kMinSlideMs) return {storeByte, static_cast<uint8_t>(ms / 100)};
  return {storeByte, 1};
}

bool StandbyStores::TakesPairs(const PadInfo& info) {
  return (family::Morva(info) && info.fwmajor == 2 && info.fwminor > 0) ||
         (family::Trell(info) && family::Fw(info, 0, 11)) || family::Faxon(info);
}

int StandbyStores::ReserveStore(CVXPad& pad, DisplayMirror& mirror, const std::u16string& appName, int type,
                                bool ignoreProtection) const {
  LogScope scope(pad, "CVXPad::ReserveStore()", "begins; nType =", type);
  // Internal step: the caller gets the controller code.
  auto done = [&](int result) {
    scope.Return(result);
    return result;
  };
  if (type != kTargetReserveDisplaySize && type != kTargetReserveAny) return done(kCtlInvalidArgument);
  const PadInfo& p = mirror.Info();
  const DisplayTargetTable& t = mirror.Table();
  const bool byOwner = (type == kTargetReserveDisplaySize && !family::Bryla(p)) ||
                       (type == kTargetReserveAny && (family::Trell(p) || family::Faxon(p)));
  auto isProtected = [&](int store) {
    uint32_t locked = 0;
    // A failed lock query counts as unprotected.
    return !ignoreProtection && mirror.GetLockState(store, &locked) == 0 && locked != 0;
  };
  if (byOwner) {
    // Only display-size stores are walked, and owner ranges count from the first of them. With
    // fullStores 2 and an owner {first 0, count 2}, stores 2 and 3 belong to that owner.
    for (int n = t.fullStores; n < t.totalStores; ++n) {
      CStoreBitmap* s = mirror.Store(n);
      if (s == nullptr || s->Mode() == 1 || isProtected(n)) continue;
      const int displayIndex = n - t.fullStores;
      const StoreOwner* owner = nullptr;
      for (const StoreOwner& o : owners_) {
        if (displayIndex >= o.first && displayIndex < o.first + o.count) {
          owner = &o;
          break;
        }
      }
      pad.LogValue(scope.Name(), "current AppName", appName);
      pad.LogValue(scope.Name(), "store owner:", owner ? owner->appName : std::u16string());
      // Names are compared on their first 256 characters. The first matching, unprotected store
      // not in mode 1 is taken.
      if (owner && owner->appName.substr(0, 256) == appName.substr(0, 256)) {
        s->SetMode(2);
        return done(t.firstStoreTarget + n);
      }
      // Stores with no owner also get mode 3.
      s->SetMode(3);
    }
  } else {
    for (int n = 0; n < t.totalStores; ++n) {
      CStoreBitmap* s = mirror.Store(n);
      // The first store still in mode 0 and unprotected is taken.
      if (s == nullptr || s->Mode() != 0 || isProtected(n)) continue;
      s->SetMode(2);
      return done(t.firstStoreTarget + n);
    }
  }
  return done(kTargetBackground);
}

}  // namespace vx::controller
