#pragma once

namespace vx::commands {

// Hands the layer below the pad commands its open and close sequences send
// (see core/pad_command_hooks.h). Call once before the first APIOpenPad;
// later calls change nothing.
void InstallCoreCommandHooks();

}  // namespace vx::commands
