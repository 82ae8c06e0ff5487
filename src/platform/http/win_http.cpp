#include "platform/http/win_http.h"

#include <curl/curl.h>
#include <errno.h>
#include <strings.h>

#include <cstdio>
#include <memory>
#include <mutex>

namespace vx::platform {
namespace {

struct CurlFree {
  void operator()(CURL* c) const { curl_easy_cleanup(c); }
};
struct FileClose {
  void operator()(std::FILE* f) const { std::fclose(f); }
};

struct Transfer {
  std::FILE* file = nullptr;
  int writeError = 0;
  uint64_t received = 0;
  uint64_t maxBytes = 0;
  bool tooLarge = false;
  std::string headers;
};

size_t OnBody(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Also a body without a length, or longer than announced, stops here.
  if (bytes > t->maxBytes - t->received) {
    t->tooLarge = true;
    return 0;
  }
  t->received += bytes;
  if (std::fwrite(data, 1, bytes, t->file) != bytes) {
    t->writeError = errno != 0 ? errno : EIO;
    return 0;  // stops the transfer
  }
  return bytes;
}

size_t OnHeader(char* data, size_t size, size_t count, void* user) {
  auto* t = static_cast<Transfer*>(user);
  const size_t bytes = size * count;
  // Redirect responses start a new header block: keep only the final one.
  if (bytes >= 5 && strncasecmp(data, "HTTP/", 5) == 0) t->headers.clear();
  t->headers.append(data, bytes);
  return bytes;
}

bool IsHttps(const std::string& url) { return url.size() >= 6 && strncasecmp(url.c_str(), "https:", 6) == 0; }

}  // namespace

std::string SuggestedFileName(const std::string& headers) {
  const std::string marker = "filename=\"";
  const size_t at = headers.find(marker);
  if (at == std::string::npos) return {};
  const size_t start = at + marker.size();
  const size_t end = headers.find('"', start);
  return end == std::string::npos ? std::string() : headers.substr(start, end - start);
}

int CWinHTTP::WinHttpGetFile(const std::string& url, const std::string& targetPath) {
  static std::once_flag once;
  std::call_once(once, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });

  std::unique_ptr<std::FILE, FileClose> file(std::fopen(targetPath.c_str(), "wb"));
  if (!file) return errno != 0 ? errno : EIO;
  std::unique_ptr<CURL, CurlFree> curl(curl_easy_init());
  if (!curl) return kTransferError + CURLE_FAILED_INIT;

  Transfer t;
  t.file = file.get();
  t.maxBytes = limits_.maxBytes;
  CURL* c = curl.get();
  curl_easy_setopt(c, CURLOPT_URL, url.c_str());
  curl_easy_setopt(c, CURLOPT_USERAGENT, "WinHTTP Tolvarin/1.0");
  curl_easy_setopt(c, CURLOPT_HTTPGET, 1L);
  // Only web addresses, also after a redirect; an https address is not
  // redirected to plain http.
  curl_easy_setopt(c, CURLOPT_PROTOCOLS_STR, "http,https");
  curl_easy_setopt(c, CURLOPT_REDIR_PROTOCOLS_STR, IsHttps(url) ? "https" : "http,https");
  curl_easy_setopt(c, CURLOPT_FOLLOWLOCATION, 1L);
  curl_easy_setopt(c, CURLOPT_MAXREDIRS, 10L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYPEER, 1L);
  curl_easy_setopt(c, CURLOPT_SSL_VERIFYHOST, 2L);
  // WinHTTP's default time limits: 60 s to connect, 30 s without data.
  curl_easy_setopt(c, CURLOPT_CONNECTTIMEOUT, 60L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_LIMIT, 1L);
  curl_easy_setopt(c, CURLOPT_LOW_SPEED_TIME, limits_.stallSeconds);
  // A server that trickles just fast enough is stopped after this.
  curl_easy_setopt(c, CURLOPT_TIMEOUT, limits_.totalSeconds);
  // An announced length over the limit is refused before the body comes.
  curl_easy_setopt(c, CURLOPT_MAXFILESIZE_LARGE, static_cast<curl_off_t>(limits_.maxBytes));
  curl_easy_setopt(c, CURLOPT_NOSIGNAL, 1L);
  curl_easy_setopt(c, CURLOPT_WRITEFUNCTION, OnBody);
  curl_easy_setopt(c, CURLOPT_WRITEDATA, &t);
  curl_easy_setopt(c, CURLOPT_HEADERFUNCTION, OnHeader);
  curl_easy_setopt(c, CURLOPT_HEADERDATA, &t);

  const CURLcode rc = curl_easy_perform(c);
  if (t.tooLarge || rc == CURLE_FILESIZE_EXCEEDED) return kTooLarge;
  if (t.writeError != 0) return t.writeError;
  if (rc != CURLE_OK) return kTransferError + static_cast<int>(rc);

  if (std::string suggested = SuggestedFileName(t.headers); !suggested.empty()) fileName_ = std::move(suggested);
  long code = 0;
  curl_easy_getinfo(c, CURLINFO_RESPONSE_CODE, &code);
  // An error page is not the picture asked for.
  if (code >= 400) return kHttpError + static_cast<int>(code);
  if (std::fflush(file.get()) != 0) return errno != 0 ? errno : EIO;
  return 0;
}

}  // namespace vx::platform
