// Scrolling by the pen: the area of the display memory the pad may scroll
// over.
#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/buffer_bitmap.h"
#include "controller/status.h"

namespace vx::controller {

int CVXPad::SensorSetScrollArea(int left, int top, int width, int height) {
  LogScope scope(*this, "CVXPad::SensorSetScrollArea()", "begins; nLeft =", left);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (const int status = DisplayCheck()) return scope.Return(status);
  DisplayMirror& m = *display_;
  const int w = m.MemoryWidth(), h = m.MemoryHeight();
  if (left < 0) left = 0;
  if (top < 0) top = 0;
  const int64_t right = static_cast<int64_t>(left) + width, bottom = static_cast<int64_t>(top) + height;
  const platform::Rect area{left, top, width < 1 || right > w ? w : static_cast<int32_t>(right),
                            height < 1 || bottom > h ? h : static_cast<int32_t>(bottom)};
  // The screen as it stands must lie inside the area.
  const CBufferBitmap* shown = m.Buffer(m.ShownBuffer());
  const Point scroll = shown ? shown->ScrollPos() : Point{};
  const platform::Rect visible{scroll.x, scroll.y, scroll.x + m.VisibleWidth(), scroll.y + m.VisibleHeight()};
  if (visible.left < area.left || visible.top < area.top || visible.right > area.right ||
      visible.bottom > area.bottom) {
    return scope.Return(kCtlInvalidArgument);
  }
  if (area == scrollArea_) return scope.Return(kOk);
  const platform::Rect sent = CurrentRotation() == 180 ? HotspotList::Mirrored(area, w, h) : area;
  commands::RECT rect{sent.left, sent.top, sent.right, sent.bottom};
  if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonScrollArea, 0, &rect, nullptr);
      status != 0) {
    return scope.Return(status);
  }
  scrollArea_ = area;
  return scope.Return(kOk);
}

}  // namespace vx::controller
