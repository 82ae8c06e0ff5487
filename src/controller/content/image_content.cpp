// Images on the display: from a bitmap handle, an image file, an http(s)
// URL (downloaded into a temporary file first) or an image store.
#include <strings.h>

#include <cerrno>
#include <string>

#include "controller/cvxpad.h"
#include "controller/status.h"
#include "platform/http/win_http.h"
#include "platform/temp_file.h"
#include "platform/utf16.h"
#include "sigdata/image_decoder.h"

namespace vx::controller {

namespace {

constexpr int kCtlFileNotFound = -126;
constexpr uint32_t kWhite = 0xFFFFFF;

// The controller's code for an image decoder outcome (GDI+'s numbering).
int StatusOfCodec(platform::CodecStatus status) {
  switch (status) {
    case platform::CodecStatus::kOk: return kOk;
    case platform::CodecStatus::kInvalidParameter:
    case platform::CodecStatus::kUnknownImageFormat: return kCtlInvalidArgument;
    case platform::CodecStatus::kOutOfMemory: return kCtlOutOfMemory;
    case platform::CodecStatus::kFileNotFound: return kCtlFileNotFound;
    // Past the decoder's limit on image dimensions.
    case platform::CodecStatus::kValueOverflow: return kCtlResource;
    default: return kCtlResource;
  }
}

// A URL for the log: a user name and password in it are not written.
std::u16string ForLog(std::u16string_view path) {
  const size_t scheme = path.find(u"://");
  if (scheme == std::u16string_view::npos) return std::u16string(path);
  const size_t host = scheme + 3;
  const size_t end = path.find_first_of(u"/?#", host);
  const size_t at = path.substr(host, end == std::u16string_view::npos ? end : end - host).rfind(u'@');
  if (at == std::u16string_view::npos) return std::u16string(path);
  std::u16string out(path.substr(0, host));
  out += u"***";
  out += path.substr(host + at);
  return out;
}

}  // namespace

int CVXPad::ContentCheck(bool changesDisplay) const {
  if (const int status = CheckOpen()) return status;
  if (!display_ || !display_->Table().display) return kCtlResource;
  const int cs = display_->contentSigningState;
  if (changesDisplay && !(cs == 0 || cs == 5 || cs == 6)) return kCtlContentSigning;
  return 0;
}

int CVXPad::DrawPrepared(int x, int y, sigdata::VXBitmap& image) {
  platform::Dib rows = image.Pixels();
  const BITMAP bm = DescribeDib(rows);
  return display_->DrawInCurrentTarget(x, y, &bm);
}

int CVXPad::PrepareHandleImage(std::string_view name, const VXBitmapHandle* image, sigdata::VXBitmap* picture) {
  if (platform::DibOfHandle(image) == nullptr) {
    LogValue(name, "CopyImage() returned", std::string_view("invalid handle"));
    return kCtlOutOfMemory;
  }
  const bool colour = display_->Buffer(0) && display_->Buffer(0)->Depth() == 24;
  if (const int status = picture->FromHBitmap(image, colour ? 24 : 1, nullptr, 0)) return status;
  // The handle's rows are bottom-up and its 1-bpp bits say white; the pad
  // wants rows top-down and set bits black.
  if (!colour) {
    if (const int status = picture->Invert()) return status;
  }
  return picture->FlipRows();
}

int CVXPad::DisplaySetImage(int x, int y, const VXBitmapHandle* image) {
  constexpr std::string_view kName = "CVXPad::DisplaySetImage()";
  LogScope scope(*this, kName);
  if (image == nullptr) return scope.Return(kCtlNullPointer);
  if (const int status = ContentCheck(true)) return scope.Return(status);
  sigdata::VXBitmap picture;
  if (const int status = PrepareHandleImage(kName, image, &picture)) return scope.Return(status);
  return scope.Return(DrawPrepared(x, y, picture));
}

int CVXPad::DisplaySetImageFromFile(int x, int y, const char16_t* path) {
  LogScope scope(*this, "CVXPad::DisplaySetImageFromFile()");
  if (path == nullptr) return scope.Return(kCtlNullPointer);
  if (const int status = ContentCheck(true)) return scope.Return(status);
  platform::UniqueBitmapHandle bitmap;
  if (const int status = GetHBitmapFromFile(path, kWhite, &bitmap)) return scope.Return(status);
  return scope.Return(DisplaySetImage(x, y, bitmap.get()));
}

int CVXPad::GetHBitmapFromFile(const char16_t* path, uint32_t background, platform::UniqueBitmapHandle* bitmap) {
  constexpr std::string_view kName = "CVXPad::GetHBitmapFromFile()";
  LogBegin(kName, "begins; szPath =", ForLog(path));
  // Internal step: the caller gets the controller code.
  auto done = [&](int status) {
    LogReturn(status, kName);
    return status;
  };
  std::string tempFile;
  const int fetched = CreateTempFileFromUrl(path, &tempFile);
  if (fetched != 0 && fetched != kCtlInvalidArgument) return done(fetched);
  // A downloaded file goes whatever happens next.
  platform::TempFileGuard guard(fetched == 0 ? tempFile : std::string());
  const std::string file = fetched == 0 ? tempFile : platform::ToUtf8(path);

  sigdata::VXBitmap picture;
  int sysError = 0;
  const platform::CodecStatus decoded = sigdata::LoadImageFile(file, picture, background, &sysError);
  if (decoded == platform::CodecStatus::kValueOverflow) {
    LogValue(kName, "image larger than the decoder's limit of pixels:",
             std::string_view(std::to_string(platform::kMaxDecodedPixels)));
  }
  if (decoded != platform::CodecStatus::kOk) {
    // A file that is not there is reported as such, whatever the reader said.
    const int status = sysError == ENOENT ? kCtlFileNotFound : StatusOfCodec(decoded);
    return done(status);
  }
  // As a bitmap handle holds them: rows bottom-up.
  if (const int status = picture.FlipRows()) return done(status);
  *bitmap = picture.ToHBitmap();
  if (!*bitmap) return done(kCtlOutOfMemory);
  return done(kOk);
}

int CVXPad::CreateTempFileFromUrl(const char16_t* url, std::string* tempFile) {
  constexpr std::string_view kName = "CVXPad::CreateTempFileFromUrl()";
  LogBegin(kName, "begins; szUrl =", ForLog(url));
  auto done = [&](int status) {
    LogReturn(status, kName);
    return status;
  };
  const std::string address = platform::ToUtf8(url);
  if (address.size() < 4 || strncasecmp(address.c_str(), "http", 4) != 0) return done(kCtlInvalidArgument);

  std::string dir;
  int sysError = 0;
  if (!platform::TempDirectory(&dir, &sysError)) {
    LogReturn(sysError, kName, "GetTempPath() returned", 0);
    return done(kCtlResource);
  }
  std::string file;
  if (!platform::CreateTempFile(dir, "~TMP", &file, &sysError)) {
    LogReturn(sysError, kName, "GetTempFileName() returned", 0);
    return done(kCtlResource);
  }
  platform::TempFileGuard guard(file);
  platform::CWinHTTP http;
  int error = 0;
  {
    // The download waits on the network and touches nothing of the
    // controller, so other calls and events run meanwhile. The pad may be
    // closed or changed in that time: whoever uses the file checks the pad
    // again afterwards (DisplaySetImage does).
    LibraryUnlocked unlocked(LibraryLock());
    error = http.WinHttpGetFile(address, file);
  }
  if (error != 0) {
    if (error == platform::CWinHTTP::kTooLarge) {
      LogValue(kName, "download larger than the limit of bytes:",
               std::string_view(std::to_string(http.limits().maxBytes)));
    }
    LogReturn(error, kName, "WinHttpGetFile() returned", 0);
    return done(kCtlResource);
  }
  LogValue(kName, "szTempFile =", std::string_view(file));
  // The caller owns the file from here and removes it.
  *tempFile = guard.Release();
  return done(kOk);
}

}  // namespace vx::controller
