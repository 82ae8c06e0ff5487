#pragma once
// The display-target table: what the open pad's display offers and which
// buffer or store the Display functions draw into now.
#include <cstdint>

#include "controller/status.h"

namespace vx::controller {

// Target numbers besides the buffers and stores.
inline constexpr int kTargetForeground = 0;
inline constexpr int kTargetBackground = 1;
inline constexpr int kTargetOverlay = 2;
inline constexpr int kTargetReserveDisplaySize = -1;
inline constexpr int kTargetReserveAny = -2;
// A bitmap that exists only in the controller; nothing reaches the pad.
inline constexpr int kTargetHostOnly = 1000;

// Controller codes of the display area.
inline constexpr int kCtlContentSigning = -133;  // not while content signing runs
inline constexpr int kCtlKeypadTarget = -199;    // host-inverted keypad needs the foreground

enum class TargetKind { kBuffer, kStore };

struct DisplayTargetTable {
  bool display = false;
  bool overlayBuffer = false;   // a third memory shown over the others
  bool secondDisplay = false;   // a memory for the signature-time copy of the screen
  bool stores = false;
  int totalStores = 0;
  int fullStores = 0;
  int displayStores = 0;
  int firstStoreTarget = 0;     // = number of display buffers
  int drawTarget = kTargetForeground;  // m_nDrawTarget
  int storeIndex = kCtlInvalidArgument;
  TargetKind kind = TargetKind::kBuffer;
  bool hostOnly = false;        // the target is kTargetHostOnly
};

}  // namespace vx::controller
