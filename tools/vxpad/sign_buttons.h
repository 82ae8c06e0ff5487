#pragma once
// The OK, Retry and Cancel buttons of "vxpad sign": three hotspots in a band
// along the bottom of the display, so that the signer can finish on the pad.

namespace vxtool {

struct SignButtons {
  int ok = -1, retry = -1, cancel = -1;  // hotspot ids
  int bandTop = 0;                       // the signature window ends here
};

// The band's height for a display `height` pixels high: a sixth, at least 40.
int SignButtonBand(int height);

// Shows the three labels in equal cells of the band at the bottom of a
// `width` x `height` display and registers them as hotspots.
SignButtons AddSignButtons(int width, int height);

}  // namespace vxtool
