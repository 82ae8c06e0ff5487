#pragma once
// The error class of the imaging and container code. These layers report
// argument, memory and file failures by throwing; the controller catches a
// CVXError and hands its status to the caller, so nothing crosses the C API.
#include <cstdint>
#include <exception>
#include <string>

namespace vx::sigdata {

// Public status codes a CVXError can carry.
enum VXErrorStatus : int {
  kVXErrNullPointer = -1,
  kVXErrInvalidArgument = -3,
  kVXErrNoPoints = -17,
  kVXErrOutOfMemory = -18,
  kVXErrOther = -19,
  kVXErrFile = -26,
};

// System result values (HRESULT style) some operations report in addition.
inline constexpr uint32_t kResultFileNotFound = 0x00000002u;
inline constexpr uint32_t kResultInvalidArg = 0x80070057u;    // E_INVALIDARG
inline constexpr uint32_t kResultOutOfMemory = 0x8007000Eu;   // E_OUTOFMEMORY
inline constexpr uint32_t kResultPointer = 0x80004003u;       // E_POINTER
inline constexpr uint32_t kResultUnexpected = 0x8000FFFFu;    // E_UNEXPECTED
inline constexpr uint32_t kResultNotImpl = 0x80004001u;       // E_NOTIMPL
inline constexpr uint32_t kResultWin32Base = 0x80070000u;     // | system error

class CVXError : public std::exception {
 public:
  // status: one of VXErrorStatus; item: the argument or object that failed.
  CVXError(int status, std::string item, std::string message = {});

  // Builds the error from a system result value, mapping it to a status.
  static CVXError FromResult(uint32_t result, std::string item);
  // The status a system result value stands for (-3, -18, -1, -26 or -19).
  static int StatusOfResult(uint32_t result);

  int Status() const noexcept { return status_; }
  // The system result value when the error came from one, else 0.
  uint32_t Result() const noexcept { return result_; }
  const std::string& Item() const noexcept { return item_; }
  const char* what() const noexcept override { return text_.c_str(); }

 private:
  int status_;
  uint32_t result_ = 0;
  std::string item_;
  std::string text_;
};

}  // namespace vx::sigdata
