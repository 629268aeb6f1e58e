// Print quality checks of a picture against a print size and the layout of
// a picture on its paper, as the print preview draws it.
#include <algorithm>
#include <climits>
#include <cmath>

#include "photos/dsp_effect.h"

using namespace xTypes_Photo;

namespace {

// Halves to even; NaN gives 0, values beyond the integer range are clamped.
int32_t Nearest(double x) {
  // NaN fails both comparisons and ends as 0. The limits further down are tested before the cast
  // because converting an out-of-range double to int32_t is undefined.
  if (!std::isfinite(x)) return x > 0 ? INT32_MAX : (x < 0 ? INT32_MIN : 0);
  x = std::nearbyint(x);
  if (x >= static_cast<double>(INT32_MAX)) return INT32_MAX;
  if (x <= static_cast<double>(INT32_MIN)) return INT32_MIN;
  return static_cast<int32_t>(x);
}

TRect RoundRect(double l, double t, double r, double b) { return {Nearest(l), Nearest(t), Nearest(r), Nearest(b)}; }

TRect Turned(const TRect& r) { return {r.Top, r.Left, r.Bottom, r.Right}; }

}  // namespace

TPoint TDSP_Effect::CenterOffset(TPoint outer, TPoint inner) {
  return {(outer.X - inner.X) / 2, (outer.Y - inner.Y) / 2};
}

TRect TDSP_Effect::OffsetRectBy(TPoint offset, const TRect& r) {
  return {r.Left + offset.X, r.Top + offset.Y, r.Right + offset.X, r.Bottom + offset.Y};
}

bool TDSP_Effect::IsSizeReachable(int32_t size, TPoint picture, int32_t dpi) {
  return dpi * GetSizeInches(size, 0) <= std::max(picture.X, picture.Y);
}

// Class 0 meets both reference sides, 2 falls below two thirds of one of them, and 1 lies between.
// Against 1200x800, a 900x700 picture gives 1 and 799x700 gives 2, since 799 is under 800.
int32_t TDSP_Effect::ResolutionClass(int32_t size, TPoint picture) {
  int32_t lng = std::max(picture.X, picture.Y), sht = std::min(picture.X, picture.Y);
  int32_t reference = GetSizeInches(size, 1) >= 15 ? 72 : 200;
  TPoint px = GetSizePixels(size, reference);
  if (lng >= px.X && sht >= px.Y) return 0;
  if (px.X * 2.0 / 3.0 > lng || px.Y * 2.0 / 3.0 > sht) return 2;
  return 1;
}

// Takes the first listed size whose pixel area is strictly below the picture's, so the order of
// the lists decides the result; 0 means none fits. The size argument just picks the list and the
// reference resolution.
int32_t TDSP_Effect::LargestPrintSize(int32_t size, TPoint picture) {
  static const TPaper_Size large[] = {ps40x50, ps30x40, ps24x32, ps20x30, ps20x24, ps16x20};
  static const TPaper_Size small[] = {ps12x17, ps11x14, ps08x10, ps05x07, ps04x06, psD04, ps03x05, psD03};
  int64_t area = static_cast<int64_t>(std::max(picture.X, picture.Y)) * std::min(picture.X, picture.Y);
  bool big = GetSizeInches(size, 1) >= 15;
  int32_t reference = big ? 72 : 200;
  auto fits = [&](TPaper_Size c) {
    TPoint px = GetSizePixels(c, reference);
    return static_cast<int64_t>(px.X) * px.Y < area;
  };
  if (big) {
    for (TPaper_Size c : large)
      if (fits(c)) return c;
  } else {
    for (TPaper_Size c : small)
      if (fits(c)) return c;
  }
  return 0;
}

// The aspect is applied as width over height for landscape and square pictures and inverted for
// portrait ones. At 1.25, 3000x2000 crops to 2500x2000 at offset 250,0 and 2000x3000 to 2000x2500
// at 0,250. A picture without area returns false and leaves offset and crop untouched.
bool TDSP_Effect::CropToSizeAspect(int32_t size, TPoint picture, TPoint& offset, TPoint& crop) {
  if (static_cast<int64_t>(picture.X) * picture.Y == 0) return false;
  double a = GetSizeAspect(size);
  double w = picture.X, h = picture.Y;
  int32_t cw, ch;
  if (picture.X >= picture.Y) {
    if (w / h > a) { cw = std::min(Nearest(h * a), picture.X); ch = picture.Y; }
    else { cw = picture.X; ch = std::max(Nearest(w / a), 0); }
  } else {
    if (w / h > 1 / a) { cw = std::min(Nearest(h / a), picture.X); ch = picture.Y; }
    else { cw = picture.X; ch = std::max(Nearest(w * a), 0); }
  }
  crop = {cw, ch};
  offset = {Nearest((w - cw) / 2), Nearest((h - ch) / 2)};
  return true;
}

TPoint TDSP_Effect::FitAspect(TPoint area, TPoint shape) {
  double ra = area.Y == 0 ? 0 : static_cast<double>(area.X) / area.Y;
  double rs = shape.Y == 0 ? 0 : static_cast<double>(shape.X) / shape.Y;
  if (rs > ra) return {area.X, static_cast<int32_t>(area.X / rs)};
  return {static_cast<int32_t>(area.Y * rs), area.Y};
}

void TDSP_Effect::AspectPair(double a, double& inverse, double& same) {
  inverse = 1 / a;
  same = a;
}

// Works as if the picture were landscape, inside a square of side paperLongPx, and swaps the axes
// at the end when it was portrait or square.
void TDSP_Effect::LayoutPrint(TPoint picture, int32_t paperLongPx, int32_t size, int32_t printDpi,
                              TBorderStyle borderStyle, int32_t borderWidth, TFullStyle fit, TPrintLayout& out) {
  out.CutRect = TRect{};
  if (picture.X <= 0 || picture.Y <= 0) {
    out.PaperRect = out.InnerRect = out.PictureRect = TRect{};
    return;
  }
  const bool turned = picture.Y >= picture.X;
  const double W = turned ? picture.Y : picture.X;
  const double H = turned ? picture.X : picture.Y;
  const double r = paperLongPx;
  const double PL = GetSizeInches(size, 0), PS = GetSizeInches(size, 1);
  const double G = PS / PL;
  if (printDpi <= 0) printDpi = 10;

  double s = 0;
  // s is both borders together as a share of the paper's long side: a width of 5 is 0.5 cm, so on
  // 10 inches s is 1 / 25.4, about 0.039.
  if (borderStyle == bsBorderYes) s = 2 * (std::max(borderWidth, 0) * 0.1) / (PL * 2.54);
  // The borders must leave room for the picture on the short side.
  s = std::min(s, 0.9 * G / (1 + G));

  if (fit == fsPaper) {
    TPoint offset, crop;
    CropToSizeAspect(size, TPoint{static_cast<int32_t>(W), static_cast<int32_t>(H)}, offset, crop);
    double cw = crop.X, ch = crop.Y;
    double b = cw * s / 2, v = (W - H) / 2;
    out.Dpi = Nearest((2 * b + cw) / PL);
    // k makes the uncropped long side plus the borders fill r. With aspect 1.25, PL 10, r 600 and
    // no border, 3000x2000 crops to 2500x2000, k is 0.2, the paper is 500x400, the picture 600x400
    // and CutRect 100x0.
    double k = r / (cw * s + W);
    b *= k; v *= k; cw *= k; ch *= k;
    double w = W * k, h = H * k;
    out.PaperRect = RoundRect(0, v, 2 * b + cw, v + 2 * b + ch);
    out.InnerRect = RoundRect(b, v + b, b + cw, v + b + ch);
    out.PictureRect = RoundRect(b, v + b, b + w, v + b + h);
    out.CutRect = RoundRect(0, 0, w - cw, h - ch);
  } else {
    TPoint upright{static_cast<int32_t>(W), static_cast<int32_t>(H)};
    if (fit == fsNoResize && IsSizeReachable(size, upright, printDpi)) return;
    double b = s / 2 * r, v = (r - r * G) / 2;
    // The cap on s keeps I * G - s * r at no less than a tenth of r * G, so the quotient below
    // stays positive.
    double I = r * (1 - s), J = W / H;
    double pw, ph;
    if (I / (I * G - s * r) > J) {
      // H / printDpi is the height in inches and r / PL the preview pixels per inch: 1000 pixels
      // at 200 dpi on 10 inches shown at 600 make 300. The two clamps then shrink it to the room
      // inside the borders.
      ph = r * (H / printDpi) / PL;
      pw = J * ph;
      if (ph > r - 2 * v - 2 * b) { ph = r - 2 * v - 2 * b; pw = J * ph; }
      if (pw > (1 - s) * r) { pw = (1 - s) * r; ph = H / W * pw; }
    } else if (!IsSizeReachable(size, upright, printDpi)) {
      pw = W / printDpi * r / PL;
      ph = H / W * pw;
      if (pw > (1 - s) * r) { pw = (1 - s) * r; ph = H / W * pw; }
    } else {
      pw = r * (1 - s);
      ph = H / W * pw;
    }
    // e and o split the leftover room evenly, which centres the picture within InnerRect.
    double e = (r - (2 * b + pw)) / 2, o = (r - (2 * v + ph + 2 * b)) / 2;
    out.Dpi = Nearest(W * r / (PL * pw));
    out.PaperRect = RoundRect(0, v, 2 * b + 2 * e + pw, v + 2 * b + 2 * o + ph);
    out.InnerRect = RoundRect(b, v + b, b + 2 * e + pw, v + b + 2 * o + ph);
    out.PictureRect = RoundRect(b + e, v + b + o, b + e + pw, v + b + o + ph);
  }
  if (turned) {
    out.PaperRect = Turned(out.PaperRect);
    out.InnerRect = Turned(out.InnerRect);
    out.PictureRect = Turned(out.PictureRect);
    out.CutRect = Turned(out.CutRect);
  }
}
