#include "correction/photo_correction.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <vector>

namespace pcs {

namespace {

// About a quarter of a million pixels measure any picture.
constexpr double SampleTarget = 262144.0;

using THist = std::array<uint32_t, 256>;

double ToLinear(double v) { return v <= 0.04045 ? v / 12.92 : std::pow((v + 0.055) / 1.055, 2.4); }
double ToEncoded(double l) {
  if (l <= 0.0) return 0.0;
  if (l >= 1.0) return 1.0;
  return l <= 0.0031308 ? l * 12.92 : 1.055 * std::pow(l, 1.0 / 2.4) - 0.055;
}

// The smallest level at or below which a share q of the counted pixels lies.
int32_t Percentile(const THist& h, uint64_t total, double q) {
  const double want = q * double(total);
  uint64_t sum = 0;
  for (int32_t v = 0; v < 256; ++v) {
    sum += h[size_t(v)];
    if (double(sum) >= want && sum > 0) return v;
  }
  return 255;
}

int32_t Luma(int32_t r, int32_t g, int32_t b) { return (77 * r + 150 * g + 29 * b) >> 8; }

// Visits a grid of samples: every step-th pixel of every step-th row.
template <typename F>
void ForSamples(const TPlanes& p, F&& visit) {
  const double pixels = double(p.Width) * double(p.Height);
  const int32_t step = std::max<int32_t>(1, int32_t(std::ceil(std::sqrt(pixels / SampleTarget))));
  for (int32_t y = step / 2 < p.Height ? step / 2 : 0; y < p.Height; y += step) {
    const ptrdiff_t row = ptrdiff_t(y) * p.RowBytes;
    for (int32_t x = step / 2 < p.Width ? step / 2 : 0; x < p.Width; x += step) {
      const ptrdiff_t at = row + ptrdiff_t(x) * p.PixelBytes;
      visit(p.Red[at], p.Green[at], p.Blue[at]);
    }
  }
}

// Black point: a picture whose darkest pixels stay above this level is
// stretched down to NewBlack; darker ones keep their shadows.
constexpr int32_t BlackKept = 12, NewBlack = 4;
// A range (brightest channel's top less darkest channel's bottom) up to
// NarrowRange is stretched fully, one from FullRange on not at all.
constexpr int32_t NarrowRange = 140, FullRange = 185, FlatRange = 24;
// White point: the brightest channel's top reaches at least this level.
constexpr int32_t WhiteWanted = 246, DimWhite = 220, DarkWhite = 200;
// Exposure limit: two stops up (darkening takes one stop at most).
constexpr double MaxGain = 4.0;
// Share of pixels at the top that a photo may have, and the further share
// that counts as one stop too much.
constexpr double PiledNormal = 0.02, PiledOneStop = 0.04, PiledWhite = 0.9;
// The same in the brightest channel alone, counted once the two-channel
// pile reaches PiledBegun (in full at twice that).
constexpr double PiledAnyNormal = 0.04, PiledAnyOneStop = 0.08, PiledBegun = 0.01;
// Colour cast: the largest offset removed from one channel, in levels, and
// how far the neutral point lies below the middle tones' luminance.
constexpr int32_t MaxCast = 40, NeutralDepth = 40;
// Pixels with every channel from WhiteFloor up are white. From a share of
// WhiteGround of the picture (fading in over 0.15 below it) they are its
// ground (a background, a page): no exposure's excess, unless the middle
// luminance of the other pixels lies above BrightFrom (fully from 40
// levels higher).
constexpr int32_t WhiteFloor = 250, BrightFrom = 120;
constexpr double WhiteGround = 0.45;

// The tone of one channel before the per-channel tables are written:
// levels in encoded values, then the cast offset, then the exposure gain in
// linear light with a shoulder that keeps the highlights, then darkening.
struct TToneMap {
  double Black0 = 0, Black1 = 0;  // levels: Black0 goes to Black1, 255 stays
  double Gain = 1;    // white point, in linear light
  double Darken = 1;  // overexposure, in linear light
  double Top = 1;     // the linear level that darkening keeps
  double Offset[3] = {0, 0, 0};

  double Levels(double v) const {
    if (Black0 <= Black1) return v;
    return Black1 + (v - Black0) * (255.0 - Black1) / (255.0 - Black0);
  }
  // Removes an additive offset; the top of the range, where the offset was
  // clipped, keeps half of it (pixels blown in all three channels are set
  // apart: see TToneTables::Blown).
  static double Uncast(double v, double off) {
    if (off <= 0) return v;
    const double knee = 255.0 - off;
    if (v <= knee) return v - off;
    return knee - off + (v - knee) * 1.5;
  }
  // The linear level before darkening: the white point's gain, with a soft
  // shoulder up to white.
  double Lighten(double v) const {
    double l = ToLinear(std::clamp(v, 0.0, 255.0) / 255.0);
    if (Gain > 1.0) {
      l *= Gain;
      constexpr double k = 0.85;
      if (l > k) l = k + (1.0 - k) * std::tanh((l - k) / (1.0 - k));
    }
    return l;
  }
  // Darkening takes the top half as far as the middle tones: the pile there
  // held highlights of all levels. A channel keeps d l and gains the lift
  // L(l) = (1 - d) T (l / T)^16 / 2. Channels close to the pixel's darkest
  // one take the darkest one's lift instead (see Apart), so that the small
  // differences of a near-white are not stretched into a tint; a clipped
  // colour's channels far above it keep their own.
  double Lift(double l) const {
    if (Darken >= 1.0 || Top <= 0.0) return 0.0;
    const double r = std::min(l / Top, 1.0), r2 = r * r, r4 = r2 * r2, r8 = r4 * r4;
    return (1.0 - Darken) * 0.5 * Top * r8 * r8;
  }
  // The share of its own lift that a channel takes, by how far (in linear
  // levels) it lies above the pixel's darkest channel: none up to a tenth
  // of T, all from three tenths on.
  double Apart(double above) const {
    return Top > 0.0 ? std::clamp((above / Top - 0.1) / 0.2, 0.0, 1.0) : 1.0;
  }
  double Linear(int32_t channel, double v) const { return Lighten(Uncast(Levels(v), Offset[channel])); }
  // A grey level's value: the lift taken from the level itself.
  double Apply(int32_t channel, double v) const {
    const double l = Linear(channel, v);
    return ToEncoded(std::min(Darken, 1.0) * l + Lift(l)) * 255.0;
  }
};

}  // namespace

void MeasureTones(const TPlanes& p, const TSettings& s, TToneTables& t) {
  THist hist[3] = {}, lowest = {}, highest = {}, middle = {}, luma0 = {};
  uint64_t n = 0;
  ForSamples(p, [&](uint8_t r, uint8_t g, uint8_t b) {
    ++luma0[size_t(Luma(r, g, b))];
    ++hist[0][r];
    ++hist[1][g];
    ++hist[2][b];
    ++lowest[std::min({r, g, b})];
    ++highest[std::max({r, g, b})];
    ++middle[size_t(int32_t(r) + g + b - std::max({r, g, b}) - std::min({r, g, b}))];
    ++n;
  });
  const double clip = std::clamp(s.ClipShare, 0, 1000) / 10000.0;

  TToneMap m;
  // A flat picture (one colour, a plain page: every channel within a narrow
  // range) has no tones to spread and no neutral to measure a cast against.
  const int32_t lo = Percentile(lowest, n, clip), hi = Percentile(highest, n, 1.0 - clip);
  int32_t spread = 0;
  for (int c = 0; c < 3; ++c)
    spread = std::max(spread, Percentile(hist[c], n, 1.0 - clip) - Percentile(hist[c], n, clip));
  const bool flat = spread < FlatRange;
  if (s.Contrast && !flat) {
    // Only a narrow range is stretched: a picture with bright whites and no
    // blacks (haze, a light scene) keeps its shadows.
    const double strength = std::clamp((FullRange - double(hi - lo)) / double(FullRange - NarrowRange), 0.0, 1.0);
    if (lo > BlackKept && strength > 0.0) {
      // A range squeezed toward the middle lifted its blacks by about as
      // much as it lowered its whites: the black point goes back to where
      // undoing that lift puts it (NewBlack at the least). The whites are
      // measured in the middle channel, which a cast leaves alone; a hazy
      // scene whose whites are white keeps its blacks.
      const double lift = std::clamp(255.0 - Percentile(middle, n, 1.0 - clip), 0.0, double(lo));
      const double black = std::max<double>(NewBlack, (lo - lift) * 255.0 / std::max(1.0, 255.0 - 2.0 * lift));
      m.Black0 = lo;
      m.Black1 = lo - strength * (lo - black);
    }
  }

  if (s.Cast && s.CastStrength > 0.0f && !flat) {
    // The neutral point: the mean colour of the darkest pixels (by
    // luminance), where an added cast shows whole.
    const int32_t darkLevel = Percentile(luma0, n, 0.01);
    double sum[3] = {0, 0, 0};
    uint64_t dark = 0;
    ForSamples(p, [&](uint8_t r, uint8_t g, uint8_t b) {
      if (Luma(r, g, b) > darkLevel) return;
      sum[0] += r, sum[1] += g, sum[2] += b;
      ++dark;
    });
    double low[3], mid[3];
    for (int c = 0; c < 3; ++c) {
      low[c] = m.Levels(dark ? sum[c] / double(dark) : 0.0);
      mid[c] = m.Levels(Percentile(hist[c], n, 0.5));
    }
    // Offsets are taken against the middle channel: one channel above the
    // other two is a cast, one below them (the blue of a sunset) is not;
    // nor is one whose middle tones lie well below the others'.
    auto middle = [](const double* v) { return std::max(std::min(v[0], v[1]), std::min(std::max(v[0], v[1]), v[2])); };
    const double lowMid = middle(low), midMid = middle(mid);
    // Without a near-black there is no neutral to measure against: the
    // darkest pixels must be dark in every channel but a cast's, and well
    // below the middle tones (NeutralDepth, or half their luminance in a
    // dark picture): a picture of one colour in a few shades has only that
    // colour.
    const double lowLuma = Luma(int32_t(low[0]), int32_t(low[1]), int32_t(low[2]));
    const double midLuma = Luma(int32_t(mid[0]), int32_t(mid[1]), int32_t(mid[2]));
    if (std::min({low[0], low[1], low[2]}) <= 48.0 && lowMid <= 48.0 + MaxCast &&
        lowLuma + std::min<double>(NeutralDepth, midLuma / 2) <= midLuma)
      for (int c = 0; c < 3; ++c) {
        double off = std::min(low[c] - lowMid, mid[c] - midMid + 45.0) - 3.0;
        off = std::clamp(off, 0.0, double(MaxCast));
        m.Offset[c] = off * std::min(s.CastStrength, 1.0f);
      }
  }

  // The picture after levels and cast: its brightest channel and luminance.
  uint8_t stage[3][256];
  for (int c = 0; c < 3; ++c)
    for (int v = 0; v < 256; ++v)
      stage[c][v] = uint8_t(std::lround(std::clamp(TToneMap::Uncast(m.Levels(v), m.Offset[c]), 0.0, 255.0)));
  // The piles at the top leave out white pixels where they are a ground (a
  // large share of the picture) and the rest of the picture is not bright:
  // a white background or page is the picture's white, not an excess;
  // whites in a bright picture, or a few, are blown.
  // The pile in two channels is counted in the picture's own levels, where
  // clipping happened (a cast's offset taken off spreads it); the pile in
  // the brightest channel after the cast is off (a cast's channel clipped
  // alone is none).
  THist luma = {}, top = {}, second = {}, lumaColour = {};
  THist pileSecond = {}, pileTopColour = {}, pileSecondColour = {};
  uint64_t satSum = 0, nonWhite = 0;
  ForSamples(p, [&](uint8_t r0, uint8_t g0, uint8_t b0) {
    const uint8_t r = stage[0][r0], g = stage[1][g0], b = stage[2][b0];
    ++luma[size_t(Luma(r, g, b))];
    const uint8_t hi = std::max({r, g, b}), low = std::min({r, g, b});
    ++top[hi];
    ++second[size_t(int32_t(r) + g + b - hi - low)];
    const uint8_t low0 = std::min({r0, g0, b0});
    const size_t mid0 = size_t(int32_t(r0) + g0 + b0 - std::max({r0, g0, b0}) - low0);
    ++pileSecond[mid0];
    if (low0 < WhiteFloor) {
      ++pileTopColour[hi];
      ++pileSecondColour[mid0];
      ++lumaColour[size_t(Luma(r, g, b))];
      ++nonWhite;
    }
    satSum += uint32_t(hi - low);
  });
  // The share of the samples piled on the three levels up to level. A tone
  // ramp that runs up to the top is no pile: the three levels must hold
  // more than the levels below them hold alike, all of it from two and a
  // half times that.
  auto pileAt = [&](const THist& h, int32_t level) {
    uint64_t piled = 0, below = 0;
    for (int32_t v = std::max(0, level - 2); v <= level; ++v) piled += h[size_t(v)];
    for (int32_t v = std::max(0, level - 12); v < std::max(0, level - 2); ++v) below += h[size_t(v)];
    const double alike = double(below) * 3.0 / 10.0;
    const double part = alike > 0.0 ? std::clamp((double(piled) / alike - 1.0) / 1.5, 0.0, 1.0) : 1.0;
    return double(piled) * part / double(n);
  };
  const double whiteShare = double(n - nonWhite) / double(std::max<uint64_t>(n, 1));
  const double whitesCount =
      nonWhite ? std::max(std::clamp((Percentile(lumaColour, nonWhite, 0.5) - BrightFrom) / 40.0, 0.0, 1.0),
                          std::clamp((WhiteGround - whiteShare) / 0.15, 0.0, 1.0))
               : 1.0;
  auto pile = [&](const THist& all, const THist& colour, int32_t level) {
    return whitesCount * pileAt(all, level) + (1.0 - whitesCount) * pileAt(colour, level);
  };

  if (s.Exposure && n > 0 && !flat) {
    double gain = 1.0;
    const int32_t white = Percentile(top, n, 1.0 - clip);
    // A white point a little low is the picture's own; from DarkWhite down
    // it is brought to WhiteWanted.
    if (white < DimWhite && white > 0) {
      const double full = ToLinear(WhiteWanted / 255.0) / ToLinear(white / 255.0);
      gain = std::pow(full, std::clamp(double(DimWhite - white) / double(DimWhite - DarkWhite), 0.0, 1.0));
    }
    if (s.Midtones) {
      // Overexposure: a share of pixels piled up at the top of the range
      // (clipped in two channels at least: one alone is a cast) that a well
      // exposed photo does not have takes up to one stop off, the
      // highlights kept.
      const int32_t topLevel = Percentile(second, n, 0.9995);
      const double share = pile(pileSecond, pileSecondColour, Percentile(pileSecond, n, 0.9995));
      // Or: a pile in the brightest channel (colours clipped in one channel:
      // a red apple, skin) with the beginning of one in two channels. A
      // cast's channel alone, or a few blown whites, does not make it.
      const double anyShare = pile(top, pileTopColour, Percentile(top, n, 0.9995));
      const double coloured = std::clamp((anyShare - PiledAnyNormal) / PiledAnyOneStop, 0.0, 1.0) *
                              std::clamp((share - PiledBegun) / PiledBegun, 0.0, 1.0);
      // A picture mostly at its top (snow, a white page) is not overexposed.
      const double stops = std::max(std::clamp((share - PiledNormal) / PiledOneStop, 0.0, 1.0), coloured) *
                           std::clamp((PiledWhite - share) / 0.3, 0.0, 1.0);
      m.Darken = std::pow(0.5, stops);
      m.Top = std::min(1.0, ToLinear(topLevel / 255.0) * std::clamp(gain, 1.0, MaxGain));
    }
    m.Gain = std::clamp(gain, 1.0, MaxGain);
  }

  // A pixel at 255 in all three channels is blown white, whatever the cast:
  // it takes the brightest channel's tone in all three.
  t.Blown = -1;
  if (m.Offset[0] != m.Offset[1] || m.Offset[1] != m.Offset[2]) {
    const double white = std::max({m.Apply(0, 255), m.Apply(1, 255), m.Apply(2, 255)});
    t.Blown = int32_t(std::lround(std::clamp(white, 0.0, 255.0)));
  }
  uint8_t* out[3] = {t.Red, t.Green, t.Blue};
  t.Lifted = m.Darken < 1.0 && m.Top > 0.0;
  if (!t.Lifted) {
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) out[c][v] = uint8_t(std::lround(std::clamp(m.Apply(c, v), 0.0, 255.0)));
  } else {
    // The lift is below a tenth of a level while the brightest channel stays
    // under 0.6 T: such pixels take the plain darkened tables.
    constexpr double unit = TToneTables::LinearOne;
    t.LiftFrom = uint16_t(std::ceil(0.6 * m.Top * unit));
    for (int c = 0; c < 3; ++c)
      for (int v = 0; v < 256; ++v) {
        const double l = m.Linear(c, v);
        out[c][v] = uint8_t(std::lround(ToEncoded(m.Darken * l) * 255.0));
        t.Before[c][v] = uint16_t(std::lround(std::clamp(l, 0.0, 1.0) * unit));
        t.Darkened[c][v] = uint16_t(std::lround(std::clamp(m.Darken * l, 0.0, 1.0) * unit));
      }
    for (size_t i = 0; i < TToneTables::LiftSteps; ++i) {
      const double l = double(i) * TToneTables::LiftStep / unit;
      t.LiftOf[i] = uint16_t(std::lround(m.Lift(l) * unit));
      t.Apart[i] = uint16_t(std::lround(m.Apart(l) * 256.0));
    }
    for (size_t i = 0; i <= TToneTables::LinearOne; ++i)
      t.Encode[i] = uint8_t(std::lround(ToEncoded(double(i) / unit) * 255.0));
  }

  // Vibrance for pictures short of colour: none at a mean spread of 60.
  const double meanSat = n ? double(satSum) / double(n) : 0.0;
  const double want = std::clamp((60.0 - meanSat) / 60.0, 0.0, 1.0);
  t.Vibrance = int32_t(std::lround(std::clamp(s.Vibrance, 0, 100) * want));
}

namespace {

// Tones, vibrance and sharpening, row by row through a ring of three
// corrected rows and one output row, each held as three planes (blue,
// green, red) so that the loops over them vectorise.
class TRowWorker final {
 public:
  TRowWorker(const TPlanes& p, const TSettings& s, const TToneTables& t)
      : FP(p), FT(t), FW(size_t(p.Width)), FRows(FW * 3 * 4) {
    FVibrance = std::clamp(t.Vibrance, 0, 100) * 64 / 100;
    FAmount = s.Sharpen > 0 ? std::min(s.Sharpen, 200) * 64 / 100 : 0;
    FThreshold = std::max(0, s.SharpenThreshold);
  }

  void Run() {
    const int32_t h = FP.Height;
    if (FAmount == 0 || h < 3 || FP.Width < 3) {
      for (int32_t y = 0; y < h; ++y) {
        Tone(y, Row(0));
        Store(y, Row(0));
      }
      return;
    }
    uint8_t* out = Row(3);
    Tone(0, Row(0));
    Tone(1, Row(1));
    for (int32_t y = 0; y < h; ++y) {
      if (y + 1 < h && y >= 1) Tone(y + 1, Row((y + 1) % 3));
      const uint8_t* up = Row(y > 0 ? (y - 1) % 3 : 0);
      const uint8_t* down = Row(y + 1 < h ? (y + 1) % 3 : y % 3);
      for (size_t c = 0; c < 3; ++c) Sharpen(up + c * FW, Row(y % 3) + c * FW, down + c * FW, out + c * FW);
      Store(y, out);
    }
  }

 private:
  // Slot i: planes blue, green, red of FW bytes each.
  uint8_t* Row(int32_t slot) { return FRows.data() + size_t(slot) * 3 * FW; }

  void Tone(int32_t y, uint8_t* planes) {
    const ptrdiff_t row = ptrdiff_t(y) * FP.RowBytes;
    const uint8_t *r = FP.Red + row, *g = FP.Green + row, *b = FP.Blue + row;
    const size_t step = size_t(FP.PixelBytes), w = FW;
    uint8_t* __restrict pb = planes;
    uint8_t* __restrict pg = planes + w;
    uint8_t* __restrict pr = planes + 2 * w;
    const uint8_t *tr = FT.Red, *tg = FT.Green, *tb = FT.Blue;
    for (size_t x = 0, at = 0; x < w; ++x, at += step) {
      pb[x] = tb[b[at]];
      pg[x] = tg[g[at]];
      pr[x] = tr[r[at]];
    }
    if (FT.Lifted) Lift(r, g, b, pr, pg, pb);
    if (FT.Blown >= 0) {
      const uint8_t white = uint8_t(FT.Blown);
      for (size_t x = 0, at = 0; x < w; ++x, at += step)
        if ((r[at] & g[at] & b[at]) == 255) pr[x] = pg[x] = pb[x] = white;
    }
    if (FVibrance == 0) return;
    // Chroma grows by up to the vibrance share, the less the more saturated
    // the pixel is; grey pixels stay (their chroma is 0). 16-bit sums: the
    // factor is in 64ths.
    const int16_t k = int16_t(FVibrance);
    for (size_t x = 0; x < w; ++x) {
      const int16_t cb = pb[x], cg = pg[x], cr = pr[x];
      const int16_t hi = std::max(cr, std::max(cg, cb)), lo = std::min(cr, std::min(cg, cb));
      const int16_t f = int16_t(64 + ((k * (255 - (hi - lo))) >> 8));
      const int16_t yl = int16_t(uint16_t(uint16_t(77 * cr) + uint16_t(150 * cg) + uint16_t(29 * cb)) >> 8);
      pb[x] = uint8_t(std::clamp<int16_t>(int16_t(yl + (int16_t((cb - yl) * f) >> 6)), 0, 255));
      pg[x] = uint8_t(std::clamp<int16_t>(int16_t(yl + (int16_t((cg - yl) * f) >> 6)), 0, 255));
      pr[x] = uint8_t(std::clamp<int16_t>(int16_t(yl + (int16_t((cr - yl) * f) >> 6)), 0, 255));
    }
  }

  // The highlights' lift, for the pixels whose brightest channel reaches
  // LiftFrom.
  void Lift(const uint8_t* r, const uint8_t* g, const uint8_t* b, uint8_t* __restrict pr, uint8_t* __restrict pg,
            uint8_t* __restrict pb) const {
    const size_t step = size_t(FP.PixelBytes), w = FW;
    constexpr uint16_t top = TToneTables::LinearOne, unit = TToneTables::LiftStep;
    const uint16_t from = FT.LiftFrom;
    for (size_t x = 0, at = 0; x < w; ++x, at += step) {
      const uint8_t v[3] = {r[at], g[at], b[at]};
      const uint16_t l[3] = {FT.Before[0][v[0]], FT.Before[1][v[1]], FT.Before[2][v[2]]};
      if (std::max({l[0], l[1], l[2]}) < from) continue;
      const uint16_t lowest = std::min({l[0], l[1], l[2]});
      const int32_t base = FT.LiftOf[lowest / unit];
      uint8_t out[3];
      for (int c = 0; c < 3; ++c) {
        const int32_t own = FT.LiftOf[l[c] / unit], share = FT.Apart[(l[c] - lowest) / unit];
        const int32_t lift = base + (((own - base) * share) >> 8);
        out[c] = FT.Encode[std::min<int32_t>(top, FT.Darkened[c][v[c]] + lift)];
      }
      pr[x] = out[0];
      pg[x] = out[1];
      pb[x] = out[2];
    }
  }

  void Store(int32_t y, const uint8_t* planes) {
    const ptrdiff_t row = ptrdiff_t(y) * FP.RowBytes;
    uint8_t *r = FP.Red + row, *g = FP.Green + row, *b = FP.Blue + row;
    const size_t step = size_t(FP.PixelBytes), w = FW;
    const uint8_t *pb = planes, *pg = planes + w, *pr = planes + 2 * w;
    for (size_t x = 0, at = 0; x < w; ++x, at += step) {
      b[at] = pb[x];
      g[at] = pg[x];
      r[at] = pr[x];
    }
  }

  // Unsharp mask with the 3 x 3 binomial blur on one plane; edges repeat
  // their pixels.
  void Sharpen(const uint8_t* __restrict up, const uint8_t* __restrict mid, const uint8_t* __restrict down,
               uint8_t* __restrict out) const {
    const size_t w = FW;
    const int16_t amount = int16_t(FAmount), threshold = int16_t(std::min(FThreshold, 255));
    // Sums stay below 16 * 255 and differences times the amount (in 64ths,
    // at most 128) below 2^15: 16-bit lanes.
    auto one = [&](size_t x, size_t l, size_t r) {
      const int16_t centre = mid[x];
      const int16_t blur = int16_t((4 * centre + 2 * (mid[l] + mid[r] + up[x] + down[x]) + up[l] + up[r] + down[l] +
                                    down[r] + 8) >> 4);
      const int16_t diff = int16_t(centre - blur);
      const int16_t v = std::clamp<int16_t>(int16_t(centre + (int16_t(diff * amount) >> 6)), 0, 255);
      return uint8_t(diff > threshold || -diff > threshold ? v : centre);
    };
    out[0] = one(0, 0, 1);
    for (size_t x = 1; x + 1 < w; ++x) out[x] = one(x, x - 1, x + 1);
    out[w - 1] = one(w - 1, w - 2, w - 1);
  }

  const TPlanes& FP;
  const TToneTables& FT;
  size_t FW;
  std::vector<uint8_t> FRows;  // three ring rows, then the output row
  int32_t FVibrance = 0;       // 64: the chroma of grey-ish pixels doubled
  int32_t FAmount = 0, FThreshold = 0;
};

}  // namespace

void CorrectPhoto(const TPlanes& p, const TSettings& s) {
  if (p.Width <= 0 || p.Height <= 0) return;
  TToneTables tables;
  MeasureTones(p, s, tables);
  TRowWorker worker(p, s, tables);
  worker.Run();
}

}  // namespace pcs
