#pragma once
// CWinHTTP: fetches one http or https URL into a file with a GET request,
// as the WinHTTP client did: agent "WinHTTP Tolvarin/1.0", the system's
// proxy setting, server certificates verified, redirects followed.
#include <cstdint>
#include <string>

namespace vx::platform {

class CWinHTTP {
 public:
  // What one download may take.
  struct Limits {
    uint64_t maxBytes = 64ull << 20;  // body size
    long totalSeconds = 300;         // the whole transfer, connecting included
    long stallSeconds = 30;          // without a byte of the body
  };

  CWinHTTP() = default;
  explicit CWinHTTP(const Limits& limits) : limits_(limits) {}

  // Writes the body of `url` into the existing file `targetPath`
  // (truncated first). Returns 0, or a non-zero error of the first step
  // that failed: an errno value when the file cannot be written, kTooLarge
  // when the body is (or is announced as) larger than the limit, else
  // kTransferError + the transfer library's code (28: the time limit
  // passed), or kHttpError + the HTTP status when the server answered with
  // an error status.
  int WinHttpGetFile(const std::string& url, const std::string& targetPath);

  // The file name the server suggested ('filename="..."' in the response
  // headers), else "Tolvarin.bmp". Informational only: never a path.
  const std::string& FileName() const { return fileName_; }

  const Limits& limits() const { return limits_; }

  static constexpr int kTransferError = 12000;
  static constexpr int kHttpError = 20000;
  static constexpr int kTooLarge = 30000;

 private:
  Limits limits_;
  std::string fileName_ = "Tolvarin.bmp";
};

// The file name a response's headers suggest ('filename="..."'), or empty.
std::string SuggestedFileName(const std::string& headers);

}  // namespace vx::platform
