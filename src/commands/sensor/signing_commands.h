#pragma once
#include <cstdint>

#include "link/capture_slot.h"

struct PadDesk;

// Pad commands of the pen sensor around a signing: signature window erase,
// pen drawing mode, sample rate, starting and stopping a recording, reading
// the recorded points out of the capture slots, and the hotspot states.
// Each takes the pad's index (the session functions its descriptor) and
// returns 0 or a negative status: -8 for an index no descriptor has, -5 for
// a pad that is not open, -12 for set-up changes while a signature is
// recorded, then the command's own codes.
namespace vx::commands {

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

}  // namespace vx::commands
