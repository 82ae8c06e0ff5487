#pragma once
// Nothing may leave the C API as an exception: whatever escapes an operation
// is turned into a public status here.
namespace vx::controller {

// The public status for the exception being handled: a CVXError's own
// status, -18 for an allocation failure, -19 for anything else. Call only
// inside a catch block.
int StatusOfCurrentException() noexcept;

}  // namespace vx::controller
