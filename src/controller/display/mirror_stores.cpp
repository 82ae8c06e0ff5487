// Image stores: their hashes, protection, and writing the mirror's stores
// to the pad.
#include <algorithm>
#include <new>

#include "commands/display/display_commands.h"
#include "controller/cvxpad.h"
#include "controller/display/display_mirror.h"
#include "controller/display/empty_image_hash.h"
#include "controller/display/mirror_steps.h"
#include "controller/display/pad_family.h"
#include "controller/display/store_hash.h"

namespace vx::controller {

namespace {

using mirror_steps::Done;

}  // namespace

// Accepts store == totalStores as well. Fills emptyHash from EmptyImageHash, chosen by whether the
// store is below fullStores_, before asking the pad for padHash. The pad command's status is
// returned unchanged, so emptyHash is already filled even when it fails.
int DisplayMirror::GetDeviceHash(int store, StoreHash* padHash, StoreHash* emptyHash) {
  // The extra store after the regular ones (display-size) is asked for too.
  if (store < 0 || store > table_.totalStores) return kCtlInvalidArgument;
  const StoreHash* empty = EmptyImageHash(info_, store < fullStores_);
  if (empty == nullptr) return kCtlInvalidArgument;
  *emptyHash = *empty;
  return commands::APIGetImageHash(padIndex_, static_cast<uint32_t>(store), padHash->data());
}

bool DisplayMirror::CanProtect() const { return !family::Varen(info_); }

// These families take the whole protect mask in one command for all stores; Morva needs firmware
// of at least 1.4. Others are set store by store in SetLockState.
bool DisplayMirror::WholeStoreMaskCommand() const {
  return (family::Morva(info_) && family::Fw(info_, 1, 4)) || family::Trell(info_) || family::Faxon(info_) ||
         family::Bryla(info_);
}

// Asks the pad only once: after the first success protectMask_ holds a value and later calls
// return 0. On failure it stays empty, so the next call asks again. Pads that cannot protect get a
// zero mask without a command.
int DisplayMirror::ReadProtectMask() {
  if (protectMask_) return 0;
  uint32_t mask = 0;
  if (CanProtect()) {
    const int status = commands::APIGetImageProtect(padIndex_, commands::kAllStores, &mask);
    if (status != 0) return status;
  }
  protectMask_ = mask;
  return 0;
}

int DisplayMirror::GetLockState(int store, uint32_t* value) {
  LogScope scope(owner_, "CVXPad::GetLockState()", "begins; nStore =", store);
  if (value == nullptr) return Done(scope, kCtlNullPointer);
  // -1 stands for the whole mask, any other value for one store's bit.
  if (store != -1 && (store < 0 || store >= table_.totalStores)) return Done(scope, kCtlInvalidArgument);
  const int status = ReadProtectMask();
  if (status != 0) return Done(scope, status);
  if (store == -1) {
    *value = *protectMask_;
    owner_.LogReturn(static_cast<int>(*value), scope.Name(), "m_nProtectMask =", 0);
  } else {
    *value = (*protectMask_ >> store) & 1u;
    owner_.LogReturn(static_cast<int>(*value), scope.Name(), "*pnMask =", 0);
  }
  return Done(scope, 0);
}

int DisplayMirror::SetLockState(int store, uint32_t value) {
  LogScope scope(owner_, "CVXPad::SetLockState()", "begins; nStore =", store);
  if (store != -1 && (store < 0 || store >= table_.totalStores)) return Done(scope, kCtlInvalidArgument);
  // Varen pads have no protection to set.
  if (!CanProtect()) return Done(scope, 0);
  int status = ReadProtectMask();
  if (status != 0) return Done(scope, status);
  // Example: 3 stores give 0b111; at 32 or more the shift would overflow, so every bit is taken.
  const uint32_t existing = table_.totalStores >= 32 ? 0xFFFFFFFFu : (1u << table_.totalStores) - 1u;
  // With -1, value is cut to the existing stores (0xFF with 3 stores gives 0b111); otherwise only
  // the store's bit is set for a non-zero value or cleared for zero.
  const uint32_t wanted = store == -1 ? (value & existing)
                                      : (value != 0 ? (*protectMask_ | (1u << store)) : (*protectMask_ & ~(1u << store)));
  // An unchanged mask sends nothing to the pad.
  if (wanted == *protectMask_) return Done(scope, 0);
  if (store == -1 && WholeStoreMaskCommand()) {
    status = commands::APISetImageProtect(padIndex_, commands::kAllStores, wanted);
    if (status == 0) protectMask_ = wanted;
    return Done(scope, status);
  }
  // Only differing bits are sent, and protectMask_ is updated after each accepted command, so a
  // failure midway leaves the cache matching what the pad took.
  for (int n = 0; n < table_.totalStores; ++n) {
    const uint32_t bit = 1u << n;
    if ((wanted & bit) == (*protectMask_ & bit)) continue;
    status = commands::APISetImageProtect(padIndex_, static_cast<uint32_t>(n), (wanted & bit) ? 1 : 0);
    if (status != 0) return Done(scope, status);
    protectMask_ = (*protectMask_ & ~bit) | (wanted & bit);
  }
  return Done(scope, 0);
}

// Compares the mirror's hash with the pad's and uploads only when they differ. On colour pads an
// empty picture is written without pixels, and a picture another store already holds is copied
// inside the pad.
int DisplayMirror::DrawFromLocalInPadStore(int store, bool protect) {
  LogScope scope(owner_, "CVXPad::DrawFromLocalInPadStore()", "begins; nWriteStore =", store);
  CStoreBitmap* s = Store(store);
  if (s == nullptr) return Done(scope, kCtlInvalidArgument);

  StoreHash local{};
  int status = s->Hash(rotation, &local);
  // Any failure to hash is reported as kCtlOutOfMemory.
  if (status != 0) return Done(scope, kCtlOutOfMemory);
  StoreHash padHash{}, emptyHash{};
  status = GetDeviceHash(store, &padHash, &emptyHash);
  if (status != 0) return Done(scope, status);

  bool done = padHash == local;
  const PadInfo& p = info_;
  if (!done && family::Colour(p)) {
    if (local == emptyHash) {
      // A picture equal to the empty one is stored without a bitmap, so no pixels are transferred.
      status = commands::APIStoreImage(padIndex_, static_cast<uint32_t>(store), 0, 0, 1, nullptr, nullptr);
      if (status != 0) return Done(scope, status);
      done = true;
    } else if (!(family::Morva(p) && !family::Fw(p, 1, 1))) {
      // Another store may already hold the picture: the pad copies it.
      for (int other = 0; other < table_.totalStores && !done; ++other) {
        if (other == store) continue;
        StoreHash otherHash{}, unused{};
        // Stores whose hash cannot be read are skipped rather than failing the write.
        if (GetDeviceHash(other, &otherHash, &unused) != 0 || otherHash != local) continue;
        status = commands::APICopyStoredImage(padIndex_, static_cast<uint32_t>(store), static_cast<uint32_t>(other), 0,
                                              0, nullptr);
        if (status != 0) return Done(scope, status);
        // The loop stops at the first matching store.
        done = true;
      }
    }
  }

  if (!done) {
    if (protect) {
      // A protected store is unlocked before it is written.
      status = SetLockState(store, 0);
      if (status != 0) return Done(scope, status);
    }
    try {
      // Varen and Quil pads get the whole composed picture in one call; other pads get each layer,
      // the first with flag 1 and the hash.
      if (family::Varen(p) || family::Quil(p)) {
        const BITMAP* whole = s->GetImage(CMemoryBitmap::kWhole);
        if (whole == nullptr) return Done(scope, kCtlOutOfMemory);
        platform::Dib turned;
        BITMAP bm = *whole;
        // The picture is turned here because the hash was computed on the turned picture too.
        if (rotation == 180) {
          turned = Rotated180(*whole);
          bm = DescribeDib(turned);
        }
        status = commands::APIStoreImage(padIndex_, static_cast<uint32_t>(store), 0, 0, 1, &bm, local.data());
      } else {
        const int w = s->Width(CMemoryBitmap::kWhole), h = s->Height(CMemoryBitmap::kWhole);
        for (int n = 0; n < s->LayerCount() && status == 0; ++n) {
          const LayerRef& layer = s->Layer(n);
          const bool first = n == 0;
          if (rotation == 180) {
            platform::Dib turned = Rotated180(layer->bm);
            const BITMAP bm = DescribeDib(turned);
            // A turned layer's position is mirrored: with w 320 and a right edge at 100, x becomes
            // 220.
            status = commands::APIStoreImage(padIndex_, static_cast<uint32_t>(store), w - layer->Bounds().right,
                                             h - layer->Bounds().bottom, first ? 1 : 0, &bm,
                                             first ? local.data() : nullptr);
          } else {
            status = commands::APIStoreImage(padIndex_, static_cast<uint32_t>(store), layer->x, layer->y,
                                             first ? 1 : 0, &layer->bm, first ? local.data() : nullptr);
          }
        }
      }
    } catch (const std::bad_alloc&) {
      // bad_alloc from the turned copies is reported as kCtlOutOfMemory.
      status = kCtlOutOfMemory;
    }
    if (status != 0) return Done(scope, status);
  }

  // The pad hash and rotation are recorded also when nothing was sent, because the pad already
  // held or copied the picture.
  s->SetPadHash(local);
  s->SetRotation(rotation);
  if (protect) status = SetLockState(-1, 1u << store);
  return Done(scope, status);
}

}  // namespace vx::controller
