#include "controller/standby/standby_stores.h"

#include <algorithm>

#include "controller/display/pad_family.h"

namespace vx::controller {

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
    if (*p != 0) ++p;  // the separator
  }
  return true;
}

int StandbyStores::ClampDuration(long ms) {
  return static_cast<int>(std::clamp<long>(ms, kMinSlideMs, kMaxSlideMs));
}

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

}  // namespace vx::controller
