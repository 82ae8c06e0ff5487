#pragma once
#include <cstdint>

#include "commands/image/bitmap_desc.h"
#include "commands/rect.h"

struct PadDesk;

// The pad commands that act on display memories and image stores. Each takes
// the pad's index and returns 0 or a negative status: -8 for an index no
// descriptor has, -5 for a pad that is not open, then the command's own codes.
namespace vx::commands {

// Display memory `display` exists: its rectangle (0, 0, memory width, memory
// height) in *rect and 0, else -23.
int CheckDisplayNumber(const PadDesk* pad, uint32_t display, RECT* rect);
// Store `store` exists: its rectangle in *rect (memory width by memory height
// for full-size stores, by visible height for display-size ones) and 0, else -3.
int CheckStoreNumber(const PadDesk* pad, uint32_t store, RECT* rect);

// Conversion modes of APIConvertImage.
inline constexpr int kConvertToPadDepth = 0;
inline constexpr int kConvertTo24bpp = 1;
inline constexpr int kConvertTo1bpp = 2;
// Converts `src` into `dst` (header only when dst->bmBits is null). Only the
// pad-depth mode needs a pad, and it need not be open.
int APIConvertImage(int padIndex, int mode, const BITMAP* src, BITMAP* dst);

// Copies `srcRect` (null: all) of display `source` to (x, y) of display `target`.
int APICopyDisplay(int padIndex, uint32_t target, uint32_t source, int32_t x, int32_t y, const RECT* srcRect);
// Copies `srcRect` (null: the whole store) of store `source` to (x, y) of store `target`.
int APICopyStoredImage(int padIndex, uint32_t target, uint32_t source, int32_t x, int32_t y, const RECT* srcRect);
// Draws an image at (x, y) of the current draw display memory.
int APIDrawImage(int padIndex, int32_t x, int32_t y, const BITMAP* bmp);
// Draws `srcRect` (null: all) of a store at (x, y) of display memory 0.
int APIDrawStoredImage(int padIndex, uint32_t store, int32_t flag, int32_t x, int32_t y, const RECT* srcRect);
// Fills the draw display memory, or `rect` of it, with a 0x00BBGGRR colour.
int APIEraseDisplay(int padIndex, uint32_t colour, const RECT* rect);
// Which memory is drawn into and which is shown.
int APIGetDisplay(int padIndex, uint32_t* drawDisplay, uint32_t* showDisplay);

// Offset value of APISetDisplay: keep the current scroll offset.
inline constexpr uint32_t kKeepOffset = 0xFFFFFFFFu;
// Overlay arguments of APISetDisplay that mean "keep the current overlay".
// kKeepAll together with kKeepOffset for both offsets sets only the memories.
inline const RECT* const kKeepAll = reinterpret_cast<const RECT*>(static_cast<uintptr_t>(0xFFFFFFFFu));
inline const RECT* const kKeepOverlay = reinterpret_cast<const RECT*>(static_cast<uintptr_t>(0xFFFFFFFEu));
// Chooses draw and shown memories, scroll offsets and the overlay rectangle
// (null: no overlay).
int APISetDisplay(int padIndex, uint32_t drawDisplay, uint32_t showDisplay, uint32_t xOffset, uint32_t yOffset,
                  const RECT* overlay);

// Backlight value to use: the pad's configured default.
inline constexpr uint32_t kBacklightDefault = 0xFFFFFFFEu;
// Sets the backlight; *value receives what the pad took.
int APISetDisplayBacklight(int padIndex, uint32_t* value);

// The 16-byte hash the pad keeps for a store.
int APIGetImageHash(int padIndex, uint32_t store, uint8_t* hash);
// All stores at once (one bit per store) instead of one store.
inline constexpr uint32_t kAllStores = 0xFFFFFFFFu;
int APIGetImageProtect(int padIndex, uint32_t store, uint32_t* value);
int APISetImageProtect(int padIndex, uint32_t store, uint32_t value);

// Inverts `rect` of the draw display memory.
int APIInvertImage(int padIndex, const RECT* rect);

// Slide time meaning "every slide carries its own time in the list".
inline constexpr uint32_t kSlideTimePerSlide = 0xFFFFFFFFu;
// Configures the slideshow: startmode 0..3, slide time in ms, slidenum slides
// in `list` (store numbers, or store/time pairs).
int APISetSlideshow(int padIndex, uint32_t startmode, uint32_t slidetime, uint32_t slidenum, const uint8_t* list);

// The interface identifier that may stand for a store number (sent as is).
inline constexpr uint32_t kInterfaceStore = 0x14122004u;
// Writes an image (null: none, only the clear) at (x, y) of a store, then the
// store's 16-byte hash when one is given.
int APIStoreImage(int padIndex, uint32_t store, int32_t x, int32_t y, int32_t clear, const BITMAP* bmp,
                  const uint8_t* hash);

// The pad's RSA key query (the cryptography commands' key-length function),
// which decides whether an old Varen can store images. Returns 0 and the first
// word of the answer, or an error (-28: the pad has no key). The pad's own
// function 17 unless a test puts another in place (null restores it).
using RsaKeyInfoQuery = int (*)(int padIndex, uint32_t* firstWord);
void SetRsaKeyInfoQuery(RsaKeyInfoQuery query);

}  // namespace vx::commands
