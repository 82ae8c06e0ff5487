/*
 * Turns the exception being handled into a public status. It rethrows the exception and catches it
 * by type: a CVXError goes through ToPublicStatus, and allocation failures and anything else get
 * fixed codes.
 */
#include "controller/exception_status.h"

#include <exception>
#include <new>

#include "controller/status.h"
#include "sigdata/vx_error.h"

namespace vx::controller {

int StatusOfCurrentException() noexcept {
  try {
    throw;
  } catch (const sigdata::CVXError& e) {
    return ToPublicStatus(e.Status());
  } catch (const std::bad_alloc&) {
    return kErrOutOfMemory;
  } catch (...) {
    return kErrResource;
  }
}

}  // namespace vx::controller
