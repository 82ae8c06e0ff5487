// Everything the virtual pad remembers. Guarded by Pad's mutex; handlers
// receive it already locked.
#pragma once

#include <array>
#include <chrono>
#include <map>
#include <set>
#include <memory>
#include <string>
#include <vector>

#include "bytes.h"
#include "image_decoder.h"
#include "model_table.h"
#include "surface.h"

namespace vxsim {

struct CryptoPad;

constexpr int kSignWindows = 10;
constexpr int kHotspots = 100;
// Power-on patterns (Surface::FillPattern): display memory n has seed n,
// a store started with an earlier session's picture seed kStoredPatternSeed + n.
constexpr uint32_t kStoredPatternSeed = 8;

struct ImageStore {
  Surface image;
  std::array<uint8_t, 16> hash{};  // see docs/pad-protocol.md for the rule
  bool protect = false;
};

// An image transfer in progress (0x84 or 0x89 header, then 0x60 / 0x70 data).
struct ImageTransfer {
  bool toStore = false;
  int32_t x = 0, y = 0;
  uint32_t width = 0, height = 0;
  uint32_t store = 0;
  bool clear = false;
  std::unique_ptr<ImageStreamDecoder> decoder;
};

struct PadHotspot {
  bool used = false;
  Rect rect;          // display-memory coordinates
  bool scroll = false;
  uint8_t extra = 0;  // byte 5 of the wire record
};

struct PadState {
  ModelInfo info;
  uint32_t padId = 0;
  std::string serial;  // up to 16 characters

  std::map<uint8_t, Bytes> params;  // generic pad parameters (value bytes)

  std::vector<Surface> displays;
  std::vector<ImageStore> stores;
  uint32_t drawDisplay = 0, showDisplay = 0;
  uint32_t scrollX = 0, scrollY = 0;
  bool overlay = false;
  Rect overlayRect;
  std::unique_ptr<ImageTransfer> transfer;

  uint32_t led = 1;
  uint32_t nfcMode = 0;
  uint32_t backlight = 200;
  uint32_t sampleRate = 125;

  // Signature capture.
  bool capturing = false;
  bool contentSigning = false;  // started with 0xA8: image commands are refused
  std::array<bool, kSignWindows> windowActive{};
  uint32_t sampleCounter = 0;
  // When the tick numbered sampleCounter is due on the pad's clock (the
  // live pen catches the counter up from there after a pause).
  std::chrono::steady_clock::time_point counterDue{};
  int32_t inkOffsetX = 0, inkOffsetY = 0;
  uint32_t inkWidth = 1;
  uint16_t inkColour = kBlack565;
  bool havePenPos = false;
  int32_t lastInkX = 0, lastInkY = 0;
  std::array<uint8_t, 64> hash1{};  // object 15: the document hash of the next capture

  // Pad-side hotspots, pen scrolling and keypad.
  std::array<PadHotspot, kHotspots> hotspots{};
  bool penScroll = false;  // pad-side hotspot handling with pen scrolling
  bool dragging = false;   // the current stroke scrolls the display
  int32_t dragX = 0, dragY = 0;
  Rect scrollArea;
  std::vector<uint8_t> keypadEntries;
  // Every screen position the pad took, in order (x, y), however it moved:
  // the host's display selection or the pen. Kept to the last kScrollTrail.
  static constexpr size_t kScrollTrail = 4096;
  std::vector<std::array<uint32_t, 2>> scrollTrail;

  // Slideshow.
  bool slideshowRunning = false;
  bool slidePairs = false;  // the list holds (store | 0x40 for seconds, count) pairs
  uint32_t slideStartMode = 0, slideTime = 0;
  Bytes slideList;

  std::vector<std::string> logTexts;

  // PadConfig::signingDataOutsideWindows.
  bool signingDataOutsideWindows = false;

  // Refused with 0x98 (PadConfig::refuseCommands, refuseParameters).
  std::set<uint8_t> refusedCommands;
  std::set<uint8_t> refusedParameters;

  // RSA pads only (PadConfig::rsa): keys, passwords, session key.
  std::shared_ptr<CryptoPad> crypto;

  // Statistics for tests and diagnostics.
  uint64_t commandsHandled = 0;
  uint64_t unknownCommands = 0;
};

}  // namespace vxsim
