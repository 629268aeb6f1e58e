/*
 * Draws simple coloured shapes into an RGBA buffer and packs such a buffer into a PNG held in
 * memory. DrawShopPicture maps each pixel to coordinates from -1 to 1, asks Inside whether the
 * shape covers it and takes the colour from HueToRgb. EncodePng then drops the alpha channel if no
 * pixel needs it, compresses the rows with zlib and wraps them in PNG chunks.
 */
#include "server/shop_picture.h"

#include <algorithm>
#include <cmath>
#include <zlib.h>

namespace {

// Picks the 60-degree sector of the colour wheel, then lifts the three channels equally by up to
// 0.25. As the strongest channel is 0.75, the sum never exceeds 1 and fits a byte. Hue 90 with
// light 0.5 gives h = 1.5, x = 0.375, m = 0.125 and so 128, 223, 32.
void HueToRgb(int hue, double light, uint8_t rgb[3]) {
  const double h = (hue % 360) / 60.0;
  const double c = 0.75, x = c * (1 - std::fabs(std::fmod(h, 2.0) - 1));
  double r = 0, g = 0, b = 0;
  switch (static_cast<int>(h)) {
    case 0: r = c; g = x; break;
    case 1: r = x; g = c; break;
    case 2: g = c; b = x; break;
    case 3: g = x; b = c; break;
    case 4: r = x; b = c; break;
    default: r = c; b = x; break;
  }
  const double m = std::clamp(light, 0.0, 1.0) * 0.25;
  rgb[0] = static_cast<uint8_t>(std::lround((r + m) * 255));
  rgb[1] = static_cast<uint8_t>(std::lround((g + m) * 255));
  rgb[2] = static_cast<uint8_t>(std::lround((b + m) * 255));
}

bool Inside(TShopShape shape, double u, double v) {
  // u, v in -1..1 from the centre
  const double r = std::sqrt(u * u + v * v);
  switch (shape) {
    case ssDisc: return r <= 0.9;
    case ssSquare: return std::fabs(u) <= 0.8 && std::fabs(v) <= 0.8;
    case ssRing: return r <= 0.9 && r >= 0.55;
    case ssStar: {
      const double a = std::atan2(v, u);
      // The squared cosine repeats every 72 degrees, which makes five points: the edge reaches 0.9
      // at angle 0 and falls to 0.45 at 36 degrees.
      const double edge = 0.45 + 0.45 * std::pow(std::fabs(std::cos(2.5 * a)), 2.0);
      return r <= edge;
    }
    // Eight vertical bands, the even ones filled: u = -0.9 falls in band 0 and is drawn, u = -0.7
    // in band 1 and is not.
    case ssStripes: return static_cast<int>(std::floor((u + 1) * 4)) % 2 == 0;
    case ssGradient: return true;
    case ssFrame: return std::fabs(u) >= 0.75 || std::fabs(v) >= 0.75;
  }
  return false;
}

// Most significant byte first, as PNG requires whatever the machine's own byte order.
void PutU32(std::string& out, uint32_t v) {
  out.push_back(static_cast<char>(v >> 24));
  out.push_back(static_cast<char>(v >> 16));
  out.push_back(static_cast<char>(v >> 8));
  out.push_back(static_cast<char>(v));
}

// The length counts the data alone, while the checksum covers the four type letters as well.
void PutChunk(std::string& out, const char* type, const std::string& data) {
  PutU32(out, static_cast<uint32_t>(data.size()));
  std::string body(type, 4);
  body += data;
  out += body;
  PutU32(out, static_cast<uint32_t>(crc32(0, reinterpret_cast<const Bytef*>(body.data()),
                                          static_cast<uInt>(body.size()))));
}

}  // namespace

TShopPicture DrawShopPicture(TShopShape shape, int hue, int width, int height, bool transparent) {
  TShopPicture p;
  // At least one pixel each way, so the divisions below and EncodePng's row pointers have
  // something to work on.
  p.Width = std::max(width, 1);
  p.Height = std::max(height, 1);
  p.Rgba.resize(static_cast<size_t>(p.Width) * p.Height * 4);
  for (int y = 0; y < p.Height; ++y) {
    for (int x = 0; x < p.Width; ++x) {
      // Samples the pixel's centre: at width 4, u runs -0.75, -0.25, 0.25, 0.75, symmetric about
      // the middle.
      const double u = (x + 0.5) * 2.0 / p.Width - 1, v = (y + 0.5) * 2.0 / p.Height - 1;
      uint8_t* px = &p.Rgba[(static_cast<size_t>(y) * p.Width + x) * 4];
      if (Inside(shape, u, v)) {
        // The gradient lightens from left to right, other shapes from bottom to top.
        HueToRgb(hue, shape == ssGradient ? (u + 1) / 2 : (1 - v) / 2, px);
        px[3] = 255;
      } else {
        px[0] = px[1] = px[2] = 255;
        px[3] = transparent ? 0 : 255;
      }
    }
  }
  return p;
}

std::string EncodePng(const TShopPicture& picture) {
  // Opaque pictures are written as RGB, the others as RGBA.
  bool opaque = true;
  // Stops at the first alpha below 255. A gradient covers every pixel, so it ends up as RGB even
  // when drawn as transparent.
  for (size_t i = 3; i < picture.Rgba.size() && opaque; i += 4) opaque = picture.Rgba[i] == 255;
  const int channels = opaque ? 3 : 4;
  std::string raw;
  raw.reserve((static_cast<size_t>(picture.Width) * channels + 1) * picture.Height);
  for (int y = 0; y < picture.Height; ++y) {
    raw.push_back('\0');  // filter: none
    const uint8_t* row = &picture.Rgba[static_cast<size_t>(y) * picture.Width * 4];
    for (int x = 0; x < picture.Width; ++x) raw.append(reinterpret_cast<const char*>(row + 4 * x), channels);
  }
  uLongf packedSize = compressBound(static_cast<uLong>(raw.size()));
  std::string packed(packedSize, '\0');
  compress2(reinterpret_cast<Bytef*>(packed.data()), &packedSize,
            reinterpret_cast<const Bytef*>(raw.data()), static_cast<uLong>(raw.size()), 6);
  // compress2 replaces the upper bound in packedSize with the real length; the unused tail must
  // not enter the chunk.
  packed.resize(packedSize);

  std::string out("\x89PNG\r\n\x1a\n", 8);
  std::string head;
  PutU32(head, static_cast<uint32_t>(picture.Width));
  PutU32(head, static_cast<uint32_t>(picture.Height));
  head.push_back('\x08');                     // 8 bits per sample
  head.push_back(opaque ? '\x02' : '\x06');  // RGB or RGBA
  // The explicit length is needed because a plain literal would end at its first zero byte.
  head += std::string("\x00\x00\x00", 3);    // deflate, adaptive filters, no interlace
  PutChunk(out, "IHDR", head);
  PutChunk(out, "IDAT", packed);
  PutChunk(out, "IEND", std::string());
  return out;
}
