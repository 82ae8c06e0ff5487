#pragma once
#include <cstdint>
#include <memory>

#include "link/pad_desk.h"
#include "platform/shared_block.h"
#include "platform/uuid.h"

// Publishing open pads to the other processes of the same user: every pad a
// process opens gets a shared block holding its public record, and the
// blocks form a chain that starts at one library-wide block with a fixed
// UUID. Other processes list the published pads as shared and refuse to
// open them (-4) until their holder closes them.
namespace vx::core {

// Layout of the blocks (little-endian).
inline constexpr uint32_t kHeadBlockSize = 16;     // the UUID of the first pad block
inline constexpr uint32_t kPadBlockSize = 276;
inline constexpr uint32_t kPadBlockNext = 4;       // UUID of the next pad block
inline constexpr uint32_t kPadBlockRecordAt = 20;  // where the record's offset is kept
inline constexpr uint32_t kPadBlockExtraAt = 24;   // where the extra value's offset is kept
inline constexpr uint32_t kPadBlockRecord = 28;
inline constexpr uint32_t kPadBlockExtra = 272;
// The library-wide block.
inline constexpr const char* kHeadBlockUuid = "3f9a62d4-1b7c-4e85-a0d3-6c2e91b47f08";

// One block as a process has it open.
struct SharedMemory {
  platform::Uuid uuid;
  std::shared_ptr<platform::SharedBlock> block;  // null while not open
  uint32_t size = 0;
};

// Opens the block named by d->uuid (created zero-filled when new). When a pad
// of this process already has it open, its handles are shared and *reused is
// 1. -1 null descriptor, -3 already open, size 0 or nil UUID, -19 system.
int GetSharedMemory(SharedMemory* d, int* reused);
// Lets go of this descriptor's handles; the UUID stays.
void ReleaseSharedMemory(SharedMemory* d);

// Opens (or creates) the library-wide block; 0 or GetSharedMemory's error.
int OpenLibraryBlock();
void CloseLibraryBlock();

// Publishes the pad's record (and, unless `value` is -1, the extra value):
// the first time its block is made and appended to the chain. 0, -1 null
// pad, -19, or GetSharedMemory's error.
int SharePadInfo(PadDesk* pad, int32_t value);
// Takes the pad's block out of the chain and removes it (a pad being closed).
void UnsharePadInfo(PadDesk* pad);

// Finds the published block of pad `padid`. On 0 *d is open and its lock is
// held: the caller reads, then unlocks and releases. -11 no such pad, -19.
int GetSharedPad(uint32_t padid, SharedMemory* d, int* reused);
// The extra value of a block found by GetSharedPad.
int32_t SharedExtraValue(const SharedMemory& d);

// Lists the pads other processes published (see APIEnumerateEx for the
// filters): each becomes a descriptor with sharedpadflag set. 0, or -18.
int EnumeratePadClassShared(int usb, const char16_t* const* comlist, const char16_t* const* iplist);

}  // namespace vx::core
