/*
 * Checks display memory and store numbers against the pad's counts and returns the full-width
 * rectangle of the chosen memory or store.
 */
#include "commands/command_status.h"
#include "commands/display/display_commands.h"
#include "commands/display/display_models.h"

namespace vx::commands {

int CheckDisplayNumber(const PadDesk* pad, uint32_t display, RECT* rect) {
  // Valid display numbers run from 0 to mfg29-1.
  if (display >= pad->info.mfg29) return kStatusBadDisplay;
  *rect = RECT{0, 0, static_cast<int32_t>(pad->info.displaywidth), static_cast<int32_t>(pad->info.displayheight)};
  return kStatusOk;
}

int CheckStoreNumber(const PadDesk* pad, uint32_t store, RECT* rect) {
  if (store >= TotalStores(pad)) return kStatusInvalidArgument;
  // Stores below mfg33 use displayheight and the next mfg45 stores use displayheight2. For
  // example, with mfg33 2 and mfg45 3, store 2 is the first of the second group and store 5 fails.
  const uint32_t height = store < pad->info.mfg33 ? pad->info.displayheight : pad->info.displayheight2;
  *rect = RECT{0, 0, static_cast<int32_t>(pad->info.displaywidth), static_cast<int32_t>(height)};
  return kStatusOk;
}

}  // namespace vx::commands
