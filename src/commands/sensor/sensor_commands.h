#pragma once
#include <cstdint>

#include "commands/rect.h"

struct PadDesk;

// Pad commands of the pen sensor: signature windows, pad-side buttons,
// keypad and pen scrolling. Each takes the pad's index and returns 0 or a
// negative status: -8 for an index no descriptor has, -5 for a pad that is
// not open, -12 for set-up changes while a signature is recorded, then the
// command's own codes.
namespace vx::commands {

inline constexpr int kSignatureWindows = 10;

// Sets signature window `window` (0; 1..9 on Bryla pads) to `rect`, clipped
// to the display, or with a null rect makes it inactive. -3 bad window, -21
// clipped width or height below 3, -14 the rectangle meets a hotspot (or on a
// Bryla another active window).
int APISetSignatureWindow(int padIndex, const RECT* rect, int window);

// Hotspot flags: bits 0-1 the kind (1 fixed, 2 moves with scrolling), 4
// report events, 8 handled by the pad itself, 16 keypad key.
inline constexpr uint32_t kHotspotKindMask = 3;
inline constexpr uint32_t kHotspotPadHandled = 8;
inline constexpr uint32_t kHotspotKeypad = 16;

// hotspotmode bits of the pad descriptor.
inline constexpr uint32_t kModePadHotspots = 1;  // the pad handles hotspots itself
inline constexpr uint32_t kModePenScroll = 2;    // pen scrolling switched on

// Function codes of APIAdvancedButton.
enum AdvancedButtonCode : int {
  kButtonCount = 1,           // value := 100
  kButtonSet = 2,             // hotspot `index` := rect, value = flags
  kButtonAdd = 3,             // as 2 at the first free entry; value := its index
  kButtonGet = 4,             // rect, value := hotspot `index`
  kButtonPressed = 5,         // value := pressed state of `index`, then cleared
  kButtonRemove = 6,          // removes hotspot `index`
  kButtonRemoveAll = 7,
  kButtonPenScroll = 8,       // value != 0: pen scrolling on, 0: off
  kButtonPenScrollState = 9,  // value := pen scrolling on
  kButtonScrollArea = 10,     // rect (null: whole screen) becomes the scroll area
  kButtonScrollTo = 11,       // scrolls to rect's top-left
  kButtonScrollPos = 12,      // rect's left, top := scroll position
  kButtonWriteOption = 13,    // pad parameter 47 := value
  kButtonReadOption = 14,     // value := pad parameter 47
  kButtonKeypadRead = 15,     // keypad entries into the value array (value[0] = how many)
  kButtonKeypadCount = 16,    // value := entries waiting
  kButtonKeypadMax = 17,      // value := most entries the pad keeps
  kButtonKeypadFlag = 18,     // value := keypad flag, then cleared
  kButtonKeypadClear = 19,    // clears the keypad entries
};

// Hotspots, scrolling and keypad by function code (codes outside 1..19 do
// nothing and return 0). `value` is the code's in/out value.
int APIAdvancedButton(int padIndex, int code, int index, RECT* rect, int32_t* value);

// Pen scrolling on the pad: on sends the scrolling and fixed hotspots, off
// takes the scroll position the pad reports.
int SetPenScrollEnable(PadDesk* pad, bool enable);
// Tells the pad the area pen scrolling may move over.
int SetScrollArea(PadDesk* pad, const RECT& area);

}  // namespace vx::commands
