#pragma once

struct PadDesk;

namespace vx::commands {

// Every pad command starts by finding its pad: -8 when no descriptor has the
// index, -22 when the pad went away (its link lost, or closed after the
// loss), -5 when its link is not open; 0 and *pad set otherwise.
int FindPad(int padIndex, PadDesk** pad);
int FindOpenPad(int padIndex, PadDesk** pad);

}  // namespace vx::commands
