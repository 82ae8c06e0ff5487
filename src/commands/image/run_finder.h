#pragma once
#include <cstddef>

namespace vx::commands::detail {

// Splits a sequence of units (bytes or pixel words) into the runs all pad
// encoders share, and hands each run to the writer:
//  - exactly one unit left: writer.Single(i);
//  - two equal units: a repeat of every following equal unit, writer.Repeat(i, n);
//  - otherwise a literal that grows until three equal units begin (looked for
//    only where three units remain) or the data ends, writer.Literal(i, n).
// Units must offer size() and operator[] returning a comparable value.
template <class Units, class Writer>
void FindRuns(const Units& u, Writer& writer) {
  const size_t n = u.size();
  size_t pos = 0;
  while (pos < n) {
    if (n - pos == 1) {
      writer.Single(pos);
      return;
    }
    const auto first = u[pos];
    if (u[pos + 1] == first) {
      size_t end = pos + 2;
      while (end < n && u[end] == first) ++end;
      writer.Repeat(pos, end - pos);
      pos = end;
      continue;
    }
    size_t end = pos + 1;
    for (; end < n; ++end) {
      if (n - end >= 3) {
        const auto v = u[end];
        if (u[end + 1] == v && u[end + 2] == v) break;
      }
    }
    writer.Literal(pos, end - pos);
    pos = end;
  }
}

}  // namespace vx::commands::detail
