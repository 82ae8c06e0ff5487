#pragma once
#include <cstdint>

#include "commands/rect.h"
#include "link/capture_slot.h"

struct PadDesk;

// Pad commands of the pen sensor: signature windows, pad-side buttons,
// keypad, pen scrolling, and the signing sessions with their capture
// readers. Each takes the pad's index and returns 0 or a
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


// ---- signing sessions and the capture readers ----------------------------
// The session functions take the pad's descriptor; the others its index.
// Erases signature window `window` (0; 0..9 on Bryla pads) to `colour`
// (0x00BBGGRR). -3 bad window, -15 the window is not active.
int APIEraseSignatureWindow(int padIndex, uint32_t colour, int window);

// How the pad draws ink: offset (-127..127 each), pen width 1..3, colour.
int APISetSignatureDrawMode(int padIndex, int32_t xOffset, int32_t yOffset, int32_t width, uint32_t colour);

// Asks the pad for samples per second *rate; *rate becomes the rate the pad
// now uses (a rate it does not support leaves the current one).
int APISetSampleRate(int padIndex, uint32_t* rate);

// Hash algorithms of a signing (the document hash and the slot hashes).
enum SignHashAlgorithm : uint32_t { kSignHashNone = 0, kSignHashSha1 = 1, kSignHashSha256 = 2, kSignHashSha512 = 3 };

// Starts recording: checks the windows against the hotspots (-14, -15 none
// active, -39 pen scrolling on, -45 pad-handled hotspots), hands the document
// hash `hash1` (of the algorithm's size, may be null) to the pad, prepares
// the capture slots and sends the start command, which the pad answers 0x92.
// `startCode` and `options` go with the signing's capture header; options
// other than 0 ask for encrypted biometric data where the pad offers it.
int StartSignSession(PadDesk* pad, const uint8_t* hash1, uint32_t algorithm, bool contentSigning,
                     uint32_t startCode, uint32_t options);
// Stops recording (answer 0x93) and checks the slots' running hashes: -32
// when data was lost on the way.
int StopSignSession(PadDesk* pad, bool contentSigning);

int APIStartRead(int padIndex, const uint8_t* hash1, uint32_t algorithm, uint32_t startCode, uint32_t options);
// -17 when no recording runs.
int APIStopRead(int padIndex);

// Points of capture slot `slot` (0; 0..9 on Bryla pads): *unread = not yet
// taken, *written = recorded since the start.
int APIGetReadPoints(int padIndex, uint32_t* unread, uint32_t* written, int slot);

// One recorded point as it is read out: 16-bit x, y, pressure (sensor
// units, 0xFFFF pen up), two extra bytes, time in ms (12 bytes).
using SignaturePoint = vx::link::StoredPoint;

// Copies up to *count unread points of `slot` into `points` from the read
// position; *count becomes the number copied. With `consume` the read
// position moves past them.
int APIGetSignatureData(int padIndex, SignaturePoint* points, uint32_t* count, bool consume, int slot);

// Removes every hotspot (APIAdvancedButton code 7) and drops hotspot
// notifications still waiting at the caller's window.
int APIClearAllButtons(int padIndex);

// Without `states`: *count := the hotspot entries in use (up to the last
// used index). With it: *count is lowered to that number and states[i]
// receives the state of hotspot i, which is then cleared.
int APIIsButtonPressed(int padIndex, int32_t* states, int32_t* count);

}  // namespace vx::commands
