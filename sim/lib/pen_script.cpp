/*
 * Reads pen scripts from text or a file, builds a built-in signature, and resamples any script
 * onto the pad's sample clock. ParsePenScript checks line by line and stops at the first bad line
 * with a numbered message; Resample then interpolates linearly between neighbouring positions.
 */
#include "pen_script.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <sstream>

namespace vxsim {

bool ParsePenScript(const std::string& text, PenScript& out, std::string* error) {
  // Reset first, so after a failure out holds only the positions before the bad line.
  out = PenScript{};
  std::istringstream in(text);
  std::string line;
  int lineNo = 0;
  auto fail = [&](const std::string& why) {
    if (error) *error = "line " + std::to_string(lineNo) + ": " + why;
    return false;
  };
  while (std::getline(in, line)) {
    ++lineNo;
    // Comments are cut before tokenizing; blank or comment-only lines are skipped.
    if (auto hash = line.find('#'); hash != std::string::npos) line.erase(hash);
    std::istringstream ls(line);
    std::string first;
    if (!(ls >> first)) continue;
    if (first == "relative") {
      // The keyword may repeat, but only before any position.
      if (!out.points.empty()) return fail("'relative' must come before the first position");
      out.relative = true;
      continue;
    }
    PenPoint p;
    try {
      size_t used = 0;
      p.tMs = std::stod(first, &used);
      // Rejects partly numeric items such as "12ms"; text that is not a number at all throws and
      // is reported as unknown.
      if (used != first.size()) return fail("bad time '" + first + "'");
    } catch (...) {
      return fail("unknown item '" + first + "'");
    }
    if (!(ls >> p.x >> p.y >> p.force)) return fail("expected: T X Y P");
    std::string extra;
    if (ls >> extra) return fail("trailing text '" + extra + "'");
    if (!std::isfinite(p.tMs) || !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.force))
      return fail("values must be finite");
    if (p.force < 0 || p.force > 1) return fail("pen force must lie in 0..1");
    // Equal times are allowed; only a decrease fails.
    if (!out.points.empty() && p.tMs < out.points.back().tMs) return fail("time goes backwards");
    out.points.push_back(p);
  }
  return true;
}

bool LoadPenScript(const std::string& path, PenScript& out, std::string* error) {
  std::ifstream f(path);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::stringstream ss;
  ss << f.rdbuf();
  return ParsePenScript(ss.str(), out, error);
}

PenScript BuiltinSignature() {
  PenScript s;
  s.relative = true;
  double t = 0;
  auto stroke = [&](double durMs, auto&& path) {
    // Positions every 4 ms; force rises and falls over the stroke.
    int n = static_cast<int>(durMs / 4);
    for (int i = 0; i <= n; ++i) {
      double u = static_cast<double>(i) / n;
      auto [x, y] = path(u);
      double force = 0.25 + 0.55 * std::sin(M_PI * u) + 0.1 * std::sin(9 * M_PI * u);
      s.points.push_back({t + i * 4.0, x, y, std::clamp(force, 0.05, 1.0)});
    }
    t += n * 4.0;
    // Lift the pen for a moment before the next stroke.
    s.points.push_back({t + 1, s.points.back().x, s.points.back().y, 0});
    t += 180;
    s.points.push_back({t - 1, s.points.back().x, s.points.back().y, 0});
  };
  // A capital with a loop.
  stroke(520, [](double u) {
    double a = 2 * M_PI * u;
    return std::pair{0.10 + 0.10 * u + 0.05 * std::sin(a), 0.70 - 0.45 * std::sin(M_PI * u) + 0.05 * std::cos(a)};
  });
  // Cursive lower-case run: a travelling loop.
  stroke(1100, [](double u) {
    double a = 2 * M_PI * 5 * u;
    return std::pair{0.22 + 0.40 * u + 0.035 * std::sin(a), 0.58 - 0.12 * std::sin(a + 0.6) - 0.05 * u};
  });
  // A second word, taller and tilted.
  stroke(800, [](double u) {
    double a = 2 * M_PI * 3 * u;
    return std::pair{0.64 + 0.26 * u + 0.03 * std::cos(a), 0.60 - 0.20 * std::fabs(std::sin(a)) - 0.08 * u};
  });
  // A flourish underline.
  stroke(420, [](double u) {
    return std::pair{0.12 + 0.78 * u, 0.80 + 0.04 * std::sin(M_PI * u) - 0.03 * u};
  });
  // A dot.
  stroke(40, [](double u) { return std::pair{0.50 + 0.004 * u, 0.30 + 0.004 * u}; });
  return s;
}

std::vector<PenSample> Resample(const PenScript& script, uint32_t rate) {
  std::vector<PenSample> out;
  const auto& pts = script.points;
  if (pts.empty() || rate == 0) return out;
  double t0 = pts.front().tMs, t1 = pts.back().tMs;
  // Samples run from the first time to the last, at or before t1: 0..1000 ms at 125 Hz gives 126
  // samples, 8 ms apart.
  size_t count = static_cast<size_t>(std::floor((t1 - t0) * rate / 1000.0)) + 1;
  out.reserve(count);
  size_t seg = 0;
  for (size_t k = 0; k < count; ++k) {
    double t = t0 + k * 1000.0 / rate;
    while (seg + 1 < pts.size() && pts[seg + 1].tMs <= t) ++seg;
    PenSample smp;
    const PenPoint& a = pts[seg];
    // At the final position, or a zero-length segment, the sample copies that position.
    if (seg + 1 >= pts.size() || pts[seg + 1].tMs == a.tMs) {
      smp.down = a.force > 0;
      smp.x = a.x; smp.y = a.y; smp.force = a.force;
    } else {
      const PenPoint& b = pts[seg + 1];
      double u = (t - a.tMs) / (b.tMs - a.tMs);
      // A sample between a down position and a lifted one counts as up.
      smp.down = a.force > 0 && b.force > 0;
      smp.x = a.x + u * (b.x - a.x);
      smp.y = a.y + u * (b.y - a.y);
      smp.force = a.force + u * (b.force - a.force);
    }
    out.push_back(smp);
  }
  return out;
}

}  // namespace vxsim
