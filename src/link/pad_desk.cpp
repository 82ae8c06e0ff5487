/*
 * Replaces the pad's point cipher while holding capturelock, so readers under that lock see either
 * the old cipher or the new one.
 */
#include "link/pad_desk.h"

#include <mutex>

namespace vx::link {

void InstallPointCipher(PadDesk* pad, std::unique_ptr<PointCipher> cipher) {
  // Holds the replaced cipher until the lock is released, so it is destroyed outside capturelock.
  std::unique_ptr<PointCipher> old;
  {
    std::lock_guard guard(pad->link.capturelock);
    old = std::exchange(pad->crypto.pointcipher, std::move(cipher));
  }
}

}  // namespace vx::link
