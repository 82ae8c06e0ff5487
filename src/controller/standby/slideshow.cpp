// The slideshow the pad runs when no application drives it: the slides'
// stores are written from the mirror where this session drew into them,
// protected, and handed to the pad with their times.
#include <string>
#include <vector>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"
#include "platform/utf16.h"

namespace vx::controller {

int CVXPad::DisplayConfigSlideShowEx(const char16_t* slides, const char16_t* durations) {
  constexpr std::string_view kName = "CVXPad::DisplayConfigSlideShowEx()";
  LogScope scope(*this, kName, "begins; szSlideList =", std::u16string(slides ? slides : u""));
  LogValue(kName, "szDurationList =", std::u16string_view(durations ? durations : u""));
  if (const int status = ContentCheck(false)) return scope.Return(status);
  DisplayMirror& m = *display_;
  const PadInfo& p = m.Info();
  if (slides == nullptr || *slides == 0) {
    return scope.Return(commands::APISetSlideshow(m.PadIndex(), 0, 0, 0, nullptr));
  }
  if (durations == nullptr) return scope.Return(kCtlNullPointer);

  std::vector<long> list, times;
  if (!StandbyStores::ParseNumbers(slides, &list) || !StandbyStores::ParseNumbers(durations, &times) ||
      list.empty() || times.empty() || static_cast<int>(list.size()) > StandbyStores::kMaxSlides) {
    return scope.Return(kCtlInvalidArgument);
  }
  // A negative number asks for the store's picture from this application's
  // mirror (Morva2, Trell, Faxon); otherwise the mirror is written only
  // where this session drew into the store, and the pad's own picture is
  // used as it is.
  const bool localMarks = family::Morva2(p) || family::Trell(p) || family::Faxon(p);
  const int total = m.Table().totalStores;
  std::vector<int> stores;
  uint32_t mask = 0;
  for (long entry : list) {
    if (entry < 0 && !localMarks) return scope.Return(kCtlInvalidArgument);
    const long store = entry < 0 ? -entry : entry;
    if (store >= total || store >= 32) return scope.Return(kCtlInvalidArgument);
    const int n = static_cast<int>(store);
    CStoreBitmap* s = m.Store(n);
    if (s == nullptr) return scope.Return(kCtlInvalidArgument);
    if ((entry < 0 || s->Touched()) && (mask & (1u << n)) == 0) {
      if (const int status = m.DrawFromLocalInPadStore(n, false)) return scope.Return(status);
    }
    mask |= 1u << n;
    stores.push_back(n);
  }
  if (const int status = m.SetLockState(-1, mask)) return scope.Return(status);

  const auto count = static_cast<uint32_t>(stores.size());
  std::vector<uint8_t> bytes;
  int status = 0;
  if (times.size() == stores.size() && StandbyStores::TakesPairs(p)) {
    for (size_t i = 0; i < stores.size(); ++i) {
      const auto pair = StandbyStores::Pair(stores[i], StandbyStores::ClampDuration(times[i]));
      bytes.insert(bytes.end(), pair.begin(), pair.end());
    }
    status = commands::APISetSlideshow(m.PadIndex(), 3, 0xFFFFFFFFu, count, bytes.data());
  } else {
    int slideTime = StandbyStores::ClampDuration(times[0]);
    if (family::Trell(p) || family::Faxon(p)) slideTime = std::min(slideTime, 255000);
    for (int n : stores) bytes.push_back(static_cast<uint8_t>(n));
    status = commands::APISetSlideshow(m.PadIndex(), 3, static_cast<uint32_t>(slideTime), count, bytes.data());
  }
  if (status != 0) return scope.Return(status);
  return scope.Return(static_cast<int>(count));
}

int CVXPad::DisplayConfigSlideShow(const char16_t* slides, int durationMs) {
  LogScope scope(*this, "CVXPad::DisplayConfigSlideShow()", "begins; nDuration =", durationMs);
  const std::u16string durations = platform::ToUtf16(std::to_string(durationMs));
  return scope.Return(DisplayConfigSlideShowEx(slides, durations.c_str()));
}

}  // namespace vx::controller
