#include "controller/events/pad_notifications.h"

#include <new>

namespace vx::controller {

bool PadNotifications::Prepare(int pads) {
  const size_t count = static_cast<size_t>(kPadSignalKinds) * static_cast<size_t>(pads < 0 ? 0 : pads) + 1;
  try {
    if (handles_.size() != count) {
      Close();
      handles_.resize(count);
    }
    for (auto& h : handles_)
      if (!h) h = std::make_shared<platform::Event>(platform::Event::Mode::kManualReset, false);
  } catch (const std::bad_alloc&) {
    return false;
  }
  if (thread_.Running()) return true;
  // The thread works on its own copy of the list: it must not see the
  // vector change under it.
  return thread_.Start([handles = handles_, this] { Loop(handles, serve_); }, "pad events");
}

platform::Event* PadNotifications::Handle(int padIndex, PadSignal kind) const {
  if (padIndex < 0) return nullptr;
  const size_t i = static_cast<size_t>(kPadSignalKinds) * static_cast<size_t>(padIndex) + static_cast<size_t>(kind);
  return i < handles_.size() ? handles_[i].get() : nullptr;
}

void PadNotifications::StopThread() {
  if (!thread_.Running()) return;
  thread_.Stop(handles_.empty() ? nullptr : handles_[0].get());
  // The old stop handle stays set for a thread that was left running (one
  // that stopped itself from a handler); the next thread gets a new one.
  if (!handles_.empty()) handles_[0].reset();
}

void PadNotifications::Close() {
  StopThread();
  handles_.clear();
}

void PadNotifications::Loop(std::vector<std::shared_ptr<platform::Event>> handles, const Serve& serve) {
  std::vector<platform::Event*> wait(handles.size());
  for (size_t i = 0; i < handles.size(); ++i) wait[i] = handles[i].get();
  for (;;) {
    const int index = platform::WaitForAny(wait, platform::kInfinite);
    if (index < 0) return;  // a failed wait ends the thread
    wait[static_cast<size_t>(index)]->Reset();
    if (index == 0) return;
    const int pad = (index - 1) / kPadSignalKinds;
    const auto kind = static_cast<PadSignal>((index - 1) % kPadSignalKinds + 1);
    serve(pad, kind);
  }
}

}  // namespace vx::controller
