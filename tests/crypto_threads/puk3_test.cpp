// The PUK3 key thread: status values and key lengths.
#include <gtest/gtest.h>

#include "commands/crypto/pad_crypto.h"
#include "commands/crypto/puk3.h"
#include "link/pad_desk.h"

using namespace vx::commands;

TEST(Puk3Thread, MakesAKeyOfTheDescriptorsLengthOrSkips) {
  // Each case gives the capability flags, an optional status set before starting, the expected
  // status and the expected key size in bits, where 0 means no key; for example, flags 0x2000 give
  // a 2048-bit key.
  struct Case {
    uint32_t flags;
    int preset;
    int status;
    int bits;
  } cases[] = {
      {0, 0, kPuk3Ready, 1024},
      {0x2000, 0, kPuk3Ready, 2048},
      {0x2000, kPuk3Skip, kPuk3Skip, 0},
  };
  for (const auto& c : cases) {
    PadDesk pad;
    pad.info.capabilities = c.flags;
    // A preset of 0 leaves the status untouched.
    if (c.preset) SetPUK3Status(&pad, c.preset);
    ASSERT_EQ(CreateRSAGenPUK3Thread(&pad), 0);
    CloseRSAGenPUK3Thread(&pad);
    EXPECT_EQ(PUK3Status(&pad), c.status) << c.flags;
    const auto& state = *CryptoOf(&pad)->puk3;
    EXPECT_EQ(state.key.has_value(), c.bits != 0);
    if (state.key) {
      EXPECT_EQ(state.key->Bits(), c.bits);
      EXPECT_TRUE(state.key->HasPrivateKey());
    }
  }
}

TEST(Puk3Thread, ClosingThePadWhileGeneratingIsSafe) {
  auto pad = std::make_unique<PadDesk>();
  pad->info.capabilities = 0x2000;
  ASSERT_EQ(CreateRSAGenPUK3Thread(pad.get()), 0);
  EXPECT_NE(CreateRSAGenPUK3Thread(pad.get()), 0) << "one thread at a time";
  // This copy of the shared state keeps it alive after the pad and its crypto are released.
  std::shared_ptr<Puk3State> state = CryptoOf(pad.get())->puk3;
  ForgetPadCrypto(pad.get());
  pad.reset();
  // Taken under the state's lock, since the generating thread may still be writing it.
  std::lock_guard guard(state->lock);
  EXPECT_EQ(state->status, kPuk3Ready);
}
