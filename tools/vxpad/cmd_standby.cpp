// vxpad standby: the picture (or slideshow) the pad shows when no
// application drives it; vxpad stores: what the pad's image stores hold.
#include <cstdio>
#include <string>
#include <vector>

#include "VXPadLib.h"
#include "commands.h"
#include "library.h"
#include "wide_text.h"

namespace vxtool {

namespace {

// Bits of a store's state as VXDisplayGetStoreInfo reports it; RunStores prints all four,
// RunStandby uses kFullSize and kStandby to pick slide stores.
constexpr int kFullSize = 1, kProtected = 2, kHoldsImage = 4, kStandby = 8;

// store is the index passed to VXDisplayGetStoreInfo, target that call's result, which
// VXDisplaySetTarget later takes to draw into the store.
struct StoreEntry {
  int store = 0;
  int target = 0;
  int state = 0;
  std::string owner;
};

std::vector<StoreEntry> ReadStores() {
  // Index -1 with null outputs yields the count; each index from 0 to count - 1 is then read for
  // its state and owner.
  const int count = Check(VXDisplayGetStoreInfo(-1, nullptr, nullptr), "counting the image stores");
  std::vector<StoreEntry> stores;
  for (int n = 0; n < count; ++n) {
    StoreEntry e;
    e.store = n;
    // Zeroed so the name ends inside the buffer; ToUtf8 is given the same bound of 256.
    VXWCHAR owner[256] = {};
    e.target = Check(VXDisplayGetStoreInfo(n, &e.state, owner), "reading image store " + std::to_string(n));
    e.owner = ToUtf8(owner, 256);
    stores.push_back(e);
  }
  return stores;
}

}  // namespace

int RunStandby(const Arguments& args) {
  const std::vector<std::string>& files = args.Positional();
  if (files.empty()) throw UsageError("standby needs at least one FILE");
  const int index = PadIndex(args);
  const bool slideshow = files.size() > 1;
  // With several files the default is 5000 and the minimum 100; with one file both are 0. The
  // maximum is 300000 either way.
  const int interval = args.Int("interval", slideshow ? 5000 : 0, slideshow ? 100 : 0, 300000);

  Library library(PortList(args));
  library.PadCount();
  OpenPad open(index, true);
  if (!slideshow) {
    Check(VXDisplaySetStandbyImageFromFileEx(ToWide(files.front()).c_str(), interval),
          "setting \"" + files.front() + "\" as the standby image");
    std::printf("standby image set on pad %d\n", index);
    return 0;
  }

  // The slides go into the standby store and the display-size stores after it.
  std::vector<StoreEntry> slides;
  bool afterStandby = false;
  for (const StoreEntry& e : ReadStores()) {
    // Once a store flagged kStandby is seen the flag stays set, so every later store is a
    // candidate too, the standby store included.
    afterStandby = afterStandby || (e.state & kStandby) != 0;
    // Display-size stores are taken in order until there is one per file. E.g. states 1, 12, 2, 1,
    // 0 with three files take stores 1, 2 and 4.
    if (afterStandby && !(e.state & kFullSize) && slides.size() < files.size()) slides.push_back(e);
  }
  if (slides.size() < files.size()) {
    throw ToolError("pad " + std::to_string(index) + " has room for " + std::to_string(slides.size()) +
                    " slides, not " + std::to_string(files.size()));
  }
  // Store numbers joined with commas, a trailing comma included, e.g. "1,2,4," for the example
  // above.
  std::string list;
  for (size_t k = 0; k < files.size(); ++k) {
    Check(VXDisplaySetTarget(slides[k].target), "choosing image store " + std::to_string(slides[k].store));
    Check(VXDisplaySetImageFromFile(0, 0, ToWide(files[k]).c_str()), "putting \"" + files[k] + "\" into a store");
    list += std::to_string(slides[k].store) + ",";
  }
  // Target 0 is set again before configuring the show.
  Check(VXDisplaySetTarget(0), "choosing the display");
  // The count printed is the one the library returns, not files.size().
  const int shown = Check(VXDisplayConfigSlideShow(ToWide(list).c_str(), interval), "setting the slideshow");
  std::printf("slideshow of %d images set on pad %d\n", shown, index);
  return 0;
}

int RunStores(const Arguments& args) {
  const int index = PadIndex(args);
  Library library(PortList(args));
  library.PadCount();
  // Opened without erasing, so listing the stores leaves the display as it is.
  OpenPad open(index, false);
  const std::vector<StoreEntry> stores = ReadStores();
  if (stores.empty()) {
    std::printf("pad %d has no image stores\n", index);
    return 0;
  }
  std::printf("store  target  size          protected  image  owner\n");
  for (const StoreEntry& e : stores) {
    // A store without kFullSize shows as "display"; an empty owner shows as "-".
    std::printf("%5d  %6d  %-12s  %-9s  %-5s  %s%s\n", e.store, e.target,
                (e.state & kFullSize) ? "full" : "display", (e.state & kProtected) ? "yes" : "no",
                (e.state & kHoldsImage) ? "yes" : "no", e.owner.empty() ? "-" : e.owner.c_str(),
                (e.state & kStandby) ? "  (standby)" : "");
  }
  return 0;
}

}  // namespace vxtool
