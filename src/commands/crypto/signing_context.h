#pragma once
// The host signing context of a pad: a key as long as the pad certificate's
// and a self-signed "CN=Tolvarin" certificate for it, which stand in for the
// pad while PKCS#7 messages are built.
#include <optional>

#include "commands/crypto/pad_crypto.h"

struct PadDesk;

namespace vx::commands {

// Makes the pad's signing context, or keeps the one it has when its key is
// as long as the pad certificate's. The key comes from the user's private
// key store (one per length; made and kept there when missing). -1 unknown
// pad, -3 without the pad's certificate chain, -19 failures.
int CreateSigningContext(PadDesk* pad);

// A signing context for keys of `bits` (key store as above); empty on failure.
std::optional<SigningContext> MakeSigningContext(int bits);

}  // namespace vx::commands
