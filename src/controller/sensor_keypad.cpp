// Keypad keys: hotspots whose presses the pad collects as an entry (a PIN or
// a choice), the events that tell of them and the hand-over of the entry.
#include <algorithm>
#include <vector>

#include "commands/sensor/sensor_commands.h"
#include "controller/cvxpad.h"
#include "controller/device/capabilities.h"
#include "controller/display/display_targets.h"
#include "controller/display/pad_family.h"
#include "controller/status.h"

namespace vx::controller {

namespace {

// Returned when the new key would overlap another keypad key.
constexpr int kCtlOverlap = -114;

// Firmware that cannot invert its keypad keys itself: the host does, which
// works only on the foreground memory.
bool HostInvertsKeys(const PadInfo& p) {
  // Only these families can need host inversion, each with its own family::Fw version check. Every
  // other family returns false.
  if (family::Varen(p)) return !family::Fw(p, 2, 15);
  if (family::Morva1(p) || family::Morva2(p)) return !family::Fw(p, 2, 19);
  if (family::Trell(p)) return !family::Fw(p, 1, 34);
  if (family::Faxon(p)) return !family::Fw(p, 1, 36);
  return false;
}

// Sends a keypad query (id 0, no rectangle) and returns the value the pad writes. The status comes
// back through *status, and the value starts at 0.
int32_t KeypadValue(int padIndex, commands::AdvancedButtonCode code, int* status) {
  int32_t value = 0;
  *status = commands::APIAdvancedButton(padIndex, code, 0, nullptr, &value);
  return value;
}

}  // namespace

// Checks run in order: open, display, capability, draw target, text, coordinates. The text is
// rejected before the pad is touched.
int CVXPad::SensorAddKeypadHotSpot(int left, int top, int width, int height, const char16_t* text) {
  LogScope scope(*this, "CVXPad::SensorAddKeypadHotSpot()", "begins; nLeft =", left);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (const int status = DisplayCheck()) return scope.Return(status);
  if (!HasCapability(kCapKeypad)) return scope.Return(kCtlNotSupported);
  const bool hostInverts = HostInvertsKeys(*openRecord_);
  if (hostInverts && display_->Table().drawTarget != kTargetForeground) return scope.Return(kCtlKeypadTarget);
  // The text is checked before the pad hears of the key.
  if (text == nullptr) return scope.Return(kCtlNullPointer);
  if (*text == 0) return scope.Return(kCtlInvalidArgument);
  if (left < 0 || top < 0) return scope.Return(kCtlInvalidArgument);
  const int w = display_->MemoryWidth(), h = display_->MemoryHeight();
  const int64_t right = static_cast<int64_t>(left) + width, bottom = static_cast<int64_t>(top) + height;
  // Clipped to the display memory with a strict >, so an edge exactly at w is kept. With w = 800,
  // left 700 and width 200 give right 900, clipped to 800; width 0 also gives 800.
  const platform::Rect rect{left, top, width < 1 || right > w ? w : static_cast<int32_t>(right),
                            height < 1 || bottom > h ? h : static_cast<int32_t>(bottom)};
  // Keys may lie over plain hotspots, not over each other.
  if (hotspots_.Overlaps(rect, kHotspotKeypadKey)) return scope.Return(kCtlOverlap);
  // A keypadCounter of -1 means no keypad is collecting; any other value means earlier presses may
  // sit on the pad.
  if (hotspots_.keypadCounter != -1) {
    // Presses of an earlier keypad do not belong to the new one.
    if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonKeypadClear, 0, nullptr, nullptr);
        status != 0) {
      return scope.Return(status);
    }
  }
  // A negative id is a status from AddHotSpot, such as a pad refusal.
  const int id = AddHotSpot(rect, kHotspotKeypadKey);
  if (id < 0) return scope.Return(id);
  hotspots_.KeyAdded();
  // A false result means an existing text under this id was replaced; that is only logged.
  if (!hotspots_.SetKeyText(id, text)) LogReturn(id, scope.Name(), "has overwritten button id", 0);
  // Press counting restarts at 0 for the keypad the new key belongs to.
  hotspots_.keypadCounter = 0;
  // Recorded so SensorSetHotspotMode and SensorClearHotSpots know whether the host does the
  // inverting.
  display_->keypadInversionActive = hostInverts;
  return scope.Return(id);
}

void CVXPad::OnKeypadHotSpot(int padIndex) {
  LogScope scope(*this, "CVXPad::OnKeypadHotSpot()", "begins; nIndex =", padIndex);
  if (padIndex != openIndex_ || !hotspots_.HasKeypadKeys()) return void(scope.Return(kOk));
  int status = 0;
  // The flag is polled before and after draining the presses, so a flag set during the loop is
  // still reported as event -2.
  if (KeypadValue(openIndex_, commands::kButtonKeypadFlag, &status) != 0 && status == 0) SensorHotSpotPressed(-2);
  // Raises one -1 event per press beyond keypadCounter. With a counter of 2 and a pad count of 4,
  // two events are raised and the counter ends at 4. The loop stops on an error or once the count
  // has caught up.
  for (;;) {
    const int32_t count = KeypadValue(openIndex_, commands::kButtonKeypadCount, &status);
    if (status != 0 || count <= hotspots_.keypadCounter) break;
    ++hotspots_.keypadCounter;
    SensorHotSpotPressed(-1);
  }
  if (KeypadValue(openIndex_, commands::kButtonKeypadFlag, &status) != 0 && status == 0) SensorHotSpotPressed(-2);
  scope.Return(status);
}

// Fills entry with the texts of the pressed keys, oldest first, and uses up the counted presses.
int CVXPad::CollectKeypadEntry(int maxEntries, std::u16string* entry) {
  if (!HasCapability(kCapKeypad)) return kCtlNotSupported;
  int status = 0;
  const int32_t capacity = KeypadValue(openIndex_, commands::kButtonKeypadMax, &status);
  if (status != 0) return status;
  if (maxEntries < 0 || maxEntries > capacity) return kCtlInvalidArgument;
  entry->clear();
  if (hotspots_.keypadCounter < 1) return kOk;
  // A maxEntries of 0 takes every counted press. Otherwise it takes at most maxEntries: a counter
  // of 5 with a maximum of 3 reads 3.
  const int n = maxEntries == 0 ? hotspots_.keypadCounter : std::min(hotspots_.keypadCounter, maxEntries);
  std::vector<int32_t> ids(static_cast<size_t>(std::max(n, 1)), 0);
  // The first element tells the pad how many ids to write back over the buffer.
  ids[0] = n;
  if ((status = commands::APIAdvancedButton(openIndex_, commands::kButtonKeypadRead, 0, nullptr, ids.data())) != 0) {
    return status;
  }
  for (int32_t id : ids) {
    // An id of -1 means the pad had no more presses.
    if (id == -1) {
      LogReturn(hotspots_.keypadCounter, "CVXPad::SensorGetKeypadEntries()",
                "APIAdvancedButton returned DAZIZE_ADVBUT_PINPADEMPTY at aforementioned KeypadCallbackCount", 0);
      break;
    }
    if (const std::u16string* text = hotspots_.KeyText(id)) {
      entry->append(*text);
    } else {
      LogReturn(id, "CVXPad::SensorGetKeypadEntries()", "there is no key matching the aforementioned index position", 0);
    }
    // Each id read uses up one counted press, never going below 0.
    hotspots_.keypadCounter = std::max(0, hotspots_.keypadCounter - 1);
  }
  const int32_t padCount = KeypadValue(openIndex_, commands::kButtonKeypadCount, &status);
  // If the pad holds a different count than the one left here, its presses are cleared so the two
  // agree again. The clear's status is not checked.
  if (status == 0 && padCount != hotspots_.keypadCounter) {
    commands::APIAdvancedButton(openIndex_, commands::kButtonKeypadClear, 0, nullptr, nullptr);
    LogReturn(padCount, "CVXPad::SensorGetKeypadEntries()",
              "buttons have been deleted before, integrator called for last clicks: KeypadClicks have been deleted as "
              "the integrater has not been informed about them before:",
              0);
  }
  return kOk;
}

// Two-call use: a null buffer returns the size needed. The collected entry is cached in
// keypadEntry, so the following copy returns the same keys without reading the pad again.
int CVXPad::SensorGetKeypadEntries(char16_t* buffer, int* size, int maxEntries) {
  LogScope scope(*this, "CVXPad::SensorGetKeypadEntries()", "begins; nMax =", maxEntries);
  if (size == nullptr) return scope.Return(kCtlNullPointer);
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!hotspots_.keypadEntry) {
    std::u16string entry;
    if (const int status = CollectKeypadEntry(maxEntries, &entry)) return scope.Return(status);
    hotspots_.keypadEntry = std::move(entry);
  }
  std::u16string& entry = *hotspots_.keypadEntry;
  // A size in bytes: two per character plus a terminator, so "1234" needs 10. An empty entry needs
  // 0.
  const int needed = entry.empty() ? 0 : static_cast<int>(2 * entry.size() + 2);
  if (buffer == nullptr) {
    *size = needed;
    // An empty entry is not cached, so the next call asks the pad again.
    if (needed == 0) hotspots_.keypadEntry.reset();
    return scope.Return(kOk);
  }
  // The cache is kept, so the caller can retry with a larger buffer.
  if (*size < needed) return scope.Return(kCtlInvalidArgument);
  std::copy(entry.begin(), entry.end(), buffer);
  if (needed > 0) buffer[entry.size()] = 0;
  *size = needed;
  // The PIN does not stay in memory once handed over.
  std::fill(entry.begin(), entry.end(), u'0');
  hotspots_.keypadEntry.reset();
  return scope.Return(kOk);
}

int CVXPad::SensorClearKeypadEntries() {
  LogScope scope(*this, "CVXPad::SensorClearKeypadEntries()");
  if (const int status = CheckOpen()) return scope.Return(status);
  if (!HasCapability(kCapKeypad)) return scope.Return(kCtlNotSupported);
  if (const int status = commands::APIAdvancedButton(openIndex_, commands::kButtonKeypadClear, 0, nullptr, nullptr);
      status != 0) {
    return scope.Return(status);
  }
  // Stale texts are dropped and the counter goes to -1 (no keypad). Otherwise the keys stay and
  // counting restarts at 0.
  if (hotspots_.TextsStale()) {
    hotspots_.keypadCounter = -1;
    hotspots_.ClearKeyTexts();
  } else {
    hotspots_.keypadCounter = 0;
  }
  return scope.Return(kOk);
}

}  // namespace vx::controller
