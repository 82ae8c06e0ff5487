#pragma once
// PKCS#7 signed messages for a pad's signature. The host builds the message
// with its signing context standing in for the pad; the pad then signs what
// the message's signature covers, and its signature replaces the host's.
//
//   CreatePkcs7 (or CreatePkcs7FromTemplate) -> GetAuthenticatedAttributes
//   -> the pad signs their digest -> WriteSignature -> CreateSignedMessage
#include <cstdint>
#include <span>
#include <vector>

struct PadDesk;

namespace vx::commands {

struct SignMessageParams {
  int hashAlgorithm = 2;  // 1 SHA-1, 2 SHA-256, 3 SHA-512
  // Build on the pad certificate's checked chain: a partial chain is
  // refused and the chain's certificates are carried.
  bool checkChain = false;
  std::span<const uint8_t> content;
  bool detached = true;  // the content is not embedded
};

// The hash algorithm's object identifier ("1.3.14.3.2.26", ...); null for
// other numbers.
const char* HashAlgorithmOid(int hashAlgorithm);

// Signs `params.content` with the pad's signing context into the pad's
// message buffer. The signer certificate is the host signing certificate
// carrying the pad certificate's subject, issuer, serial number and public
// key. -1 unknown pad, -3 no signing context, no chain or another hash
// algorithm, -44 partial chain when checking, -19 signing failures.
int SignMessage(PadDesk* pad, const SignMessageParams& params);

// CreateSigningContext, then SignMessage.
int CreatePkcs7(PadDesk* pad, const SignMessageParams& params);

// A message for `certificate` (DER, the pad's) without authenticated
// attributes, whose signature is the pad's signature of the content's hash.
// The key length (1024, 2048, 3072, 4096 bits), the certificate's length
// for the pad's model group and, on Quil pads, its layout are checked
// first (-3).
int CreatePkcs7FromTemplate(PadDesk* pad, int keyBits, int hashAlgorithm, const uint8_t* certificate,
                            uint32_t length);

// The DER of the message's authenticated attributes (what the pad signs
// the digest of); empty for a template message, whose signature covers the
// content's digest. -3 without a message.
int GetAuthenticatedAttributes(PadDesk* pad, std::vector<uint8_t>* attributes);

// Puts the pad's signature (big-endian, as long as its key) into the
// message. -1 null, -3 without a message, -19 failure.
int WriteSignature(PadDesk* pad, std::span<const uint8_t> signature);

// The finished message. -1 null, -3 without a message.
int CreateSignedMessage(PadDesk* pad, std::vector<uint8_t>* message);

}  // namespace vx::commands
