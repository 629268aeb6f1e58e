// Colour science for judging pictures: sRGB to CIELAB, the CIEDE2000
// difference and its mean over two pictures, and the channel maps that
// degrade a photo (darker or brighter by stops, casts, squeezed ranges).
#pragma once

#include "imaging/bitmap32.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <vector>

namespace testsupport {

inline double Linear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }

inline double Encoded(double l) {
  l = std::clamp(l, 0.0, 1.0);
  return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

struct TLab {
  double L, a, b;
};

// A 32-bit pixel (blue in the low byte) under D65.
inline TLab ToLab(uint32_t px) {
  static const std::vector<double> lin = [] {
    std::vector<double> t(256);
    for (int i = 0; i < 256; ++i) t[size_t(i)] = Linear(i / 255.0);
    return t;
  }();
  const double r = lin[(px >> 16) & 255], g = lin[(px >> 8) & 255], b = lin[px & 255];
  const double x = (0.4124564 * r + 0.3575761 * g + 0.1804375 * b) / 0.95047;
  const double y = 0.2126729 * r + 0.7151522 * g + 0.0721750 * b;
  const double z = (0.0193339 * r + 0.1191920 * g + 0.9503041 * b) / 1.08883;
  auto f = [](double t) { return t > 216.0 / 24389.0 ? std::cbrt(t) : (24389.0 / 27.0 * t + 16.0) / 116.0; };
  const double fx = f(x), fy = f(y), fz = f(z);
  return {116.0 * fy - 16.0, 500.0 * (fx - fy), 200.0 * (fy - fz)};
}

inline double Ciede2000(const TLab& p, const TLab& q) {
  constexpr double pi = 3.14159265358979323846;
  auto deg = [](double r) { return r * 180.0 / pi; };
  auto rad = [](double d) { return d * pi / 180.0; };
  const double c1 = std::hypot(p.a, p.b), c2 = std::hypot(q.a, q.b), cm = (c1 + c2) / 2.0;
  const double cm7 = std::pow(cm, 7.0);
  const double g = 0.5 * (1.0 - std::sqrt(cm7 / (cm7 + 6103515625.0)));
  const double a1 = (1.0 + g) * p.a, a2 = (1.0 + g) * q.a;
  const double C1 = std::hypot(a1, p.b), C2 = std::hypot(a2, q.b);
  double h1 = (a1 == 0 && p.b == 0) ? 0 : deg(std::atan2(p.b, a1));
  double h2 = (a2 == 0 && q.b == 0) ? 0 : deg(std::atan2(q.b, a2));
  if (h1 < 0) h1 += 360;
  if (h2 < 0) h2 += 360;
  const double dL = q.L - p.L, dC = C2 - C1;
  double dh = 0;
  if (C1 * C2 != 0) {
    dh = h2 - h1;
    if (dh > 180) dh -= 360;
    else if (dh < -180) dh += 360;
  }
  const double dH = 2.0 * std::sqrt(C1 * C2) * std::sin(rad(dh / 2.0));
  const double Lm = (p.L + q.L) / 2.0, Cm = (C1 + C2) / 2.0;
  double hm = h1 + h2;
  if (C1 * C2 != 0) {
    if (std::fabs(h1 - h2) > 180) hm = h1 + h2 < 360 ? hm + 360 : hm - 360;
    hm /= 2.0;
  }
  const double t = 1 - 0.17 * std::cos(rad(hm - 30)) + 0.24 * std::cos(rad(2 * hm)) + 0.32 * std::cos(rad(3 * hm + 6)) -
                   0.20 * std::cos(rad(4 * hm - 63));
  const double dTheta = 30 * std::exp(-std::pow((hm - 275) / 25, 2));
  const double Cm7 = std::pow(Cm, 7.0);
  const double rc = 2 * std::sqrt(Cm7 / (Cm7 + 6103515625.0));
  const double sl = 1 + 0.015 * (Lm - 50) * (Lm - 50) / std::sqrt(20 + (Lm - 50) * (Lm - 50));
  const double sc = 1 + 0.045 * Cm, sh = 1 + 0.015 * Cm * t;
  const double rt = -std::sin(rad(2 * dTheta)) * rc;
  return std::sqrt((dL / sl) * (dL / sl) + (dC / sc) * (dC / sc) + (dH / sh) * (dH / sh) + rt * (dC / sc) * (dH / sh));
}

// Mean over every step-th pixel of every step-th row of two pictures of one size.
inline double MeanDifference(const TBitmap32& a, const TBitmap32& b, int32_t step = 1) {
  double sum = 0;
  int64_t n = 0;
  for (int32_t y = 0; y < a.Height(); y += step)
    for (int32_t x = 0; x < a.Width(); x += step) {
      sum += Ciede2000(ToLab(a.Pixel(x, y)), ToLab(b.Pixel(x, y)));
      ++n;
    }
  return n ? sum / double(n) : 0.0;
}

using TChannelMap = std::function<int(int channel, int v)>;  // channel 0 blue, 1 green, 2 red

// Every colour channel through f, clamped to 0..255; alpha kept.
inline TBitmap32 MapChannels(const TBitmap32& src, const TChannelMap& f) {
  uint8_t table[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v) table[c][v] = uint8_t(std::clamp(f(c, v), 0, 255));
  TBitmap32 out = src;
  for (int32_t y = 0; y < out.Height(); ++y) {
    uint8_t* p = out.ScanLine(y);
    for (int32_t x = 0; x < out.Width(); ++x)
      for (int c = 0; c < 3; ++c) p[4 * x + c] = table[c][p[4 * x + c]];
  }
  return out;
}

// A channel value exposed by factor (2: a stop brighter) in linear light.
inline int Stops(int v, double factor) { return int(std::lround(Encoded(Linear(v / 255.0) * factor) * 255.0)); }

}  // namespace testsupport
