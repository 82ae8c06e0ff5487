/*
 * Builds a palette of at most maxColours for packed BGR pixels, plus one palette index per pixel.
 * QuantizeBgr first keeps the exact colours, numbered in order of first appearance. When a new
 * colour would exceed maxColours, it drops that attempt and counts the pixels into 32768 bins of 5
 * bits per channel. MedianCut then splits the occupied bins into boxes whose averages form the
 * palette, and each bin is mapped to its nearest entry. Indices are uint8_t, so maxColours must be
 * at most 256.
 */
#include "platform/codecs/median_cut.h"

#include <algorithm>
#include <array>
#include <limits>
#include <unordered_map>

namespace vx::platform {
namespace {

constexpr int kBins = 1 << 15;  // 5 bits per channel

// Red goes to bits 10–14, green to 5–9 and blue to 0–4 of the BGR bytes; e.g. blue 255, green 0,
// red 8 gives (1 << 10) | 31 = 1055.
int BinOf(const uint8_t* p) { return ((p[2] >> 3) << 10) | ((p[1] >> 3) << 5) | (p[0] >> 3); }

// A set of histogram bins. population counts their pixels, and longestAxis and range name the
// channel with the widest spread; Measure must be rerun after every change to bins.
struct Box {
  std::vector<int> bins;  // non-empty histogram bins inside the box
  long long population = 0;
  int longestAxis = 0;  // 0 red, 1 green, 2 blue
  int range = 0;
};

// Inverse of BinOf for one axis: axis 0 shifts by 10 (red), 1 by 5 (green), 2 by 0 (blue).
int Channel(int bin, int axis) { return (bin >> (10 - 5 * axis)) & 31; }

void Measure(Box& box, const std::vector<uint32_t>& hist) {
  int lo[3] = {31, 31, 31}, hi[3] = {0, 0, 0};
  box.population = 0;
  for (int b : box.bins) {
    box.population += hist[static_cast<size_t>(b)];
    for (int a = 0; a < 3; ++a) {
      lo[a] = std::min(lo[a], Channel(b, a));
      hi[a] = std::max(hi[a], Channel(b, a));
    }
  }
  // Starting at -1 means an axis is chosen even when every spread is 0; on ties the earlier axis
  // (red, then green, then blue) wins.
  box.range = -1;
  for (int a = 0; a < 3; ++a) {
    if (hi[a] - lo[a] > box.range) {
      box.range = hi[a] - lo[a];
      box.longestAxis = a;
    }
  }
}

std::vector<Bgra> MedianCut(const std::vector<uint32_t>& hist, int maxColours) {
  std::vector<Box> boxes(1);
  for (int b = 0; b < kBins; ++b) {
    if (hist[static_cast<size_t>(b)]) boxes[0].bins.push_back(b);
  }
  Measure(boxes[0], hist);
  while (static_cast<int>(boxes.size()) < maxColours) {
    // Split the most populous box that still has extent.
    int pick = -1;
    for (size_t i = 0; i < boxes.size(); ++i) {
      // Range 0 means every bin in the box has the same three channels, i.e. a single bin that
      // cannot split. When no box can split, the loop ends with fewer than maxColours boxes.
      if (boxes[i].range > 0 && (pick < 0 || boxes[i].population > boxes[static_cast<size_t>(pick)].population)) {
        pick = static_cast<int>(i);
      }
    }
    if (pick < 0) break;
    Box& box = boxes[static_cast<size_t>(pick)];
    const int axis = box.longestAxis;
    std::sort(box.bins.begin(), box.bins.end(),
              [axis](int l, int r) { return Channel(l, axis) < Channel(r, axis); });
    // Cuts after the bin where the running pixel count first reaches half the population, but
    // never after the last bin, so the second half is never empty.
    long long half = box.population / 2, seen = 0;
    size_t cut = 1;
    for (size_t i = 0; i + 1 < box.bins.size(); ++i) {
      seen += hist[static_cast<size_t>(box.bins[i])];
      cut = i + 1;
      if (seen >= half) break;
    }
    // Keep equal channel values on one side so both halves shrink.
    while (cut < box.bins.size() && cut > 0 &&
           Channel(box.bins[cut], axis) == Channel(box.bins[cut - 1], axis)) {
      ++cut;
    }
    // If every bin after the median shares its value, cut instead after the leading run of the
    // lowest value; range > 0 guarantees a higher value later, so both halves stay non-empty.
    if (cut >= box.bins.size()) {
      cut = 1;
      while (cut < box.bins.size() && Channel(box.bins[cut], axis) == Channel(box.bins[0], axis)) ++cut;
    }
    Box other;
    other.bins.assign(box.bins.begin() + static_cast<long>(cut), box.bins.end());
    box.bins.resize(cut);
    Measure(box, hist);
    Measure(other, hist);
    boxes.push_back(std::move(other));
  }
  std::vector<Bgra> palette;
  for (const Box& box : boxes) {
    double sum[3] = {0, 0, 0};
    for (int b : box.bins) {
      // Each bin counts as its centre, channel·8 + 4 (channel 31 → 252), weighted by its pixel
      // count; dividing by population and adding 0.5 rounds the average.
      for (int a = 0; a < 3; ++a) sum[a] += hist[static_cast<size_t>(b)] * (Channel(b, a) * 8 + 4);
    }
    auto avg = [&](int a) {
      return static_cast<uint8_t>(std::clamp(sum[a] / static_cast<double>(box.population) + 0.5, 0.0, 255.0));
    };
    // Built blue first, as in the exact path, hence axes 2, 1, 0 in that order.
    palette.push_back(Bgra{avg(2), avg(1), avg(0), 255});
  }
  return palette;
}

}  // namespace

IndexedImage QuantizeBgr(const uint8_t* bgr, size_t pixels, int maxColours) {
  IndexedImage out;
  out.indices.resize(pixels);
  // Few colours (line art, signatures): keep them exactly.
  std::unordered_map<uint32_t, uint8_t> exact;
  bool fits = true;
  for (size_t i = 0; i < pixels && fits; ++i) {
    const uint8_t* p = bgr + 3 * i;
    // Packs blue, green and red into the low three bytes, so each distinct colour maps to one
    // entry.
    const uint32_t key = p[0] | (p[1] << 8) | (p[2] << 16);
    auto it = exact.find(key);
    if (it == exact.end()) {
      // A colour that would become entry maxColours + 1 abandons the exact path; the partial
      // palette and indices are overwritten below.
      if (static_cast<int>(exact.size()) == maxColours) {
        fits = false;
        break;
      }
      it = exact.emplace(key, static_cast<uint8_t>(exact.size())).first;
      out.palette.push_back(Bgra{p[0], p[1], p[2], 255});
    }
    out.indices[i] = it->second;
  }
  if (fits) return out;

  std::vector<uint32_t> hist(kBins, 0);
  for (size_t i = 0; i < pixels; ++i) ++hist[static_cast<size_t>(BinOf(bgr + 3 * i))];
  out.palette = MedianCut(hist, maxColours);
  // Caches the nearest palette entry per bin (-1 until first needed), so the palette is searched
  // once per occupied bin rather than once per pixel.
  std::vector<int16_t> nearest(kBins, -1);
  for (size_t i = 0; i < pixels; ++i) {
    const int bin = BinOf(bgr + 3 * i);
    int16_t& idx = nearest[static_cast<size_t>(bin)];
    if (idx < 0) {
      const int r = Channel(bin, 0) * 8 + 4, g = Channel(bin, 1) * 8 + 4, b = Channel(bin, 2) * 8 + 4;
      int best = std::numeric_limits<int>::max();
      for (size_t k = 0; k < out.palette.size(); ++k) {
        const Bgra& c = out.palette[k];
        // Squared distance from the bin centre; the strict < keeps the earlier entry on ties.
        const int d = (c.r - r) * (c.r - r) + (c.g - g) * (c.g - g) + (c.b - b) * (c.b - b);
        if (d < best) {
          best = d;
          idx = static_cast<int16_t>(k);
        }
      }
    }
    out.indices[i] = static_cast<uint8_t>(idx);
  }
  return out;
}

}  // namespace vx::platform
