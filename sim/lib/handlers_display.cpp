// Display memories and image stores: images (0x84 + 0x60 data, 0x89 + 0x70
// data), image end (0x85), drawing a store (0x8A), copies (0x8C, 0xA1),
// erasing (0x86, 0xA6), inverting (0x8B), choosing memories (0xA0), store
// hashes (0xA2, 0xA3), write protection (0xA5) and the slideshow (0xA4).
#include <algorithm>

#include "pad.h"
#include "pen_encoder.h"

namespace vxsim {

namespace {

// Bytes 1-4 of the 0x98 answer while a content-signing session runs.
constexpr uint32_t kRefusedContentSigning = 0x106;
// The interface identifier a host may name instead of a store number: the
// pad's extra store, the one after the regular stores.
constexpr uint32_t kExtraStoreAlias = 0x14122004;

// Reads the four bytes at `at` as GetU32 does and reinterprets them as signed, so coordinates such
// as 0xFFFFFFFF come out as -1.
int32_t I32(const Bytes& m, size_t at) { return static_cast<int32_t>(GetU32(m, at)); }

// Turns left/top/width/height into edge form, e.g. (10, 20, 30, 40) gives {10, 20, 40, 60}.
Rect RectWH(int32_t l, int32_t t, int32_t w, int32_t h) { return Rect{l, t, l + w, t + h}; }

// True when the rectangle lies within a w by h surface and is not inverted. Edges equal to the
// size pass, so right = 320 fits a 320-wide surface, and zero-width or zero-height rectangles are
// accepted.
bool Inside(const Rect& r, uint32_t w, uint32_t h) {
  return r.left >= 0 && r.top >= 0 && r.right <= static_cast<int32_t>(w) && r.bottom <= static_cast<int32_t>(h) &&
         r.left <= r.right && r.top <= r.bottom;
}

// Callers return at once when this is true. The refusal is 5 bytes: the refused code, then a
// 32-bit word from byte 1. Without a signing session it sends nothing.
bool RefuseWhileContentSigning(Pad& pad, const PadState& st) {
  if (!st.contentSigning) return false;
  Bytes m(5, 0);
  m[0] = result::kRefused;
  PutU32(m, 1, kRefusedContentSigning);
  pad.Reply(std::move(m));
  return true;
}

// Null when drawDisplay does not name an existing display, for example when there are no displays;
// callers then answer kError.
Surface* DrawMemory(PadState& st) {
  return st.drawDisplay < st.displays.size() ? &st.displays[st.drawDisplay] : nullptr;
}

// Store number from the wire; the extra store answers to its alias too.
bool StoreIndex(const PadState& st, uint32_t n, uint32_t& idx) {
  // The alias maps to totalStores(), the index of the extra store that InitIdentity appends after
  // the regular stores.
  if (n == kExtraStoreAlias) n = st.info.totalStores();
  if (n >= st.stores.size()) return false;
  idx = n;
  return true;
}

// Called after every pixel change to a store so that 0xA3 reads match the content; 0xA2 instead
// sets the hash directly.
void Rehash(ImageStore& s) { s.hash = s.image.Md5(); }

// Builds a 19-byte reply: the result code, the store number as the host sent it, the hash bytes
// from offset 2, and a flag in the last byte.
void ReplyHash(Pad& pad, uint32_t store, const ImageStore& s) {
  Bytes m(19, 0);
  m[0] = result::kHash;
  m[1] = static_cast<uint8_t>(store);
  std::copy(s.hash.begin(), s.hash.end(), m.begin() + 2);
  m[18] = 1;  // the hash is held in non-volatile memory
  pad.Reply(std::move(m));
}

// Sends two 32-bit words at bytes 1 and 5: either (store, flag) or (sub-function, mask), depending
// on the HandleProtect case.
void ReplyProtect(Pad& pad, uint32_t first, uint32_t second) {
  Bytes m(9, 0);
  m[0] = result::kProtect;
  PutU32(m, 1, first);
  PutU32(m, 5, second);
  pad.Reply(std::move(m));
}

// Bit i is set for each protected regular store i below 32; the extra store is never included.
// With stores 0 and 2 protected the mask is 5.
uint32_t ProtectMask(const PadState& st) {
  uint32_t mask = 0;
  for (uint32_t i = 0; i < st.info.totalStores() && i < 32; ++i)
    if (st.stores[i].protect) mask |= 1u << i;
  return mask;
}

// ---------------------------------------------------------------------------
// Image transfers

void FinishTransfer(Pad& pad, PadState& st) {
  // Precondition: st.transfer is set and its decoder is done. The pixels go either to the chosen
  // store, which is then rehashed, or to the current draw memory.
  ImageTransfer& t = *st.transfer;
  const auto& px = t.decoder->pixels();
  if (t.toStore) {
    ImageStore& s = st.stores[t.store];
    s.image.PutImage(t.x, t.y, t.width, t.height, px);
    Rehash(s);
    pad.Ack(result::kImageStored);
  } else if (pad.config().failDrawnImages) {
    pad.Ack(result::kError);
  } else {
    // The draw memory is looked up again here because 0xA0 may have changed it mid-transfer. If it
    // no longer exists, the pixels are dropped but the image is still acknowledged as drawn.
    if (Surface* mem = DrawMemory(st)) mem->PutImage(t.x, t.y, t.width, t.height, px);
    pad.Ack(result::kImageDrawn);
  }
  // Reset comes last because `t` and `px` refer into the transfer; afterwards FeedTransfer ignores
  // further data.
  st.transfer.reset();
}

void FeedTransfer(Pad& pad, PadState& st, const Bytes& msg, bool toStore) {
  // Data of the other kind (0x60 while a store transfer is open, or the reverse) is dropped
  // silently.
  if (!st.transfer || st.transfer->toStore != toStore) return;  // stray data: nothing to answer
  ImageStreamDecoder& d = *st.transfer->decoder;
  // A data message carries at most 62 (layout 1) or 60 (layout 2) bytes;
  // anything after that is slot padding of a buffered block.
  size_t from = d.chunkLayout() == 2 ? 2 : 1, most = d.chunkLayout() == 2 ? 60 : 62;
  // For example, a 64-byte layout-1 message feeds bytes 1 to 62 (62 bytes). A message holding only
  // its command byte feeds nothing.
  if (msg.size() > from) d.Feed(msg.data() + from, std::min(msg.size() - from, most));
  // A decode failure abandons the transfer with a single kError, so the host must restart with a
  // new 0x84 or 0x89.
  if (d.failed()) {
    st.transfer.reset();
    return pad.Ack(result::kError);
  }
  if (d.done()) FinishTransfer(pad, st);
}

// Header: x and y at bytes 1 and 5, width and height at 9 and 13, and two decoder header words at
// 17 and 21. The target area is checked against the draw memory current at this moment.
void HandleDrawImage(Pad& pad, PadState& st, const Bytes& msg) {
  if (RefuseWhileContentSigning(pad, st)) return;
  Surface* mem = DrawMemory(st);
  if (msg.size() < 25 || !mem) return pad.Ack(result::kError);
  auto t = std::make_unique<ImageTransfer>();
  t->x = I32(msg, 1);
  t->y = I32(msg, 5);
  t->width = GetU32(msg, 9);
  t->height = GetU32(msg, 13);
  ImageHeader h{GetU32(msg, 17), GetU32(msg, 21), t->width, t->height, t->x};
  if (!Inside(RectWH(t->x, t->y, static_cast<int32_t>(t->width), static_cast<int32_t>(t->height)), mem->width(),
              mem->height()))
    return pad.Ack(result::kError);
  t->decoder = ImageStreamDecoder::Create(h, nullptr);
  if (!t->decoder) return pad.Ack(result::kError);
  // Replaces any unfinished transfer without answering it.
  st.transfer = std::move(t);
  // The plain acknowledgement goes first, so an image needing no data gets its ack and then its
  // completion result at once.
  pad.Ack();
  if (st.transfer->decoder->done()) FinishTransfer(pad, st);
}

void HandleDrawData(Pad& pad, PadState& st, const Bytes& msg) { FeedTransfer(pad, st, msg, false); }

// Unlike 0x84, this command is not refused during content signing. The store number is at byte 17,
// and a protected store answers kProtect before anything else is parsed.
void HandleStoreImage(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 33) return pad.Ack(result::kError);
  uint32_t idx = 0;
  if (!StoreIndex(st, GetU32(msg, 17), idx)) return pad.Ack(result::kError);
  ImageStore& s = st.stores[idx];
  if (s.protect) return pad.Ack(result::kProtect);
  auto t = std::make_unique<ImageTransfer>();
  t->toStore = true;
  t->store = idx;
  t->x = I32(msg, 1);
  t->y = I32(msg, 5);
  t->width = GetU32(msg, 9);
  t->height = GetU32(msg, 13);
  // A nonzero word at byte 21 clears the whole store to white before any data arrives; the decoder
  // header words follow at 25 and 29.
  t->clear = GetU32(msg, 21) != 0;
  if (!Inside(RectWH(t->x, t->y, static_cast<int32_t>(t->width), static_cast<int32_t>(t->height)), s.image.width(),
              s.image.height()))
    return pad.Ack(result::kError);
  ImageHeader h{GetU32(msg, 25), GetU32(msg, 29), t->width, t->height, t->x};
  t->decoder = ImageStreamDecoder::Create(h, nullptr);
  if (!t->decoder) return pad.Ack(result::kError);
  if (t->clear) s.image.Fill(kWhite565);
  pad.Ack();
  // When there is no data, the store keeps the cleared content and st.transfer is left unchanged.
  if (t->decoder->done()) {
    // Nothing to transfer (a clear): no completion result follows.
    Rehash(s);
    return;
  }
  st.transfer = std::move(t);
}

void HandleStoreData(Pad& pad, PadState& st, const Bytes& msg) { FeedTransfer(pad, st, msg, true); }

// Only acknowledges; completion of a transfer is reported by FinishTransfer, not here.
void HandleImageEnd(Pad& pad, PadState&, const Bytes&) { pad.Ack(); }

// ---------------------------------------------------------------------------
// Drawing inside the pad

void HandleDrawStored(Pad& pad, PadState& st, const Bytes& msg) {
  // Layout: store at byte 1, invert flag at 5, destination x and y at 9 and 13, and the source
  // rectangle (left, top, width, height) at 17 to 29.
  if (RefuseWhileContentSigning(pad, st)) return;
  uint32_t idx = 0;
  if (msg.size() < 33 || !StoreIndex(st, GetU32(msg, 1), idx) || st.displays.empty()) return pad.Ack(result::kError);
  const Surface& src = st.stores[idx].image;
  Rect area = RectWH(I32(msg, 17), I32(msg, 21), I32(msg, 25), I32(msg, 29));
  // Only the source area is checked; the destination position is passed to Blit unchecked.
  if (!Inside(area, src.width(), src.height())) return pad.Ack(result::kError);
  int32_t x = I32(msg, 9), y = I32(msg, 13);
  // Always draws into display 0, whatever memory 0xA0 selected for drawing.
  Surface& mem = st.displays[0];
  mem.Blit(src, area, x, y);
  if (GetU32(msg, 5) != 0) mem.InvertRect(RectWH(x, y, area.width(), area.height()));  // flag 1: inverted
  pad.Ack();
}

void HandleCopyDisplay(Pad& pad, PadState& st, const Bytes& msg) {
  // Byte 1 is the destination display and byte 2 the source.
  if (msg.size() < 3 || msg[1] >= st.displays.size() || msg[2] >= st.displays.size()) return pad.Ack(result::kError);
  Surface& to = st.displays[msg[1]];
  const Surface& from = st.displays[msg[2]];
  Rect area{0, 0, static_cast<int32_t>(from.width()), static_cast<int32_t>(from.height())};
  int32_t x = 0, y = 0;
  // A message of at least 27 bytes carries the destination x and y and a source rectangle; a
  // shorter one copies the whole source to 0,0.
  if (msg.size() >= 27) {
    x = I32(msg, 3);
    y = I32(msg, 7);
    area = RectWH(I32(msg, 11), I32(msg, 15), I32(msg, 19), I32(msg, 23));
    if (!Inside(area, from.width(), from.height())) return pad.Ack(result::kError);
  }
  to.Blit(from, area, x, y);
  pad.Ack();
}

void HandleCopyStore(Pad& pad, PadState& st, const Bytes& msg) {
  uint32_t src = 0, dst = 0;
  // Store numbers here are single bytes, so the extra-store alias cannot be named; only the
  // destination's protection is checked.
  if (msg.size() < 3 || !StoreIndex(st, msg[1], src) || !StoreIndex(st, msg[2], dst)) return pad.Ack(result::kError);
  ImageStore& to = st.stores[dst];
  const Surface& from = st.stores[src].image;
  if (to.protect) return pad.Ack(result::kProtect);
  Rect area{0, 0, static_cast<int32_t>(from.width()), static_cast<int32_t>(from.height())};
  int32_t x = 0, y = 0;
  // A rectangle is read only when byte 3 is zero and at least 28 bytes are present; otherwise the
  // whole source is copied to 0,0.
  if (msg.size() >= 28 && msg[3] == 0) {
    x = I32(msg, 4);
    y = I32(msg, 8);
    area = RectWH(I32(msg, 12), I32(msg, 16), I32(msg, 20), I32(msg, 24));
    if (!Inside(area, from.width(), from.height())) return pad.Ack(result::kError);
  }
  to.image.Blit(from, area, x, y);
  Rehash(to);
  pad.Ack();
}

void HandleErase(Pad& pad, PadState& st, const Bytes& msg) {
  Surface* mem = DrawMemory(st);
  if (msg.size() < 5 || !mem) return pad.Ack(result::kError);
  // Colour: the low 16 bits of the word at byte 1.
  mem->Fill(static_cast<uint16_t>(GetU32(msg, 1)));
  pad.Ack();
}

void HandleEraseRect(Pad& pad, PadState& st, const Bytes& msg) {
  Surface* mem = DrawMemory(st);
  if (msg.size() < 21 || !mem) return pad.Ack(result::kError);
  // The rectangle is given as left, top, width and height at bytes 5 to 17; the colour word is at
  // byte 1.
  Rect r = RectWH(I32(msg, 5), I32(msg, 9), I32(msg, 13), I32(msg, 17));
  if (!Inside(r, mem->width(), mem->height())) return pad.Ack(result::kError);
  mem->FillRect(r, static_cast<uint16_t>(GetU32(msg, 1)));
  pad.Ack();
}

void HandleInvert(Pad& pad, PadState& st, const Bytes& msg) {
  Surface* mem = DrawMemory(st);
  if (msg.size() < 17 || !mem) return pad.Ack(result::kError);
  // Unlike 0xA6, this rectangle is sent as edges (left, top, right, bottom), not as a width and
  // height.
  Rect r{I32(msg, 1), I32(msg, 5), I32(msg, 9), I32(msg, 13)};
  if (!Inside(r, mem->width(), mem->height())) return pad.Ack(result::kError);
  mem->InvertRect(r);
  pad.Ack();
}

void HandleSetDisplay(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 9 || msg[1] >= st.displays.size() || msg[2] >= st.displays.size()) return pad.Ack(result::kError);
  const ModelInfo& m = st.info;
  st.showDisplay = msg[1];
  st.drawDisplay = msg[2];
  // Scroll offsets are clamped to the part of memory not shown; for example, memHeight 800 with
  // visHeight 480 allows scrollY up to 320.
  st.scrollY = std::min<uint32_t>(GetU16(msg, 3), m.memHeight - m.visHeight);
  // Without the 27-byte form, scrollX keeps its previous value.
  if (msg.size() >= 27) st.scrollX = std::min<uint32_t>(GetU16(msg, 25), m.memWidth - m.visWidth);
  // The overlay needs both a nonzero word at byte 5 and a full rectangle at 9 to 21; otherwise its
  // rectangle is emptied.
  st.overlay = GetU32(msg, 5) != 0 && msg.size() >= 25;
  st.overlayRect = st.overlay ? RectWH(I32(msg, 9), I32(msg, 13), I32(msg, 17), I32(msg, 21)) : Rect{};
  NoteScroll(st);
  pad.Ack();
}

// ---------------------------------------------------------------------------
// Stores: hashes and protection

void HandleWriteHash(Pad& pad, PadState& st, const Bytes& msg) {
  uint32_t idx = 0;
  // The 16 bytes at 2 to 17 are stored as given, without checking them against the image.
  if (msg.size() < 18 || !StoreIndex(st, msg[1], idx)) return pad.Ack(result::kError);
  std::copy(msg.begin() + 2, msg.begin() + 18, st.stores[idx].hash.begin());
  ReplyHash(pad, msg[1], st.stores[idx]);
}

void HandleReadHash(Pad& pad, PadState& st, const Bytes& msg) {
  uint32_t idx = 0;
  if (msg.size() < 2 || !StoreIndex(st, msg[1], idx)) return pad.Ack(result::kError);
  ReplyHash(pad, msg[1], st.stores[idx]);
}

void HandleProtect(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 5) return pad.Ack(result::kError);
  uint32_t total = st.info.totalStores();
  // Bits for existing regular stores, e.g. 5 stores give 0x1F. The branch avoids a shift by 32.
  uint32_t all = total >= 32 ? 0xFFFFFFFFu : (1u << total) - 1;
  switch (GetU32(msg, 1)) {
    case 0: {  // read one store
      uint32_t n = GetU32(msg, 5);
      // Only regular stores can be read or set singly; the extra store has no bit.
      if (msg.size() < 9 || n >= total) return pad.Ack(result::kError);
      return ReplyProtect(pad, n, st.stores[n].protect ? 1 : 0);
    }
    case 1: {  // set one store
      uint32_t n = GetU32(msg, 5);
      if (msg.size() < 13 || n >= total) return pad.Ack(result::kError);
      st.stores[n].protect = GetU32(msg, 9) != 0;
      return ReplyProtect(pad, n, st.stores[n].protect ? 1 : 0);
    }
    case 2:  // read all
      // The first reply word repeats the sub-function, and the second holds the mask.
      return ReplyProtect(pad, 2, ProtectMask(st));
    case 3: {  // set all
      if (msg.size() < 13) return pad.Ack(result::kError);
      // The mask is the word at byte 9; bits above the store count are dropped, and the reply
      // reports the resulting mask.
      uint32_t mask = GetU32(msg, 9) & all;
      for (uint32_t i = 0; i < total && i < 32; ++i) st.stores[i].protect = (mask >> i) & 1;
      return ReplyProtect(pad, 3, ProtectMask(st));
    }
    default:
      return pad.Ack(result::kError);
  }
}

// ---------------------------------------------------------------------------
// Slideshow

void HandleSlideshow(Pad& pad, PadState& st, const Bytes& msg) {
  if (msg.size() < 5) return pad.Ack(result::kError);
  // Sub-functions: 0 stops, 1 starts, 2 and 3 configure, and 4 supplies list bytes 32 onward ahead
  // of a later 2 or 3.
  switch (GetU32(msg, 1)) {
    case 0:
      st.slideshowRunning = false;
      return pad.Ack();
    case 1:
      st.slideshowRunning = true;
      return pad.Ack();
    case 2:
    case 3: {
      if (msg.size() < 17) return pad.Ack(result::kError);
      st.slideStartMode = GetU32(msg, 5);
      st.slideTime = GetU32(msg, 9);
      // The start mode is at byte 5, the time at 9 and the list length at 13, capped at 64. The
      // first 32 list bytes come from byte 17.
      uint32_t len = std::min<uint32_t>(GetU32(msg, 13), 64);
      // Entries 32 onward are taken from the list an earlier sub-function 4 left. For length 40
      // they come from the eight bytes it stored first; anything not supplied stays zero.
      Bytes tail = st.slideList.size() > 32 ? Bytes(st.slideList.begin() + 32, st.slideList.end()) : Bytes{};
      st.slideList.assign(len, 0);
      for (uint32_t i = 0; i < len && i < 32 && 17 + i < msg.size(); ++i) st.slideList[i] = msg[17 + i];
      for (uint32_t i = 32; i < len && i - 32 < tail.size(); ++i) st.slideList[i] = tail[i - 32];
      st.slideshowRunning = st.slideStartMode != 0;
      {
        const ModelInfo& m = st.info;
        // Sub-function 3 always selects pairs; so does a Trell model with firmware 0.11 or later,
        // or any Faxon model.
        const bool pairModel = (m.family == Family::kTrell && (m.fwMajor > 0 || m.fwMinor >= 11)) ||
                               m.family == Family::kFaxon;
        st.slidePairs = GetU32(msg, 1) == 3 || pairModel;
      }
      return pad.Ack();
    }
    case 4:  // list bytes 32.. of the next configuration
      // Sets 32 zero placeholders followed by up to 32 bytes from byte 17, which the next 2 or 3
      // keeps as its tail.
      st.slideList.assign(32, 0);
      for (size_t i = 0; i < 32 && 17 + i < msg.size(); ++i) st.slideList.push_back(msg[17 + i]);
      return pad.Ack();
    default:
      return pad.Ack(result::kError);
  }
}

}  // namespace

// Maps each command byte to its handler; 0x60 and 0x70 carry image data for the transfer opened by
// 0x84 or 0x89.
void RegisterDisplayHandlers(HandlerTable& t) {
  t[0x84] = &HandleDrawImage;
  t[0x60] = &HandleDrawData;
  t[0x85] = &HandleImageEnd;
  t[0x89] = &HandleStoreImage;
  t[0x70] = &HandleStoreData;
  t[0x8A] = &HandleDrawStored;
  t[0x8C] = &HandleCopyDisplay;
  t[0xA1] = &HandleCopyStore;
  t[0x86] = &HandleErase;
  t[0xA6] = &HandleEraseRect;
  t[0x8B] = &HandleInvert;
  t[0xA0] = &HandleSetDisplay;
  t[0xA2] = &HandleWriteHash;
  t[0xA3] = &HandleReadHash;
  t[0xA5] = &HandleProtect;
  t[0xA4] = &HandleSlideshow;
}

}  // namespace vxsim
