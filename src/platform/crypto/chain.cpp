/*
 * Verifies a leaf against a hashed trust directory with OpenSSL's X509_STORE, using the given
 * intermediates as untrusted helpers. The verify callback Collect never stops the check. For each
 * failure it ORs a ChainErrorBits value into the ChainResult's errors field, which BuildChain
 * registers as app data before calling X509_verify_cert. Whatever chain OpenSSL built is then
 * wrapped certificate by certificate, each holding its own reference.
 */
#include "platform/crypto/chain.h"

#include <openssl/x509_vfy.h>

#include "platform/crypto/native.h"

namespace vx::platform::crypto {
namespace {

struct StoreFree {
  void operator()(X509_STORE* p) const { X509_STORE_free(p); }
};
// A stack of borrowed certificates: only the stack itself is freed.
struct BorrowedStackFree {
  void operator()(STACK_OF(X509) * p) const { sk_X509_free(p); }
};
struct StoreCtxFree {
  void operator()(X509_STORE_CTX* p) const { X509_STORE_CTX_free(p); }
};

// Folds OpenSSL's verify error codes into the coarser chain bits. Several codes share one bit, and
// any code not listed becomes kChainOtherError.
uint32_t BitsOf(int error) {
  switch (error) {
    case X509_V_ERR_CERT_NOT_YET_VALID:
    case X509_V_ERR_CERT_HAS_EXPIRED:
    case X509_V_ERR_ERROR_IN_CERT_NOT_BEFORE_FIELD:
    case X509_V_ERR_ERROR_IN_CERT_NOT_AFTER_FIELD:
      return kChainNotTimeValid;
    case X509_V_ERR_CERT_REVOKED:
      return kChainRevoked;
    case X509_V_ERR_CERT_SIGNATURE_FAILURE:
    case X509_V_ERR_UNABLE_TO_DECRYPT_CERT_SIGNATURE:
    case X509_V_ERR_UNABLE_TO_DECODE_ISSUER_PUBLIC_KEY:
      return kChainBadSignature;
    case X509_V_ERR_DEPTH_ZERO_SELF_SIGNED_CERT:
    case X509_V_ERR_SELF_SIGNED_CERT_IN_CHAIN:
      return kChainUntrustedRoot;
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT:
    case X509_V_ERR_UNABLE_TO_GET_ISSUER_CERT_LOCALLY:
      return kChainPartial;
    default:
      return kChainOtherError;
  }
}

// Collects every problem and lets the check go on, so that the whole chain
// is built and all its error bits are known.
int Collect(int ok, X509_STORE_CTX* ctx) {
  // ok is 0 only for a failed check; the context's current error code is mapped to its bit.
  if (!ok) {
    auto* bits = static_cast<uint32_t*>(X509_STORE_CTX_get_app_data(ctx));
    if (bits) *bits |= BitsOf(X509_STORE_CTX_get_error(ctx));
  }
  return 1;
}

}  // namespace

std::optional<ChainResult> BuildChain(const Certificate& leaf, const std::vector<const Certificate*>& intermediates,
                                      const std::string& trustDirectory, time_t at) {
  X509* leafX509 = NativeCert(leaf);
  if (!leafX509) return std::nullopt;
  std::unique_ptr<X509_STORE, StoreFree> store(X509_STORE_new());
  if (!store) return std::nullopt;
  // A directory that cannot be read leaves the store without trusted roots.
  if (!trustDirectory.empty()) X509_STORE_load_path(store.get(), trustDirectory.c_str());
  X509_STORE_set_verify_cb(store.get(), Collect);
  // Self-signed certificates have their own signature checked too.
  X509_STORE_set_flags(store.get(), X509_V_FLAG_CHECK_SS_SIGNATURE);
  // The stack only borrows the X509 objects, so the intermediates must stay alive until ctx is
  // freed. Null pointers and empty Certificates are skipped.
  std::unique_ptr<STACK_OF(X509), BorrowedStackFree> untrusted(sk_X509_new_null());
  if (!untrusted) return std::nullopt;
  for (const Certificate* c : intermediates) {
    X509* x = c ? NativeCert(*c) : nullptr;
    if (x && sk_X509_push(untrusted.get(), x) <= 0) return std::nullopt;
  }
  std::unique_ptr<X509_STORE_CTX, StoreCtxFree> ctx(X509_STORE_CTX_new());
  if (!ctx || X509_STORE_CTX_init(ctx.get(), store.get(), leafX509, untrusted.get()) != 1) return std::nullopt;
  // An at of 0 keeps OpenSSL's default of the current time for validity checks.
  if (at != 0) X509_STORE_CTX_set_time(ctx.get(), 0, at);
  ChainResult result;
  // This must be set before verifying, because Collect writes through the pointer during
  // X509_verify_cert; result outlives the context.
  X509_STORE_CTX_set_app_data(ctx.get(), &result.errors);
  // A negative return means verification could not run at all; the reasons for a 0 have already
  // been recorded by Collect.
  if (X509_verify_cert(ctx.get()) < 0) result.errors |= kChainOtherError;
  if (STACK_OF(X509)* chain = X509_STORE_CTX_get0_chain(ctx.get())) {
    for (int i = 0; i < sk_X509_num(chain); ++i) {
      X509* x = sk_X509_value(chain, i);
      // The chain entries belong to the context, so each gets an extra reference before it is
      // wrapped, and freeing ctx leaves the wrapped certificates alive.
      if (X509_up_ref(x) == 1) result.elements.push_back(NativeAccess::WrapCert(X509Ptr(x)));
    }
  }
  // Keeps the leaf-first layout when OpenSSL produced no chain, using a copy of leaf (known
  // non-empty from the check at the top).
  if (result.elements.empty()) result.elements.push_back(*leaf.Copy());
  return result;
}

}  // namespace vx::platform::crypto
