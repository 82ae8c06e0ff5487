// Drawing a store's picture into a display memory: by the pad from its own
// store (always into memory 0), or from the mirror's picture.
#include <new>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/display_mirror.h"
#include "controller/display/mirror_steps.h"

namespace vx::controller {

namespace {

using mirror_steps::Done;
using mirror_steps::ToRECT;
using mirror_steps::kWhite;
using mirror_steps::Turned180;

}  // namespace

int DisplayMirror::StoreSourceOf(int store, StoreSource* source) {
  CStoreBitmap* s = Store(store);
  if (s == nullptr) return kCtlInvalidArgument;
  StoreHash padHash{}, emptyHash{};
  const int status = GetDeviceHash(store, &padHash, &emptyHash);
  if (status != 0) return status;
  if (!s->Touched()) {
    // Nothing was put into the mirror's store: the pad's picture is the one
    // the application means (an earlier session's, another application's).
    *source = padHash == emptyHash ? StoreSource::kBlank : StoreSource::kPad;
    return 0;
  }
  StoreHash local{};
  if (s->Hash(rotation, &local) != 0) return kCtlOutOfMemory;
  if (local == padHash && s->Rotation() == rotation) {
    *source = padHash == emptyHash ? StoreSource::kBlank : StoreSource::kPad;
  } else {
    // Not written yet, or written for the other rotation: the pad's copy is
    // not the mirror's picture.
    *source = local == emptyHash ? StoreSource::kBlank : StoreSource::kMirror;
  }
  return 0;
}

int DisplayMirror::DrawStore(int store, int flag, const Rect& part, StoreSource source) {
  CStoreBitmap& s = *stores_[static_cast<size_t>(store)];
  const int w = MemoryWidth(), h = MemoryHeight();
  const bool turn = rotation == 180 && source != StoreSource::kMirror;
  if (turn) owner_.LogText("CVXPad::Rotate180()", "begins");
  int status = 0;
  if (source == StoreSource::kBlank) {
    const commands::RECT r = ToRECT(turn ? Turned180(part, w, h) : part);
    status = commands::APIEraseDisplay(padIndex_, kWhite, &r);
  } else if (source == StoreSource::kPad) {
    // The pad holds the store turned as well: both rectangles are mirrored.
    const Rect at = turn ? Turned180(part, w, h) : part;
    const Rect from =
        turn ? Turned180(part, s.Width(CMemoryBitmap::kWhole), s.Height(CMemoryBitmap::kWhole)) : part;
    const commands::RECT r = ToRECT(from);
    status = commands::APIDrawStoredImage(padIndex_, static_cast<uint32_t>(store), flag, at.left, at.top, &r);
  } else {
    const sigdata::VXBitmap* picture = s.Composed();
    if (picture == nullptr) return kCtlOutOfMemory;
    sigdata::VXBitmap copy;
    status = copy.CopyFrom(*picture);
    if (status == 0) status = copy.Crop(part);
    if (status == 0 && flag != 0) status = copy.Invert();
    if (status != 0) return status;
    try {
      platform::Dib rows = copy.Pixels();
      const BITMAP bm = DescribeDib(rows);
      status = DrawInBuffer(part.left, part.top, &bm);
    } catch (const std::bad_alloc&) {
      return kCtlOutOfMemory;
    }
  }
  if (status == 0) status = ToggleScrolling();
  return status;
}

int DisplayMirror::DrawFromStoreInBuffer(int store, int flag, const Rect* area) {
  LogScope scope(owner_, "CVXPad::DrawFromStoreInBuffer()", "begins; nStore =", store);
  if (contentSigningState == 3 || contentSigningState == 4 || contentSigningState > 6) {
    return Done(scope, kCtlContentSigning);
  }
  CStoreBitmap* s = Store(store);
  if (s == nullptr) return Done(scope, kCtlInvalidArgument);
  Rect part{0, 0, s->Width(CMemoryBitmap::kWhole), signState == 1 ? VisibleHeight() : s->Height(CMemoryBitmap::kWhole)};
  if (area != nullptr) part = *area;
  StoreSource source = StoreSource::kBlank;
  const int status = StoreSourceOf(store, &source);
  if (status != 0) return Done(scope, status);
  return Done(scope, DrawStore(store, flag, part, source));
}

int DisplayMirror::MoveBackgroundToMemory0() {
  CBufferBitmap& memory0 = *buffers_[0];
  CBufferBitmap& memory1 = *buffers_[1];
  // The background's page, kept while memory 1 takes the screen.
  CBufferBitmap page;
  if (page.Init(MemoryWidth(), MemoryHeight(), VisibleWidth(), VisibleHeight(), info_.modelnumber) != 0) {
    return kCtlResource;
  }
  int status = page.CopyContent(memory1);
  if (status < 0) return status;
  // Content drawn for the other rotation would be cleared by the next
  // drawing anyway.
  const bool keep = !memory1.Sent() && memory1.Rotation() == rotation;
  const Point pageScroll = memory1.ScrollPos();

  status = CopyBetweenBuffers(0, 1);
  if (status != 0) return status;
  const Point scroll = memory1.ScrollPos();
  status = SetBuffers(1, 1, scroll.x, scroll.y, &overlay_);
  if (status != 0) return status;

  // Memory 0 is hidden now: the page is drawn there again.
  status = SelectDrawBuffer(0);
  if (status == 0) status = commands::APIEraseDisplay(padIndex_, kWhite, nullptr);
  if (status != 0) return status;
  memory0.Clear();
  if (keep) {
    status = memory0.CopyContent(page);
    if (status < 0) return status;
    for (int n = 0; n < memory0.LayerCount(); ++n) {
      const LayerRef& layer = memory0.Layer(n);
      status = DrawInBuffer(layer->x, layer->y, &layer->bm);
      if (status != 0) return status;
    }
    memory0.SetChangedArea(Rect{0, 0, MemoryWidth(), MemoryHeight()});
  }
  memory0.SetSent(false);
  memory0.SetRotation(rotation);
  if (pageScroll.x <= memory0.MaxScroll().x && pageScroll.y <= memory0.MaxScroll().y) {
    memory0.SetScrollPoint(pageScroll);
  }
  return 0;
}

int DisplayMirror::DrawStoreInTarget(int store) {
  LogScope scope(owner_, "CVXPad::DrawStoreInTarget()", "begins; nStore =", store);
  CStoreBitmap* s = Store(store);
  if (s == nullptr) return Done(scope, kCtlInvalidArgument);
  const BITMAP* picture = s->GetImage(CMemoryBitmap::kWhole);
  if (picture == nullptr) return Done(scope, kCtlOutOfMemory);
  if (table_.hostOnly || table_.kind != TargetKind::kBuffer) return Done(scope, kCtlInvalidArgument);
  int n = BufferOfTarget(table_.drawTarget);
  if (Buffer(n) == nullptr) return Done(scope, kCtlInvalidArgument);

  StoreSource source = StoreSource::kBlank;
  int status = StoreSourceOf(store, &source);
  if (status != 0) return Done(scope, status);
  const bool foreground = table_.drawTarget == kTargetForeground;
  // The screen shows memory 1: memory 0 can take its place.
  const bool swapToMemory0 = foreground && n == 1 && Buffer(0) != nullptr;
  if (source == StoreSource::kPad && n != 0 && !swapToMemory0) {
    if (s->Touched()) {
      // The mirror holds the very picture the pad's store holds.
      source = StoreSource::kMirror;
    } else if (n == 1 && shown_ == 0) {
      // Only the pad knows the picture: the background moves to memory 0.
      status = MoveBackgroundToMemory0();
      if (status != 0) return Done(scope, status);
      n = 0;
    } else {
      // Only the pad knows the picture, and it can put it only into
      // memory 0, which this target is not.
      owner_.LogReturn(n, scope.Name(), "the pad draws stored images into memory 0 only; nBuffer =", 0);
      return Done(scope, kCtlNotSupported);
    }
  }
  if (source != StoreSource::kPad) {
    // The picture is sent like any image (a blank store: the white picture);
    // early Trell firmware then needs its overlay redrawn, as after any
    // stored image.
    status = DrawInCurrentTarget(0, 0, picture);
    if (status == 0) status = ToggleScrolling();
    return Done(scope, status);
  }

  if (n != 0) {
    // Memory 0 takes the screen's content, receives the stored picture and
    // is shown instead of memory 1.
    status = CopyBetweenBuffers(0, 1);
    if (status != 0) return Done(scope, status);
  }
  CBufferBitmap& buffer = *buffers_[0];
  if (buffer.Rotation() != rotation || buffer.Sent() || buffer.ChangedArea().IsEmpty()) {
    status = NewPage(0, picture->bmHeight);
    if (status < 0) return Done(scope, status);
  }
  const Rect whole{0, 0, picture->bmWidth, picture->bmHeight};
  status = DrawStore(store, 0, whole, StoreSource::kPad);
  if (status != 0) return Done(scope, status);
  status = buffer.AddBitmap(0, 0, picture);
  if (status < 0) return Done(scope, status);
  buffer.SetSent(false);
  buffer.SetRotation(rotation);
  if (foreground) {
    const Point scroll = buffer.ScrollPos();
    status = SetBuffers(0, 0, scroll.x, scroll.y, &overlay_);
  }
  return Done(scope, status);
}

}  // namespace vx::controller
