// The two entry points of the photo-correction library (libpcs.so) that the
// program writes out of its resources and binds at run time.
#include <cmath>
#include <new>
#include <stdexcept>
#include <type_traits>

#include "correction/photo_correction.h"
#include "imaging/correction_library.h"
#include "imaging/picture_limits.h"

#define PCS_EXPORT extern "C" __attribute__((visibility("default")))

// Arguments after the descriptor, as the program passes them
// (0, 0, 0, 1, 2, &35, 1, 50, 1, 1.0, 0, 0, 30, 0, 1.0, 0, 0, 0):
//   reserved1..3 (0)  ignored
//   exposure (1)      non-zero: the white point's gain, in linear light
//   exposureMode (2)  2 adds the overexposure step (up to one stop down, the
//                     highlights kept); 1 the white point only
//   *vibrance (35)    vibrance in percent (0..100), lowered for colourful
//                     pictures; read, never written; null means none
//   contrast (1)      non-zero: a narrow range has its black point lowered
//   clipShare (50)    hundredths of a percent of pixels that black and white
//                     points may clip (0..1000)
//   cast (1)          non-zero: colour-cast removal
//   castStrength (1.0) share of the estimated cast removed (0..1)
//   redEye, faces (0) not done here
//   sharpen (30)      sharpening in percent (0..200) of a 3 x 3 unsharp mask
//   threshold (0)     differences up to this many levels are not sharpened
//   radius (1.0)      the mask's radius; 0 or less turns sharpening off
//   reserved4..6 (0)  ignored
// The picture is corrected in place. 0 is returned; a descriptor outside
// the program's picture limits, or missing row buffers, raises an exception
// before any pixel is written.
PCS_EXPORT int32_t _PerfectlyClearComprehensive(TPCImageDesc* image, int32_t, int32_t, int32_t, int32_t exposure,
                                                int32_t exposureMode, int32_t* vibrance, int32_t contrast,
                                                int32_t clipShare, int32_t cast, float castStrength, int32_t,
                                                int32_t, int32_t sharpen, int32_t threshold, float radius, int32_t,
                                                int32_t, int32_t) {
  if (!image) throw std::invalid_argument("no image");
  const TPCImageDesc d = *image;
  if (!PictureSizeAcceptable(d.Width, d.Height) || d.BytesPerPixel < 3 || d.BytesPerPixel > 4 ||
      int64_t(d.BytesPerRow) < int64_t(d.Width) * d.BytesPerPixel || !d.Blue || !d.Green || !d.Red)
    throw std::invalid_argument("image descriptor outside the limits");

  pcs::TPlanes planes;
  planes.Width = d.Width;
  planes.Height = d.Height;
  planes.RowBytes = d.BytesPerRow;
  planes.PixelBytes = d.BytesPerPixel;
  planes.Red = d.Red;
  planes.Green = d.Green;
  planes.Blue = d.Blue;

  pcs::TSettings s;
  s.Exposure = exposure != 0;
  s.Midtones = exposureMode >= 2;
  s.Vibrance = vibrance ? *vibrance : 0;
  s.Contrast = contrast != 0;
  s.ClipShare = clipShare;
  s.Cast = cast != 0;
  s.CastStrength = std::isfinite(castStrength) ? castStrength : 0.0f;
  s.Sharpen = std::isfinite(radius) && radius > 0.0f ? sharpen : 0;
  s.SharpenThreshold = threshold;
  pcs::CorrectPhoto(planes, s);
  return 0;
}

PCS_EXPORT void ReleasePCLibComprehensive() {}

static_assert(std::is_same_v<decltype(&_PerfectlyClearComprehensive), TPerfectlyClearComprehensive>,
              "the entry point has the type the program binds");
