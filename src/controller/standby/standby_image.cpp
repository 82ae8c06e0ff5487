// The standby picture: written into the standby store (protected, so that
// other applications leave it alone) and, with a duration, run as a
// one-slide show on the pads that show slides.
#include <algorithm>
#include <string>

#include "controller/cvxpad.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"
#include "platform/bitmap_handle.h"
#include "platform/utf16.h"

namespace vx::controller {

namespace {
constexpr uint32_t kWhite = 0xFFFFFF;
}  // namespace

// Checks the pad, rejects a negative duration, caps it and finds the standby store. A null image
// undoes the standby picture: a Varen has its store rewritten from the local mirror unprotected,
// while other pads get an empty slide list. Otherwise the picture replaces the store's content, is
// written to the pad protected and, for a positive duration on pads other than Quil, Morva1 and
// Bryla, is set up as a one-slide show.
int CVXPad::DisplaySetStandbyImage(const VXBitmapHandle* image, int durationMs) {
  constexpr std::string_view kName = "CVXPad::DisplaySetStandbyImage()";
  LogScope scope(*this, kName, "begins; nDuration =", durationMs);
  if (const int status = ContentCheck(false)) return scope.Return(status);
  if (durationMs < 0) return scope.Return(kCtlInvalidArgument);
  DisplayMirror& m = *display_;
  const PadInfo& p = m.Info();
  // For example, 400000 ms becomes 255000 on a Faxon and 327670 elsewhere; the slideshow then
  // limits it again to StandbyStores::kMaxSlideMs.
  const int duration = std::min(durationMs, family::Faxon(p) ? 255000 : 327670);
  const int store = StandbyStores::StandbyStore(FullStoreCount(), DisplayStoreCount());
  CStoreBitmap* s = m.Store(store);
  if (s == nullptr) return scope.Return(kCtlInvalidArgument);

  if (image == nullptr) {
    if (family::Varen(p)) return scope.Return(m.DrawFromLocalInPadStore(store, false));
    const int status = DisplayConfigSlideShowEx(nullptr, nullptr);
    // The slideshow call returns a slide count on success, so any non-negative result is reported
    // as kOk.
    return scope.Return(status < 0 ? status : kOk);
  }

  sigdata::VXBitmap picture;
  if (const int status = PrepareHandleImage(kName, image, &picture)) return scope.Return(status);
  {
    platform::Dib rows = picture.Pixels();
    const BITMAP bm = DescribeDib(rows);
    // Clearing first leaves the store holding only the new picture, placed at 0,0.
    s->Clear();
    if (const int status = s->AddBitmap(0, 0, &bm); status < 0) return scope.Return(status);
  }
  if (const int status = m.DrawFromLocalInPadStore(store, true)) return scope.Return(status);
  // A zero duration leaves the picture written and protected, with no show started.
  if (duration > 0 && !family::Quil(p) && !family::Morva1(p) && !family::Bryla(p)) {
    // "%d," for the one slide: the store number and its separator.
    const std::u16string slides = platform::ToUtf16(std::to_string(store) + ",");
    const std::u16string durations = platform::ToUtf16(std::to_string(duration));
    const int status = DisplayConfigSlideShowEx(slides.c_str(), durations.c_str());
    if (status < 0) return scope.Return(status);
  }
  return scope.Return(kOk);
}

int CVXPad::DisplaySetStandbyImageFromFile(const char16_t* path, int durationMs) {
  LogScope scope(*this, "CVXPad::DisplaySetStandbyImageFromFile()");
  if (path == nullptr) return scope.Return(kCtlNullPointer);
  if (const int status = ContentCheck(false)) return scope.Return(status);
  platform::UniqueBitmapHandle bitmap;
  // The handle is owned by `bitmap` and released when this call returns.
  if (const int status = GetHBitmapFromFile(path, kWhite, &bitmap)) return scope.Return(status);
  return scope.Return(DisplaySetStandbyImage(bitmap.get(), durationMs));
}

}  // namespace vx::controller
