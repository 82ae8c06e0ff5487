#pragma once

#include "link/pad_desk.h"

// Opening and closing listed pads. The open and close sequences send pad
// commands of the command layer: see core/pad_command_hooks.h for how they
// get here (APIOpenPad returns -19 until they are installed).
namespace vx::core {

// Whether the listed descriptor may be opened (caller holds the global
// lock): -8 none, -6 already open, -22 detached, -4 still held by another
// process. A pad shared by another process is looked up again, which may
// replace the descriptor: *pad then points to the new one.
int PrecheckOpenPad(PadDesk** pad);

// Opens pad `index` for use with open parameters of version 1 to 4
// (core/open_params.h): connects the link and brings the pad into its idle
// state. 0, or -1 null parameters, -2 bad version, -3 bad aesmode, -4 pad
// busy, -8 no such pad (or gone), -20 the pad did not answer as it should,
// the errors of PrecheckOpenPad and of the commands sent.
int APIOpenPad(int index, const void* params);

// Returns the pad to its idle state and disconnects: -8 no descriptor, -5
// not open, else 0. The opener's handles and window are let go of in both
// of the last cases.
int APIClosePad(int index);

// The link alone, without bringing the pad into a known state (for the
// device-option functions, and for letting go of a pad that went away).
// Errors as APIOpenPad's link errors.
int SimpleOpenPad(int index);
// Closes the link (-5 when it was not open, -8 no descriptor) and, like
// APIClosePad, lets go of the opener's handles and window.
int SimpleClosePad(int index);

}  // namespace vx::core
