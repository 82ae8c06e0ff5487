#pragma once
// The notification handles the controller gives the command layer when it
// opens a pad, and the pad event thread that waits on them.
//
// Handle 0 stops the thread; handles 5k+1 .. 5k+5 belong to pad index k, one
// per kind. A wait reports the lowest signalled handle, so the stop comes
// before everything, a lower pad index before a higher one, and within one
// pad the kinds in the order of PadSignal.
#include <functional>
#include <memory>
#include <vector>

#include "platform/event.h"
#include "platform/thread.h"

namespace vx::controller {

enum class PadSignal {
  kHotspot = 1,
  kDisconnect = 2,
  kSignatureData = 3,  // new points
  kPenScroll = 4,      // scroll position
  kKeypad = 5,         // keypad hotspot
};
inline constexpr int kPadSignalKinds = 5;

class PadNotifications {
 public:
  // Runs on the pad event thread for each signal taken (its handle already
  // reset).
  using Serve = std::function<void(int padIndex, PadSignal kind)>;

  explicit PadNotifications(Serve serve) : serve_(std::move(serve)) {}
  ~PadNotifications() { Close(); }
  PadNotifications(const PadNotifications&) = delete;
  PadNotifications& operator=(const PadNotifications&) = delete;

  // Makes the handles fit `pads` pads: when the count differs, the thread is
  // stopped and every handle closed first; then the missing handles are
  // created (manual reset, clear) and the thread started if it is not
  // running. False when a handle or the thread could not be made.
  bool Prepare(int pads);

  // The handle of pad `padIndex` for `kind`, or null.
  platform::Event* Handle(int padIndex, PadSignal kind) const;
  // Number of handles (5 x pads + 1), 0 before the first Prepare.
  int Count() const { return static_cast<int>(handles_.size()); }
  bool ThreadRunning() const { return thread_.Running(); }

  // Sets the stop handle and waits (bounded) for the thread to end.
  void StopThread();
  // StopThread, then closes every handle.
  void Close();

 private:
  static void Loop(std::vector<std::shared_ptr<platform::Event>> handles, const Serve& serve);

  Serve serve_;
  // Shared with the running thread, so that a thread that had to be left
  // behind never waits on closed handles.
  std::vector<std::shared_ptr<platform::Event>> handles_;
  platform::Thread thread_;
};

}  // namespace vx::controller
