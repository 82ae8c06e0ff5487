#pragma once
// The pad certificate's chain, built against the system's trusted
// certificates and kept in the pad's cryptography record.
#include <cstdint>
#include <functional>
#include <span>
#include <string>
#include <vector>

struct PadDesk;

namespace vx::commands {

// The caller's own judgement of a chain: called with CheckCertChain's code
// and the first certificate's DER; its answer replaces the code.
using CertVerifyCallback = std::function<int(int code, const uint8_t* certificate, uint32_t length)>;

// The trusted certificates chains end in: a hashed certificate directory,
// by default the system's (/etc/ssl/certs).
void SetTrustDirectory(std::string directory);
std::string TrustDirectory();

// Parses `certificate` (DER or PEM) and builds its chain with the
// certificates of `store` as intermediates; the chain replaces the pad's
// earlier one. -1 null arguments or unknown pad, -3 length 0 or data that is
// no certificate, -19 when the chain cannot be built.
int CreateCertChain(PadDesk* pad, const uint8_t* certificate, uint32_t length,
                    std::span<const std::vector<uint8_t>> store = {});

// The pad chain's trust: 0, or -46 (not time valid), -47 (revoked), -48
// (signature not valid) in that order of precedence; -3 without a chain.
// With `callback` and a chain that has elements, the callback decides.
int CheckCertChain(PadDesk* pad, const CertVerifyCallback& callback = {});

}  // namespace vx::commands
