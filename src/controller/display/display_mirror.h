#pragma once
// DisplayMirror: everything the controller keeps about the open pad's
// display memories and image stores. It exists while a pad is open; the
// controller forwards the Display operations that concern targets and
// buffers to it. Its operations log under the controller's names
// ("CVXPad::SetBuffers()") and return controller codes.
//
// Buffer numbers are the pad's display memories. Targets are what the
// application chooses: 0 the shown one of memories 0 and 1, 1 the other,
// 2 memory 2, then the stores, and kTargetHostOnly.
#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controller/display/buffer_bitmap.h"
#include "controller/display/display_targets.h"
#include "controller/display/store_bitmap.h"
#include "link/pad_desk.h"

namespace vx::controller {

class CVXPad;

class DisplayMirror {
 public:
  static constexpr int kMaxBuffers = 8;
  static constexpr int kMaxFullStores = 10;
  static constexpr int kMaxDisplayStores = 32;

  // `info` is the open pad's record; the counts are the controller's
  // (already limited to 8, 10 and 32).
  DisplayMirror(CVXPad& owner, int padIndex, const PadInfo& info, int displays, int fullStores, int displayStores);
  ~DisplayMirror();
  DisplayMirror(const DisplayMirror&) = delete;
  DisplayMirror& operator=(const DisplayMirror&) = delete;

  // Builds the table and the bitmaps: 0, kCtlOutOfMemory or kCtlResource.
  int Build();
  // Which memory the pad draws into and shows now (APIGetDisplay).
  int ReadPadDisplays();

  // ---- State that other areas of the controller set ----------------------
  // Display rotation in force (0 or 180).
  int rotation = 0;
  // Content-signing state; drawing is refused outside its drawing states.
  int contentSigningState = 0;
  // Signature capture state (1 capturing, 2 ... as the capture defines).
  int signState = 0;
  // Signature points waiting on the pad (the Varen cannot copy meanwhile).
  bool pointsPending = false;
  // Keypad hotspots are inverted by the host and one is active: only the
  // foreground may be the target then.
  bool keypadInversionActive = false;
  // Told when the shown buffer's scroll position moved.
  std::function<void(int x, int y)> scrollPosChanged;

  // ---- Targets ---------------------------------------------------------------
  const DisplayTargetTable& Table() const { return table_; }
  int SetTarget(int target);
  int TargetWidth() const;
  int TargetHeight() const;
  // The table as signature capture saves it to restore the target later.
  void SaveTable() { savedTable_ = table_; }
  const std::optional<DisplayTargetTable>& SavedTable() const { return savedTable_; }
  void RestoreTable();

  // ---- Drawing ----------------------------------------------------------------
  int DrawInCurrentTarget(int x, int y, const BITMAP* image);
  int DrawInBuffer(int x, int y, const BITMAP* image);
  int SetBuffers(int draw, int shown, int x, int y, const Rect* overlay);
  // The pad moved the shown memory to `position` by itself (pen
  // scrolling): the mirror follows, and the move is told like any other.
  int PadScrolled(Point position);
  int EraseBuffer(int buffer, Rect rect, int rotationDegrees);
  int CopyBetweenBuffers(int source, int target);
  int ToggleScrolling();
  int CropRect(Rect* rect, bool forceVisible) const;
  // Makes memory `buffer` hold only what its mirror says before it is shown:
  // content the library did not draw (sent flag) is erased. 0 or an error.
  int EraseUnknown(int buffer);
  // The pad's memory `buffer` was erased whole.
  void MarkErased(int buffer);

  // ---- Stores -----------------------------------------------------------------
  int DrawFromStoreInBuffer(int store, int flag, const Rect* area);
  int DrawFromLocalInPadStore(int store, bool protect);
  // Draws the whole of store `store` into the current buffer target and
  // records it there, without writing the store. The pad draws stored
  // images into memory 0 only; a target in another memory is served by
  // the mirror's picture, or by moving the target's page to memory 0.
  int DrawStoreInTarget(int store);
  // The pad's hash of `store` into *padHash and the hash of the model's
  // empty picture for that store into *emptyHash.
  int GetDeviceHash(int store, StoreHash* padHash, StoreHash* emptyHash);
  int GetLockState(int store, uint32_t* value);
  int SetLockState(int store, uint32_t value);

  // ---- The pieces ------------------------------------------------------------
  int BufferCount() const { return static_cast<int>(buffers_.size()); }
  int StoreCount() const { return static_cast<int>(stores_.size()); }
  CBufferBitmap* Buffer(int n);
  CStoreBitmap* Store(int n);
  CMemoryBitmap* HostOnlyBitmap() { return hostOnly_.get(); }
  // Re-creates the host-only bitmap: 0 or kCtlResource.
  int RecreateHostOnly();
  int ShownBuffer() const { return shown_; }
  int DrawBuffer() const { return draw_; }
  const Rect& Overlay() const { return overlay_; }
  // The buffer a buffer target stands for (0: shown, 1: the other of 0 and 1).
  int BufferOfTarget(int target) const;
  // The memory that keeps the screen while a signature is written (copy
  // target 3), or kCtlInvalidArgument when the pad has none.
  int ScreenKeepingBuffer() const { return ResolveCopyBuffer(3); }
  int StoreMode(int store, int* mode);
  int SetStoreMode(int store, int mode);

  int PadIndex() const { return padIndex_; }
  const PadInfo& Info() const { return info_; }
  int MemoryWidth() const { return static_cast<int>(info_.displaywidth); }
  int MemoryHeight() const { return static_cast<int>(info_.displayheight); }
  int VisibleWidth() const { return static_cast<int>(info_.displaywidth2); }
  int VisibleHeight() const { return static_cast<int>(info_.displayheight2); }

 private:
  // Where a store's picture comes from when it is drawn: the pad's store
  // holds nothing (blank), the pad draws its own copy, or the mirror's
  // picture is sent (the pad's copy is not the one the mirror holds).
  enum class StoreSource { kBlank, kPad, kMirror };
  int StoreSourceOf(int store, StoreSource* source);
  int DrawStore(int store, int flag, const Rect& part, StoreSource source);
  // With memory 0 shown: memory 1 takes the screen and is shown, memory 0
  // takes the background's page (drawn again) and becomes the background.
  int MoveBackgroundToMemory0();
  // Makes `buffer` the pad's draw memory, keeping what it shows.
  int SelectDrawBuffer(int buffer);
  // Starts a new page in buffer n before drawing: clears its mirror and
  // erases its changed area on the pad (the visible part, down to
  // `imageBottom`; all of it when the content is unknown). 1 when the pad
  // was erased (and is drawing into n), 0 when there was nothing to erase,
  // or an error.
  int NewPage(int n, int imageBottom);
  int ResolveCopyBuffer(int logical) const;
  // `origin`: where the screen sits on the source (copies to 2 and 3).
  int CopyOnPad(int source, int target, int logicalTarget, Point origin);
  // Where the screen sits on `source` for a copy to the keeping buffer:
  // once the pen may have scrolled, the pad's own position, which may be
  // ahead of the mirror's.
  Point KeepingOrigin(const CBufferBitmap& source);
  bool CanProtect() const;
  int ReadProtectMask();
  bool WholeStoreMaskCommand() const;

  CVXPad& owner_;
  int padIndex_;
  PadInfo info_;
  int displays_;
  int fullStores_;
  int displayStores_;
  DisplayTargetTable table_;
  std::optional<DisplayTargetTable> savedTable_;
  std::vector<std::unique_ptr<CBufferBitmap>> buffers_;
  std::vector<std::unique_ptr<CStoreBitmap>> stores_;
  std::unique_ptr<CMemoryBitmap> hostOnly_;
  int draw_ = 0;
  int shown_ = 0;
  Rect overlay_{};
  // The scroll offsets the pad applies now (one pair for all memories).
  Point padOffset_;
  std::optional<uint32_t> protectMask_;
};

}  // namespace vx::controller
