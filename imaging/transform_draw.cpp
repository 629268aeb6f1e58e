#include "imaging/transform_draw.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <vector>

#include "imaging/bitmap32_ops.h"
#include "imaging/pixel_primitives.h"

namespace {
constexpr double DegToRad = 0.017453292519943295769;

// Rows of a 32-bit bitmap lie bottom-up: row y starts at base - y * width.
struct TRows32 {
  uint32_t* Top;
  int32_t Width, Height;
  explicit TRows32(TBitmap32& b)
      : Top(b.Pixels32() + size_t(b.Height() - 1) * size_t(b.Width())), Width(b.Width()), Height(b.Height()) {}
  uint32_t* Row(int32_t y) const { return Top - ptrdiff_t(y) * Width; }
};

// A sampled layer: per row of the drawn rectangle the run of destination
// pixels that met the picture and the samples for them, all relative to the
// rounded centre, and the inputs that decide them.
struct TLayerKey {
  const TBitmap32* Src;
  const void* Bits;
  int32_t SW, SH;
  uint64_t Print;
  int32_t L, T, R, B;
  uint32_t Kx, Ky, S, C;
  int64_t Du, Dv;
  uint8_t Sampling;
  bool operator==(const TLayerKey&) const = default;
};

struct TLayer {
  TLayerKey Key{};
  std::vector<int32_t> RowX, RowN;
  std::vector<uint32_t> Px;
  uint64_t LastUsed = 0;
  size_t Bytes() const { return Px.size() * 4 + RowX.size() * 8 + sizeof(TLayer); }
};

// A picture drawn into a transparent bitmap: the call's own inputs.
struct TClearKey {
  const TBitmap32* Src;
  const void* Bits;
  int32_t SW, SH;
  uint64_t Print;
  int32_t W, H, X, Y;
  uint32_t Angle, ScaleX, ScaleY;
  uint8_t Alpha, Anchor, Sampling;
  bool operator==(const TClearKey&) const = default;
};

struct TClear {
  TClearKey Key{};
  TBitmap32 Bmp;
  uint64_t LastUsed = 0;
  size_t Bytes() const { return size_t(Bmp.Width()) * size_t(Bmp.Height()) * 4 + sizeof(TClear); }
};

}  // namespace

struct TTransformCache::TImpl {
  size_t MaxBytes = 0, Bytes = 0, Hits = 0;
  uint64_t Frame = 1;
  std::vector<std::unique_ptr<TLayer>> Layers;
  std::vector<std::unique_ptr<TClear>> Clears;

  const TLayer* Find(const TLayerKey& key) {
    for (const auto& l : Layers)
      if (l->Key == key) {
        l->LastUsed = Frame;
        ++Hits;
        return l.get();
      }
    return nullptr;
  }
  const TBitmap32* Find(const TClearKey& key) {
    for (const auto& c : Clears)
      if (c->Key == key) {
        c->LastUsed = Frame;
        ++Hits;
        return &c->Bmp;
      }
    return nullptr;
  }
  bool Fits(size_t bytes) const { return bytes <= MaxBytes / 2; }
  // Makes room by dropping what this frame has not drawn, oldest first;
  // False when that is not enough.
  bool MakeRoom(size_t need) {
    auto older = [](const auto& a, const auto& b) { return a->LastUsed < b->LastUsed; };
    while (Bytes + need > MaxBytes) {
      auto l = std::min_element(Layers.begin(), Layers.end(), older);
      auto c = std::min_element(Clears.begin(), Clears.end(), older);
      const bool layer = l != Layers.end() && (c == Clears.end() || (*l)->LastUsed <= (*c)->LastUsed);
      const uint64_t used = layer ? (*l)->LastUsed : c != Clears.end() ? (*c)->LastUsed : Frame;
      if (used == Frame) return false;
      if (layer) {
        Bytes -= (*l)->Bytes();
        Layers.erase(l);
      } else {
        Bytes -= (*c)->Bytes();
        Clears.erase(c);
      }
    }
    return true;
  }
  template <class T>
  void Insert(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> entry) {
    const size_t need = entry->Bytes();
    if (!MakeRoom(need)) return;
    entry->LastUsed = Frame;
    Bytes += need;
    list.push_back(std::move(entry));
  }
  void DropUnusedSince(uint64_t frame) {
    auto drop = [&](const auto& e) {
      if (e->LastUsed >= frame) return false;
      Bytes -= e->Bytes();
      return true;
    };
    std::erase_if(Layers, drop);
    std::erase_if(Clears, drop);
  }
};

namespace {

thread_local TTransformCache* CurrentCache = nullptr;

// A 16 x 16 grid of the picture's pixels, corners included.
uint64_t Fingerprint(const TRows32& rows) {
  uint64_t h = 1469598103934665603ull;
  for (int32_t j = 0; j < 16; ++j) {
    const uint32_t* r = rows.Row(int32_t(int64_t(rows.Height - 1) * j / 15));
    for (int32_t i = 0; i < 16; ++i) h = (h ^ r[int64_t(rows.Width - 1) * i / 15]) * 1099511628211ull;
  }
  return h;
}

bool MaskedOut(uint32_t d, uint8_t sampling) { return sampling == 0 ? (d >> 24) != 255 : (d >> 24) == 0; }

void Replay(const TLayer& layer, const TRows32& drows, int32_t cx, int32_t cy, uint8_t alpha, bool masked) {
  const uint32_t* p = layer.Px.data();
  const uint8_t sampling = layer.Key.Sampling;
  for (size_t i = 0; i < layer.RowX.size(); ++i) {
    const int32_t n = layer.RowN[i];
    uint32_t* d = drows.Row(cy + layer.Key.T + int32_t(i)) + (cx + layer.RowX[i]);
    if (masked) {
      for (int32_t k = 0; k < n; ++k)
        if (!MaskedOut(d[k], sampling)) BlendPixelMasterAlpha(p[k], d[k], alpha);
    } else {
      BlendLineMasterAlpha(p, d, n, alpha);
    }
    p += n;
  }
}

void DrawTransformedImpl(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                         TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling, bool masked) {
  if (!dst || !src || dst->Empty() || src->Empty() || anchor > 8 || sampling > 1) return;
  TRect clip;
  if (!IntersectRectIncl(clipRect, TRect{0, 0, dst->Width(), dst->Height()}, clip)) return;
  ForceBitmap32(dst);
  ForceBitmap32(src);

  if (scale.X <= 0) {
    if (scale.Y > 0) scale.X = scale.Y;
    else scale.X = scale.Y = 100;
  }
  const int32_t sw = src->Width(), sh = src->Height();
  const float hw = float(double(sw) / 2 * scale.X / 100), hh = float(double(sh) / 2 * scale.Y / 100);
  static constexpr int8_t AnchorX[9] = {1, 0, -1, 1, 0, -1, 1, 0, -1};
  static constexpr int8_t AnchorY[9] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
  const TFPoint offset = RotateFPoint(TFPoint{AnchorX[anchor] * hw, AnchorY[anchor] * hh}, angle);
  const TFPoint centre{float(pos.X + double(offset.X)), float(pos.Y + double(offset.Y))};

  TFQuad quad{{{-hw, -hh}, {hw, -hh}, {hw, hh}, {-hw, hh}}};
  for (TFPoint& p : quad.P) {
    const TFPoint t = RotateFPoint(p, angle);
    p = TFPoint{float(double(t.X) + centre.X), float(double(t.Y) + centre.Y)};
  }
  const TFRect b = FQuadBounds(quad, 0);
  const float left = std::max(b.Left, float(clip.Left)), top = std::max(b.Top, float(clip.Top));
  const float right = std::min(b.Right, float(clip.Right)), bottom = std::min(b.Bottom, float(clip.Bottom));
  if (!(left <= right && top <= bottom)) return;
  // Rounded edges stay inside the clipped rectangle even for absurd inputs.
  const int32_t dl = std::clamp(FastRound(left), clip.Left, clip.Right);
  const int32_t dt = std::clamp(FastRound(top), clip.Top, clip.Bottom);
  const int32_t dr = std::clamp(FastRound(right), clip.Left, clip.Right);
  const int32_t db = std::clamp(FastRound(bottom), clip.Top, clip.Bottom);
  const int32_t cx = FastRound(centre.X), cy = FastRound(centre.Y);

  const float s = float(std::sin(-double(angle) * DegToRad)), c = float(std::cos(-double(angle) * DegToRad));
  const float kx = float(100.0 / scale.X * 1024), ky = float(100.0 / scale.Y * 1024);
  const float ox = float(double(sw) / 2 * 1024), oy = float(double(sh) / 2 * 1024);
  const int64_t du = FastRound(float(double(kx) * c)), dv = FastRound(float(double(ky) * s));

  const TRows32 srows(*src), drows(*dst);
  TTransformCache::TImpl* cache = CurrentCache ? &CurrentCache->Impl() : nullptr;
  std::unique_ptr<TLayer> fresh;
  if (cache && dr > dl && db > dt && cx != INT32_MIN && cy != INT32_MIN) {
    const TLayerKey key{src,
                        src->Bits(),
                        sw,
                        sh,
                        Fingerprint(srows),
                        dl - cx,
                        dt - cy,
                        dr - cx,
                        db - cy,
                        std::bit_cast<uint32_t>(kx),
                        std::bit_cast<uint32_t>(ky),
                        std::bit_cast<uint32_t>(s),
                        std::bit_cast<uint32_t>(c),
                        du,
                        dv,
                        sampling};
    if (const TLayer* hit = cache->Find(key)) {
      Replay(*hit, drows, cx, cy, alpha, masked);
      return;
    }
    if (cache->Fits(size_t(dr - dl) * size_t(db - dt) * 4)) {
      fresh = std::make_unique<TLayer>();
      fresh->Key = key;
      fresh->Px.reserve(size_t(dr - dl) * size_t(db - dt));
      fresh->RowX.reserve(size_t(db - dt));
      fresh->RowN.reserve(size_t(db - dt));
    }
  }

  const int64_t limU = int64_t(sw) * 1024, limV = int64_t(sh) * 1024;
  for (int32_t y = dt; y < db; ++y) {
    const double dx = double(dl) - cx - 1, dy = double(y) - cy;
    int64_t u = FastRound(float(dx * kx * c - dy * kx * s + ox));
    int64_t v = FastRound(float(dx * ky * s + dy * ky * c + oy));
    uint32_t* d = drows.Row(y);
    // The pixels that meet the picture form one run (u and v step evenly).
    int32_t first = 0, count = 0;
    bool broken = false;
    auto record = [&](int32_t x, uint32_t p) {
      if (count == 0) first = x;
      else if (first + count != x) broken = true;
      fresh->Px.push_back(p);
      ++count;
    };
    for (int32_t x = dl; x < dr; ++x) {
      u += du;
      v += dv;
      if (sampling == 0) {
        const int64_t col = u / 1024, row = v / 1024;
        if (u <= -1024 || v <= -1024 || col >= sw || row >= sh) continue;
        const uint32_t p = srows.Row(int32_t(row))[col];
        if (fresh) record(x, p);
        if (masked && (d[x] >> 24) != 255) continue;
        BlendPixelMasterAlpha(p, d[x], alpha);
      } else {
        if (!(u > -1024 && u < limU && v > -1024 && v < limV)) continue;
        if (masked && !fresh && (d[x] >> 24) == 0) continue;
        const int32_t x0 = int32_t(u >> 10), y0 = int32_t(v >> 10);
        const uint32_t wx = 255 - uint32_t((u & 1023) >> 2), wy = 255 - uint32_t((v & 1023) >> 2);
        uint32_t r1[2], r2[2];
        if (x0 >= 0 && x0 + 1 < sw && y0 >= 0 && y0 + 1 < sh) {
          const uint32_t* a = srows.Row(y0) + x0;
          const uint32_t* bb = srows.Row(y0 + 1) + x0;
          r1[0] = a[0]; r1[1] = a[1]; r2[0] = bb[0]; r2[1] = bb[1];
        } else {
          // A neighbour outside the picture is its nearest pixel made
          // transparent, so that the edges fade out over one pixel.
          auto at = [&](int32_t px, int32_t py) {
            const bool inside = px >= 0 && px < sw && py >= 0 && py < sh;
            const uint32_t p = srows.Row(std::clamp(py, 0, sh - 1))[std::clamp(px, 0, sw - 1)];
            return inside ? p : (p & 0x00FFFFFFu);
          };
          r1[0] = at(x0, y0); r1[1] = at(x0 + 1, y0); r2[0] = at(x0, y0 + 1); r2[1] = at(x0 + 1, y0 + 1);
        }
        const uint32_t p = BilinearPixel(wx, wy, r1, r2);
        if (fresh) record(x, p);
        if (masked && (d[x] >> 24) == 0) continue;
        BlendPixelMasterAlpha(p, d[x], alpha);
      }
    }
    if (fresh) {
      fresh->RowX.push_back(first - cx);
      fresh->RowN.push_back(count);
      if (broken) fresh.reset();
    }
  }
  if (fresh) {
    fresh->Px.shrink_to_fit();
    cache->Insert(cache->Layers, std::move(fresh));
  }
}
}  // namespace

void DrawTransformed(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                     TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling) {
  DrawTransformedImpl(dst, clipRect, src, pos, angle, scale, alpha, anchor, sampling, false);
}

void DrawTransformedMasked(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                           TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling) {
  DrawTransformedImpl(dst, clipRect, src, pos, angle, scale, alpha, anchor, sampling, true);
}

void DrawTransformedWithMask(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                             TFPoint scale, const TBitmap32* mask) {
  if (!dst || !src || dst->Empty() || src->Empty()) return;
  if (clipRect.Left > dst->Width() || clipRect.Top > dst->Height()) return;
  ForceBitmap32(src);
  ForceBitmap32(dst);
  const int32_t left = std::max(clipRect.Left, 0), top = std::max(clipRect.Top, 0);
  const int32_t right = std::min(clipRect.Right, dst->Width()) - 1;
  const int32_t bottom = std::min(clipRect.Bottom, dst->Height()) - 1;

  if (scale.X == 0 && scale.Y == 0) scale = TFPoint{100, 100};
  else if (scale.X == 0) scale.X = scale.Y;
  else if (scale.Y == 0) scale.Y = scale.X;

  const int32_t sw = src->Width(), sh = src->Height();
  if (mask && (mask->PixelFormat() != pf8bit || mask->Width() != sw || mask->Height() != sh)) mask = nullptr;

  const float s = float(std::sin(-double(angle) * DegToRad)), c = float(std::cos(-double(angle) * DegToRad));
  const float fx = float(1.0 / (double(scale.X) / 100)), fy = float(1.0 / (double(scale.Y) / 100));
  const int64_t stepA = FastTrunc(float(double(s) * fx * 1024)), stepB = FastTrunc(float(double(s) * fy * 1024));
  const int64_t stepC = FastTrunc(float(double(c) * fx * 1024)), stepD = FastTrunc(float(double(c) * fy * 1024));
  const int64_t ox = FastRound(float(double(sw) / 2 * 1024)), oy = FastRound(float(double(sh) / 2 * 1024));

  const TRows32 srows(*src), drows(*dst);
  for (int32_t y = top; y <= bottom; ++y) {
    const int64_t dx = int64_t(left) - pos.X - 1, dy = int64_t(y) - pos.Y;
    int64_t u = dx * stepC - dy * stepA + ox;
    int64_t v = dx * stepB + dy * stepD + oy;
    uint32_t* d = drows.Row(y);
    for (int32_t x = left; x <= right; ++x) {
      u += stepC;
      v += stepB;
      if (u < 10 || v < 10) continue;
      const int64_t xs = u / 1024, ys = v / 1024;
      if (xs >= sw || ys >= sh) continue;
      const int32_t lower = ys + 1 < sh ? int32_t(ys) + 1 : int32_t(ys);
      const int32_t next = xs + 1 < sw ? int32_t(xs) + 1 : int32_t(xs);
      const uint32_t* up = srows.Row(int32_t(ys));
      const uint32_t* lo = srows.Row(lower);
      const uint32_t r1[2] = {lo[xs], lo[next]}, r2[2] = {up[xs], up[next]};
      const uint32_t wx = 256 - uint32_t((u & 1023) >> 2), wy = uint32_t((v & 1023) >> 2);
      const uint32_t p = BilinearPixelPacked(wx | (wx << 16), wy | (wy << 16), r1, r2);
      uint32_t& q = d[x];
      if (!mask) {
        BlendPixelOwnAlpha(p, q);
        continue;
      }
      const uint32_t m = mask->ScanLine(lower)[xs];
      const uint32_t a = p >> 24;
      if (m <= 8) {
        q = p;
      } else if (a <= 8) {
        q = (q & 0x00FFFFFFu) | (m << 24);
      } else {
        const auto& mul = MulTable[m];
        q = (m << 24) | (uint32_t(mul[(q >> 16) & 0xFF]) << 16) | (uint32_t(mul[(q >> 8) & 0xFF]) << 8) |
            uint32_t(mul[q & 0xFF]);
        BlendPixelOwnAlpha(p, q);
        q = (q & 0x00FFFFFFu) | (uint32_t(ClampByte(int32_t(a + m))) << 24);
      }
    }
  }
}

const TBitmap32& DrawTransformedOnClear(TBitmap32& scratch, TPoint size, TBitmap32* src, TPoint pos, float angle,
                                        TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling) {
  scratch = TBitmap32(std::max(size.X, 0), std::max(size.Y, 0), pf32bit);
  TTransformCache::TImpl* cache = CurrentCache ? &CurrentCache->Impl() : nullptr;
  if (!cache || !src || src->Empty() || scratch.Empty() || !cache->Fits(size_t(size.X) * size_t(size.Y) * 4)) {
    DrawTransformed(&scratch, {0, 0, size.X, size.Y}, src, pos, angle, scale, alpha, anchor, sampling);
    return scratch;
  }
  ForceBitmap32(src);
  const TClearKey key{src,
                      src->Bits(),
                      src->Width(),
                      src->Height(),
                      Fingerprint(TRows32(*src)),
                      size.X,
                      size.Y,
                      pos.X,
                      pos.Y,
                      std::bit_cast<uint32_t>(angle),
                      std::bit_cast<uint32_t>(scale.X),
                      std::bit_cast<uint32_t>(scale.Y),
                      alpha,
                      anchor,
                      sampling};
  if (const TBitmap32* hit = cache->Find(key)) return *hit;
  {
    const TTransformCacheScope direct(nullptr);  // no sampled layer besides the bitmap
    DrawTransformed(&scratch, {0, 0, size.X, size.Y}, src, pos, angle, scale, alpha, anchor, sampling);
  }
  auto entry = std::make_unique<TClear>();
  entry->Key = key;
  entry->Bmp = scratch;
  const TBitmap32* kept = &entry->Bmp;
  const size_t before = cache->Clears.size();
  cache->Insert(cache->Clears, std::move(entry));
  return cache->Clears.size() > before ? *kept : scratch;
}

TTransformCache::TTransformCache(size_t maxBytes) : F(std::make_unique<TImpl>()) { F->MaxBytes = maxBytes; }
TTransformCache::~TTransformCache() = default;

void TTransformCache::NextFrame() {
  F->DropUnusedSince(F->Frame);
  ++F->Frame;
}

void TTransformCache::Clear() { F->DropUnusedSince(UINT64_MAX); }
size_t TTransformCache::Bytes() const { return F->Bytes; }
size_t TTransformCache::Count() const { return F->Layers.size(); }
size_t TTransformCache::Hits() const { return F->Hits; }

TTransformCacheScope::TTransformCacheScope(TTransformCache* cache) : FPrevious(CurrentCache) { CurrentCache = cache; }
TTransformCacheScope::~TTransformCacheScope() { CurrentCache = FPrevious; }
