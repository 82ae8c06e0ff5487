#pragma once
// The signature as a picture: the export options decide the file type,
// colour depth and rendering flags; the stored points are rendered and
// encoded into memory or a file. Failures come back as public status codes.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/rect.h"
#include "sigdata/sign_data_params.h"
#include "sigdata/vx_bitmap.h"

namespace vx::controller {

// Export option bits.
enum SignatureImageOption : int32_t {
  kImgTimeText = 0x1,
  kImgBackground = 0x2,
  kImgHotspots = 0x4,
  kImgMonochrome = 0x200,
  kImgAntiAlias = 0x400,
  kImgOverlay = 0x800,
  kImgTransparent = 0x1000,
  kImgCurrentDisplay = 0x2000,
};

// What the caller asked for.
struct SignatureImageRequest {
  int resolution = 0;
  int width = 0;
  int height = 0;
  int fileType = 1;
  int penWidth = 0;
  uint32_t penColour = 0;
  int32_t options = 0;
};

// What the pad and the capture contribute.
struct SignatureImageContext {
  bool monochromeDisplay = false;   // the pad's display has 1 bit per pixel
  std::u16string signTimeText;      // written with kImgTimeText
  const sigdata::VXBitmap* background = nullptr;  // built when kImgBackground asks
  std::optional<platform::Rect> overlay;          // the overlay saved at stop
};

// The plan the options resolve to.
struct SignatureImagePlan {
  int fileType = 1;      // 0..4
  int32_t options = 0;   // with the depth bit chosen
  int bpp = 24;          // 1, 24 or 32
  int32_t renderFlags = 0;
};

// File type 11 is PNG with a transparent background; the transparent option
// only means something for PNG. Returns 0 or -3 (unknown file type).
int PlanSignatureImage(const SignatureImageRequest& request, bool monochromeDisplay,
                       SignatureImagePlan& plan);

// Renders `params` (points installed) and encodes it into `stream` (when not
// null) or the file `path` (UTF-8). Returns 0, -3, -17, -18, -19 or -26.
int SaveSignatureImage(const sigdata::SignDataParams& params, const SignatureImageRequest& request,
                       const SignatureImageContext& context, std::vector<uint8_t>* stream,
                       const char* path);

// floor(value * factor + 0.5) with the factor that keeps the display's
// aspect; -3 for a negative value.
int ScaleSensorToDisplay(int sensorValue, double sensorWidth, double sensorHeight,
                         double displayWidth, double displayHeight);

}  // namespace vx::controller
