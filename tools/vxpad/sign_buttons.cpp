/*
 * Lays out OK, Retry and Cancel side by side in a band along the bottom of the display, drawing
 * each label and storing its registered hotspot id in the result.
 */
#include "sign_buttons.h"

#include <algorithm>

#include "VXPadLib.h"
#include "library.h"
#include "pad_display.h"

namespace vxtool {

int SignButtonBand(int height) { return std::max(40, height / 6); }

SignButtons AddSignButtons(int width, int height) {
  SignButtons b;
  const int band = SignButtonBand(height);
  b.bandTop = height - band;
  const int cell = width / 3;
  int* ids[] = {&b.ok, &b.retry, &b.cancel};
  const char* labels[] = {"OK", "Retry", "Cancel"};
  for (int i = 0; i < 3; ++i) {
    // The last cell takes the remainder, e.g. width 320 gives cells of 106, 106 and 108.
    const int left = i * cell, cellWidth = i == 2 ? width - left : cell;
    ShowCentredText(left, b.bandTop, cellWidth, band, labels[i]);
    *ids[i] = Check(VXSensorAddHotSpot(left, b.bandTop, cellWidth, band), std::string("adding the ") + labels[i] +
                                                                             " button");
  }
  return b;
}

}  // namespace vxtool
