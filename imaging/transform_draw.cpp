/*
 * Draws pictures scaled, rotated and blended onto 32-bit bitmaps by stepping through the source in
 * units of 1/1024 pixel. A draw fixes the destination rectangle and the steps once, then either
 * replays samples kept by the calling thread's cache or samples row by row, recording them when
 * they may be kept. Scopes choose the cache and the store of reduced pictures per thread, while
 * the kernel and threading switches hold for the whole process. Work is split into bands of rows
 * that write separate memory. Both stores count frames, so their NextFrame calls decide what is
 * kept.
 */
#include "imaging/transform_draw.h"

#include <immintrin.h>
#include <sys/mman.h>

#include <algorithm>
#include <atomic>
#include <bit>
#include <cmath>
#include <cstring>
#include <mutex>
#include <new>
#include <thread>
#include <vector>

#include "imaging/bitmap32_ops.h"
#include "imaging/pixel_primitives.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"

namespace {
constexpr double DegToRad = 0.017453292519943295769;

// Rows of a 32-bit bitmap lie bottom-up: row y starts at base - y * width.
struct TRows32 {
  // Top is the address of row 0, which is the last row in memory: with Width 4 and Height 3 it is
  // base + 8, and Row(2) is base again. The bitmap must be 32-bit and hold pixels.
  uint32_t* Top;
  int32_t Width, Height;
  explicit TRows32(TBitmap32& b)
      : Top(b.Pixels32() + size_t(b.Height() - 1) * size_t(b.Width())), Width(b.Width()), Height(b.Height()) {}
  // The product is taken in ptrdiff_t so that it cannot overflow 32 bits on large pictures. y is
  // not checked, so callers clamp it or prove it in range first.
  uint32_t* Row(int32_t y) const { return Top - ptrdiff_t(y) * Width; }
};

// A sampled layer: per row of the drawn rectangle the run of destination
// pixels that met the picture and the samples for them, all relative to the
// rounded centre, and the inputs that decide them.
struct TLayerKey {
  // Src and Bits tell pictures apart by address only; Print adds a hash of sampled pixels, because
  // a picture can be repainted in place without either address changing.
  const TBitmap32* Src;
  const void* Bits;
  int32_t SW, SH;
  uint64_t Print;
  // The rectangle is stored relative to the rounded centre, so a picture moved by whole pixels
  // with the same visible part finds its layer again. Alpha and masking are left out since they
  // are applied when the samples are blended.
  int32_t L, T, R, B;
  // The floats are held as bit patterns, so equality is exact: 0 and -0 count as different and a
  // NaN equals itself.
  uint32_t Kx, Ky, S, C;
  int64_t Du, Dv;
  uint8_t Sampling;
  bool operator==(const TLayerKey&) const = default;
};

// Entry i of RowX and RowN describes row Key.T + i, and Px holds the samples of all rows one after
// another without gaps. A row that met nothing still has an entry with count 0, which keeps the
// index tied to the row.
struct TLayer {
  TLayerKey Key{};
  std::vector<int32_t> RowX, RowN;
  std::vector<uint32_t> Px;
  uint64_t LastUsed = 0;
  // RowX and RowN have equal lengths, hence 8 bytes per row. The result is added to the cache's
  // total on insertion and subtracted on removal, so the vectors must not change in between.
  size_t Bytes() const { return Px.capacity() * 4 + RowX.size() * 8 + sizeof(TLayer); }
};

// A picture drawn into a transparent bitmap: the call's own inputs.
struct TClearKey {
  // Unlike a layer, the finished bitmap depends on absolute position, angle, alpha and anchor, so
  // all of them are compared, the floats again by their bits.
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
  // This must stay equal to the size DrawTransformedOnClear adds when it stores an entry, or the
  // cache's total drifts.
  size_t Bytes() const { return size_t(Bmp.Width()) * size_t(Bmp.Height()) * 4 + sizeof(TClear); }
};

}  // namespace

// Bytes is the sum over Layers and Clears; spares are not part of it. There is no lock, so one
// cache must not be used by two threads at once.
struct TTransformCache::TImpl {
  size_t MaxBytes = 0, Bytes = 0, Hits = 0;
  uint64_t Frame = 1;
  std::vector<std::unique_ptr<TLayer>> Layers;
  std::vector<std::unique_ptr<TClear>> Clears;

  // A linear search. Stamping the hit with the current frame protects it from MakeRoom and from
  // the next DropUnusedSince. The entry is held by pointer, so later insertions do not move it.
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
  // One entry may take at most half the budget: with 100 MB allowed, a picture needing 60 MB is
  // drawn without being kept instead of pushing out nearly everything else.
  bool Fits(size_t bytes) const { return bytes <= MaxBytes / 2; }
  // Makes room by dropping what this frame has not drawn, oldest first;
  // False when that is not enough.
  bool MakeRoom(size_t need) {
    auto older = [](const auto& a, const auto& b) { return a->LastUsed < b->LastUsed; };
    // Each pass removes the entry used longest ago from either list, a layer going first on a tie.
    // With a layer last used in frame 3, a bitmap in frame 4 and the current frame 5, the layer
    // goes first, then the bitmap. Entries already dropped stay dropped even if the answer is
    // False.
    while (Bytes + need > MaxBytes) {
      auto l = std::min_element(Layers.begin(), Layers.end(), older);
      auto c = std::min_element(Clears.begin(), Clears.end(), older);
      const bool layer = l != Layers.end() && (c == Clears.end() || (*l)->LastUsed <= (*c)->LastUsed);
      // With both lists empty this yields Frame, so the next line ends the loop for a request
      // larger than the whole budget.
      const uint64_t used = layer ? (*l)->LastUsed : c != Clears.end() ? (*c)->LastUsed : Frame;
      // The oldest entry was used in this frame, so all were; dropping one would only force it to
      // be sampled again.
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
  // Takes ownership in either case: without room the entry is destroyed here and the caller
  // notices nothing, its drawing being done already. The size is taken before the pointer is moved
  // away.
  template <class T>
  void Insert(std::vector<std::unique_ptr<T>>& list, std::unique_ptr<T> entry) {
    const size_t need = entry->Bytes();
    if (!MakeRoom(need)) return;
    entry->LastUsed = Frame;
    Bytes += need;
    list.push_back(std::move(entry));
  }
  // Drops what was last used before `frame`; what it held waits in the
  // spares for the next frame (all of it goes for UINT64_MAX).
  void DropUnusedSince(uint64_t frame) {
    // Spares left from the previous call go first, so a spare waits for one frame at most.
    SpareLayers.clear();
    size_t spareBytes = 0;
    for (auto& l : Layers) {
      // An entry last used in exactly the given frame stays.
      if (l->LastUsed >= frame) continue;
      const size_t bytes = l->Bytes();
      Bytes -= bytes;
      // Up to 32 layers and 64 MiB in total are set aside. UINT64_MAX exceeds any frame number
      // reached, so with it each entry is dropped and none becomes a spare.
      if (frame != UINT64_MAX && SpareLayers.size() < MaxSpareLayers && spareBytes + bytes <= MaxSpareLayerBytes) {
        spareBytes += bytes;
        SpareLayers.push_back(std::move(l));
      }
      // Whether moved to the spares or freed, the slot is null afterwards, and the erase below
      // removes the null slots in one sweep.
      l.reset();
    }
    std::erase(Layers, nullptr);
    Spares.clear();
    for (auto& c : Clears) {
      if (c->LastUsed >= frame) continue;
      Bytes -= c->Bytes();
      // Bitmaps are kept by a stricter rule, two of at most 16 MiB each, and only their pixels
      // move; the key goes with the entry.
      if (frame != UINT64_MAX && Spares.size() < MaxSpares && c->Bmp.ByteSize() <= MaxSpareBytes)
        Spares.push_back(std::move(c->Bmp));
      c.reset();
    }
    std::erase(Clears, nullptr);
  }
  // A bitmap of the size that a dropped entry held, cleared; else a new one.
  TBitmap32 ClearedBitmap(TPoint size) {
    for (auto it = Spares.begin(); it != Spares.end(); ++it)
      if (it->Width() == size.X && it->Height() == size.Y) {
        // The bitmap is moved out before its slot is erased. Its old pixels are still in it, so
        // they are zeroed before it serves as a transparent canvas.
        TBitmap32 b = std::move(*it);
        Spares.erase(it);
        ForByteBands(b.ByteSize(), [&](size_t at, size_t end) { std::memset(b.Bits() + at, 0, end - at); });
        return b;
      }
    return TBitmap32(size.X, size.Y, pf32bit);
  }
  // The bitmaps of the entries the last frame dropped, kept for the next
  // frame's bitmaps of the same size (a zoom step draws each picture anew).
  static constexpr size_t MaxSpares = 2, MaxSpareBytes = size_t(16) << 20;
  std::vector<TBitmap32> Spares;
  // The same for sampled layers: one with room for `pixels` samples (and
  // not more than twice that), emptied, so that its storage is written again
  // rather than allocated and cleared; else a new one.
  std::unique_ptr<TLayer> SpareLayer(size_t pixels) {
    // Picks the smallest storage that suffices. For 1000 samples capacities from 1000 to 2001
    // qualify, since n / 2 must not exceed 1000; anything larger would tie up memory, and charge
    // it to the budget, for a small layer.
    auto best = SpareLayers.end();
    for (auto it = SpareLayers.begin(); it != SpareLayers.end(); ++it) {
      const size_t n = (*it)->Px.capacity();
      if (n >= pixels && n / 2 <= pixels && (best == SpareLayers.end() || n < (*best)->Px.capacity())) best = it;
    }
    if (best == SpareLayers.end()) return std::make_unique<TLayer>();
    std::unique_ptr<TLayer> l = std::move(*best);
    SpareLayers.erase(best);
    // The row lists are emptied because they are filled by push_back. Px deliberately keeps its
    // old elements: DrawRowsFast resizes it and overwrites each one, and the scalar path clears it
    // itself. Key is also stale until the caller sets it.
    l->RowX.clear();
    l->RowN.clear();
    l->LastUsed = 0;
    return l;
  }
  static constexpr size_t MaxSpareLayers = 32, MaxSpareLayerBytes = size_t(64) << 20;
  std::vector<std::unique_ptr<TLayer>> SpareLayers;
};

namespace {

// Both pointers belong to the thread that opened the scope; kept threads do not see them. They are
// therefore read before the work is split into bands.
thread_local TTransformCache* CurrentCache = nullptr;
thread_local TReducedPictures* CurrentReduced = nullptr;
constexpr int32_t MaxReduction = 6;  // 64 x 64 blocks: the sums below fit 32 bits

// A 16 x 16 grid of the picture's pixels, corners included.
uint64_t Fingerprint(const TRows32& rows) {
  // Dividing by 15 makes index 0 the first and index 15 the last row or column: with 31 rows, row
  // 2 * j is read. Pictures smaller than the grid repeat pixels, which does no harm, but the
  // picture must not be empty. The products are 64-bit to avoid overflow.
  uint64_t h = 1469598103934665603ull;
  for (int32_t j = 0; j < 16; ++j) {
    const uint32_t* r = rows.Row(int32_t(int64_t(rows.Height - 1) * j / 15));
    for (int32_t i = 0; i < 16; ++i) h = (h ^ r[int64_t(rows.Width - 1) * i / 15]) * 1099511628211ull;
  }
  return h;
}

// Any value but Scalar selects the fast path, and AVX2 is used there only if the processor has it;
// otherwise the SSE2 code runs. Relaxed loads are enough because no other data is published
// through these switches.
std::atomic<TTransformKernel> GKernel{TTransformKernel::Avx2};
std::atomic<bool> GThreads{true};

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

// What one call draws, shared by its rows. A destination pixel k steps
// (k = 1 ..) right of the row start samples at u + k * Du, v + k * Dv.
struct TRowPlan {
  // DL..DR is half open. Du, Dv, Ox, Oy and the limits are in 1/1024 source pixels, LimU and LimV
  // being the picture's width and height in that unit. The plan is read-only while bands run.
  TRows32 S, D;
  int32_t DL, DR, CX, CY;
  float Kx, Ky, Sin, Cos, Ox, Oy;
  int64_t Du, Dv, LimU, LimV;
  uint8_t Alpha, Sampling;
  bool Masked;
};

// Starts one step left of DL because the samplers add the step before reading. A picture 100 wide
// at full size with centre 50 and DL 0 gives dx = -51 and u = -52224 + 51200 = -1024; step 1 then
// lands on column 0. Each row is computed from y alone, so a band may begin anywhere and still
// match a single pass.
void RowStart(const TRowPlan& p, int32_t y, int64_t& u, int64_t& v) {
  const double dx = double(p.DL) - p.CX - 1, dy = double(y) - p.CY;
  u = FastRound(float(dx * p.Kx * p.Cos - dy * p.Kx * p.Sin + p.Ox));
  v = FastRound(float(dx * p.Ky * p.Sin + dy * p.Ky * p.Cos + p.Oy));
}

// The nearest-pixel sampling draws on fully opaque destination pixels only, the bilinear one on
// any that are not fully transparent. BlendRun states the same rule as a smallest alpha, 255 or 1,
// so the two must change together.
bool MaskedOut(uint32_t d, uint8_t sampling) { return sampling == 0 ? (d >> 24) != 255 : (d >> 24) == 0; }

// Bilinear sample at (u, v) inside (-1024, limits): a neighbour outside the
// picture is its nearest pixel made transparent, so that the edges fade out
// over one pixel.
uint32_t BilinearSample(const TRows32& s, int64_t u, int64_t v) {
  const int32_t sw = s.Width, sh = s.Height;
  // The shift rounds down, so u = -1 belongs to column -1 with column 0 as its right neighbour; a
  // division would give column 0.
  const int32_t x0 = int32_t(u >> 10), y0 = int32_t(v >> 10);
  // The weights belong to the left and upper pixels. For u = 1536 the fraction is 512, a quarter
  // of it 128, so wx is 127 and the right neighbour counts 129 of 256.
  const uint32_t wx = 255 - uint32_t((u & 1023) >> 2), wy = 255 - uint32_t((v & 1023) >> 2);
  uint32_t r1[2], r2[2];
  if (x0 >= 0 && x0 + 1 < sw && y0 >= 0 && y0 + 1 < sh) {
    const uint32_t* a = s.Row(y0) + x0;
    const uint32_t* bb = s.Row(y0 + 1) + x0;
    r1[0] = a[0]; r1[1] = a[1]; r2[0] = bb[0]; r2[1] = bb[1];
  } else {
    auto at = [&](int32_t px, int32_t py) {
      const bool inside = px >= 0 && px < sw && py >= 0 && py < sh;
      // The colour of the nearest edge pixel is kept and only its alpha removed, so that the
      // fading edge does not mix in a foreign colour.
      const uint32_t p = s.Row(std::clamp(py, 0, sh - 1))[std::clamp(px, 0, sw - 1)];
      return inside ? p : (p & 0x00FFFFFFu);
    };
    r1[0] = at(x0, y0); r1[1] = at(x0 + 1, y0); r2[0] = at(x0, y0 + 1); r2[1] = at(x0 + 1, y0 + 1);
  }
  return BilinearPixel(wx, wy, r1, r2);
}

// The reference: pixel by pixel, as the rows have always been drawn.
void DrawRowsScalar(const TRowPlan& p, int32_t dt, int32_t db, std::unique_ptr<TLayer>& fresh) {
  for (int32_t y = dt; y < db; ++y) {
    int64_t u = 0, v = 0;
    RowStart(p, y, u, v);
    uint32_t* d = p.D.Row(y);
    // The pixels that meet the picture form one run (u and v step evenly).
    int32_t first = 0, count = 0;
    // A layer stores one start and one count per row, which cannot describe a gap. If one appears,
    // the layer is given up while drawing goes on.
    bool broken = false;
    auto record = [&](int32_t x, uint32_t px) {
      if (count == 0) first = x;
      else if (first + count != x) broken = true;
      fresh->Px.push_back(px);
      ++count;
    };
    for (int32_t x = p.DL; x < p.DR; ++x) {
      u += p.Du;
      v += p.Dv;
      if (p.Sampling == 0) {
        // Division truncates toward zero, so any u between -1023 and 0 gives column 0. The test
        // below is therefore on u itself, not on the column.
        const int64_t col = u / 1024, row = v / 1024;
        if (u <= -1024 || v <= -1024 || col >= p.S.Width || row >= p.S.Height) continue;
        const uint32_t px = p.S.Row(int32_t(row))[col];
        // Recorded before the mask is looked at: the layer must hold the samples whatever the
        // destination contains, since a later replay may meet other pixels or no mask.
        if (fresh) record(x, px);
        if (p.Masked && (d[x] >> 24) != 255) continue;
        BlendPixelMasterAlpha(px, d[x], p.Alpha);
      } else {
        if (!(u > -1024 && u < p.LimU && v > -1024 && v < p.LimV)) continue;
        // Without a layer to fill, a masked-out pixel needs no sample, which saves the
        // interpolation.
        if (p.Masked && !fresh && (d[x] >> 24) == 0) continue;
        const uint32_t px = BilinearSample(p.S, u, v);
        if (fresh) record(x, px);
        if (p.Masked && (d[x] >> 24) == 0) continue;
        BlendPixelMasterAlpha(px, d[x], p.Alpha);
      }
    }
    if (fresh) {
      // An empty row is entered as start 0 and count 0, the same values DrawRowsFast writes.
      fresh->RowX.push_back(first - p.CX);
      fresh->RowN.push_back(count);
      if (broken) fresh.reset();
    }
  }
}

// C++ division truncates, so -7 / 2 is -3; the correction makes it -4. CeilDiv(7, 2) follows as
// -FloorDiv(-7, 2) = 4.
int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }
int64_t CeilDiv(int64_t a, int64_t b) { return -FloorDiv(-a, b); }

// Narrows [first, last] to the k for which low < a + k * d < high.
void Narrow(int64_t a, int64_t d, int64_t low, int64_t high, int64_t& first, int64_t& last) {
  // With no step the value is the same for each k, so the range stays whole or becomes empty.
  if (d == 0) {
    if (!(low < a && a < high)) last = first - 1;
    return;
  }
  // Negating the whole inequality turns it round, so the bounds change places as well as signs,
  // and the divisor below is positive.
  if (d < 0) {
    a = -a;
    d = -d;
    std::swap(low, high);
    low = -low;
    high = -high;
  }
  // Both bounds are exclusive. With a = -2048, d = 1024, low = -1024 and high = 4096, first is 1 +
  // 1 = 2 (value 0) and last is 6 - 1 = 5 (value 3072). Ranges only shrink, so an empty one stays
  // empty through further calls.
  first = std::max(first, FloorDiv(low - a, d) + 1);
  last = std::min(last, CeilDiv(high - a, d) - 1);
}

// The steps k of a row whose samples lie on the picture (both samplings
// take the same ones): First > Last when none.
struct TRun {
  // The default is an empty run. Steps count from 1, so step k is destination column DL + k - 1.
  int64_t First = 1, Last = 0;
  int32_t Count() const { return First <= Last ? int32_t(Last - First + 1) : 0; }
};

// Solves the scalar loop's per-pixel test in advance for the whole row. A column below Width means
// u below Width * 1024, so the limits fit both samplings and the same pixels are drawn.
TRun RowRun(const TRowPlan& p, int64_t u, int64_t v) {
  TRun r{1, int64_t(p.DR) - p.DL};
  Narrow(u, p.Du, -1024, p.LimU, r.First, r.Last);
  Narrow(v, p.Dv, -1024, p.LimV, r.First, r.Last);
  return r;
}

// Two interior samples (both neighbours of each on the picture) as 16-bit
// channels, the first pixel's in the low half: per channel
// ((P00 * wx + P01 * nx) shr 8 * wy + (P10 * wx + P11 * nx) shr 8 * ny) shr 8
// as BilinearPixel, every sum below 65536.
inline __m128i BilinearPairSse2(const TRows32& s, int64_t ua, int64_t va, int64_t ub, int64_t vb) {
  const __m128i zero = _mm_setzero_si128();
  // Reads two pixels from here and two from the row below without any check; the caller must pass
  // only positions whose right and lower neighbours exist.
  const uint32_t* ra = s.Row(int32_t(va >> 10)) + (ua >> 10);
  const uint32_t* rb = s.Row(int32_t(vb >> 10)) + (ub >> 10);
  auto pair = [&](const uint32_t* r) {
    return _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(r)), zero);
  };
  // Row y0 + 1 lies one row width below row y0 in memory.
  const __m128i a1 = pair(ra), a2 = pair(ra - s.Width), b1 = pair(rb), b2 = pair(rb - s.Width);
  auto across = [](int64_t u) {
    // w runs from 0 to 255 and its partner from 1 to 256. The low four channels, the left pixel,
    // get w and the high four, the right pixel, get 256 - w.
    const int16_t w = int16_t(255 - ((u & 1023) >> 2));
    return _mm_unpacklo_epi64(_mm_set1_epi16(w), _mm_set1_epi16(int16_t(256 - w)));
  };
  const __m128i wa = across(ua), wb = across(ub);
  auto rowSum = [&](__m128i pa, __m128i pb) {
    const __m128i ta = _mm_mullo_epi16(pa, wa), tb = _mm_mullo_epi16(pb, wb);
    // The two weights add up to 256, so a channel sum is at most 255 * 256 = 65280. That fits 16
    // bits unsigned but not signed, hence the logical shift.
    return _mm_srli_epi16(_mm_add_epi16(_mm_unpacklo_epi64(ta, tb), _mm_unpackhi_epi64(ta, tb)), 8);
  };
  const __m128i top = rowSum(a1, b1), bottom = rowSum(a2, b2);
  const __m128i wy = _mm_unpacklo_epi64(_mm_set1_epi16(int16_t(255 - ((va & 1023) >> 2))),
                                        _mm_set1_epi16(int16_t(255 - ((vb & 1023) >> 2))));
  const __m128i ny = _mm_sub_epi16(_mm_set1_epi16(256), wy);
  return _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(top, wy), _mm_mullo_epi16(bottom, ny)), 8);
}

// N interior samples from (u, v) on.
void BilinearInteriorSse2(const TRows32& s, int64_t u, int64_t v, int64_t du, int64_t dv, int32_t n,
                          uint32_t* out) {
  int32_t i = 0;
  // Four samples fill one register after packing. The remaining one to three go through
  // BilinearSample, whose weights and sums are the same.
  for (; i + 4 <= n; i += 4) {
    const __m128i ab = BilinearPairSse2(s, u, v, u + du, v + dv);
    const __m128i cd = BilinearPairSse2(s, u + 2 * du, v + 2 * dv, u + 3 * du, v + 3 * dv);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_packus_epi16(ab, cd));
    u += 4 * du;
    v += 4 * dv;
  }
  for (; i < n; ++i, u += du, v += dv) out[i] = BilinearSample(s, u, v);
}

// One row's weighted pair sums of four samples, shifted down: (P0 * wx +
// P1 * nx) shr 8 per channel.
__attribute__((target("avx2"))) inline void RowSumAvx2(__m256i pairs, __m256i wFirst, __m256i wSecond, __m256i& out) {
  const __m256i zero = _mm256_setzero_si256();
  // Each 128-bit lane holds the pixel pairs of two samples; the low unpack takes the first of each
  // lane and the high unpack the second, which is why there are two weight registers. Adding the
  // low and high halves of the products then joins left and right pixels per channel.
  const __m256i t0 = _mm256_mullo_epi16(_mm256_unpacklo_epi8(pairs, zero), wFirst);
  const __m256i t1 = _mm256_mullo_epi16(_mm256_unpackhi_epi8(pairs, zero), wSecond);
  out = _mm256_srli_epi16(_mm256_add_epi16(_mm256_unpacklo_epi64(t0, t1), _mm256_unpackhi_epi64(t0, t1)), 8);
}

// Four samples' 16-bit channels, pixels 0, 1 in the low lane and 2, 3 in the
// high one, from their pixel pairs of both rows and their weights (wx | nx
// shl 16, wy | ny shl 16) at 32-bit words 0, 1 of each lane.
__attribute__((target("avx2"))) inline void BilinearQuadAvx2(__m256i row1, __m256i row2, __m256i wp, __m256i yp,
                                                             __m256i& out) {
  // 0x50 turns the first sample's words into wx wx nx nx and 0xFA does so for the second; doubling
  // them as 32-bit words gives four channels of wx followed by four of nx.
  const __m256i w0 = _mm256_shufflelo_epi16(wp, 0x50), w1 = _mm256_shufflelo_epi16(wp, 0xFA);
  const __m256i wFirst = _mm256_unpacklo_epi32(w0, w0), wSecond = _mm256_unpacklo_epi32(w1, w1);
  __m256i top, bottom;
  RowSumAvx2(row1, wFirst, wSecond, top);
  RowSumAvx2(row2, wFirst, wSecond, bottom);
  // Here each sample is already one pixel, so 0xA0 picks the two wy and 0xF5 the two ny, each
  // spread over the four channels of its own sample.
  const __m256i y0 = _mm256_shufflelo_epi16(yp, 0xA0), y1 = _mm256_shufflelo_epi16(yp, 0xF5);
  const __m256i wy = _mm256_unpacklo_epi32(y0, y0), ny = _mm256_unpacklo_epi32(y1, y1);
  out = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(top, wy), _mm256_mullo_epi16(bottom, ny)), 8);
}

// The pixel pairs at base + at[0 .. 3] + off, as four 64-bit words.
__attribute__((target("avx2"))) inline __m256i PairsAvx2(const uint32_t* base, const int32_t* at, ptrdiff_t off) {
  // Each load takes 8 bytes, a pixel and its right neighbour, so both must lie in the picture.
  auto word = [&](int k) { return _mm_loadl_epi64(reinterpret_cast<const __m128i*>(base + at[k] + off)); };
  const __m128i a = _mm_unpacklo_epi64(word(0), word(1)), b = _mm_unpacklo_epi64(word(2), word(3));
  return _mm256_inserti128_si256(_mm256_castsi128_si256(a), b, 1);
}

// As BilinearInteriorSse2, eight samples at a time. The picture's pixel
// offsets fit 32 bits (checked by the caller).
__attribute__((target("avx2"))) void BilinearInteriorAvx2(const TRows32& s, int64_t u, int64_t v, int64_t du,
                                                          int64_t dv, int32_t n, uint32_t* out) {
  int32_t i = 0;
  if (n >= 8) {
    // Every sample of the run lies inside the picture, so u, v and seven
    // steps fit 32 bits; the lanes step on in wrapping arithmetic.
    const __m256i lane = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    __m256i vu = _mm256_add_epi32(_mm256_set1_epi32(int32_t(u)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(du))));
    __m256i vv = _mm256_add_epi32(_mm256_set1_epi32(int32_t(v)), _mm256_mullo_epi32(lane, _mm256_set1_epi32(int32_t(dv))));
    // Eight steps may exceed 32 bits for a steep reduction; the conversion through unsigned keeps
    // the low bits, which is all the wrapping lane additions need.
    const __m256i stepU = _mm256_set1_epi32(int32_t(uint32_t(uint64_t(du) * 8))),
                  stepV = _mm256_set1_epi32(int32_t(uint32_t(uint64_t(dv) * 8)));
    const __m256i width = _mm256_set1_epi32(s.Width), frac = _mm256_set1_epi32(1023), c255 = _mm256_set1_epi32(255),
                  c256 = _mm256_set1_epi32(256);
    // Puts the 32-bit weights of samples 0, 1 and 2, 3 (then 4, 5 and 6, 7) at the first two words
    // of the two lanes, the layout BilinearQuadAvx2 expects.
    const __m256i firstHalf = _mm256_setr_epi32(0, 1, 0, 1, 2, 3, 2, 3),
                  secondHalf = _mm256_setr_epi32(4, 5, 4, 5, 6, 7, 6, 7);
    const uint32_t* top = s.Top;
    for (; i + 8 <= n; i += 8) {
      const __m256i wx = _mm256_sub_epi32(c255, _mm256_srli_epi32(_mm256_and_si256(vu, frac), 2));
      const __m256i wy = _mm256_sub_epi32(c255, _mm256_srli_epi32(_mm256_and_si256(vv, frac), 2));
      // Both weights of a direction travel in one 32-bit word: wx = 127 becomes 127 | 129 shl 16.
      const __m256i wp = _mm256_or_si256(wx, _mm256_slli_epi32(_mm256_sub_epi32(c256, wx), 16));
      const __m256i yp = _mm256_or_si256(wy, _mm256_slli_epi32(_mm256_sub_epi32(c256, wy), 16));
      // Offsets count from row 0, and further rows lie lower in memory, so the row part is
      // subtracted: column 3 of row 2 at width 10 is offset 3 - 20 = -17.
      const __m256i idx =
          _mm256_sub_epi32(_mm256_srai_epi32(vu, 10), _mm256_mullo_epi32(_mm256_srai_epi32(vv, 10), width));
      // Each sample's pixel pairs of both rows, loaded one by one: faster
      // here than gathering them.
      alignas(32) int32_t at[8];
      _mm256_store_si256(reinterpret_cast<__m256i*>(at), idx);
      const ptrdiff_t below = -ptrdiff_t(s.Width);
      const __m256i r1a = PairsAvx2(top, at, 0), r2a = PairsAvx2(top + below, at, 0);
      const __m256i r1b = PairsAvx2(top, at + 4, 0), r2b = PairsAvx2(top + below, at + 4, 0);
      __m256i q0, q1;
      BilinearQuadAvx2(r1a, r2a, _mm256_permutevar8x32_epi32(wp, firstHalf), _mm256_permutevar8x32_epi32(yp, firstHalf),
                       q0);
      BilinearQuadAvx2(r1b, r2b, _mm256_permutevar8x32_epi32(wp, secondHalf),
                       _mm256_permutevar8x32_epi32(yp, secondHalf), q1);
      // Lanes hold pixels 0 1 4 5 | 2 3 6 7.
      const __m256i packed = _mm256_permute4x64_epi64(_mm256_packus_epi16(q0, q1), 0xD8);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + i), packed);
      vu = _mm256_add_epi32(vu, stepU);
      vv = _mm256_add_epi32(vv, stepV);
    }
    // The position is advanced in 64 bits from the original start, since the lanes may have
    // wrapped on their last step.
    u += int64_t(i) * du;
    v += int64_t(i) * dv;
  }
  // Finishes the last 0 to 7 samples, or the whole run when it is shorter than 8.
  BilinearInteriorSse2(s, u, v, du, dv, n - i, out + i);
}

// The samples of a row's run; u, v at step 0.
void SampleRun(const TRowPlan& p, int64_t u, int64_t v, const TRun& run, bool avx2, uint32_t* out) {
  const TRows32& s = p.S;
  // Positions between -1023 and 0 still count as the first row or column, so they are raised to 0
  // before the shift, which would otherwise round them down to -1. This matches the truncating
  // division in DrawRowsScalar.
  if (p.Sampling == 0) {
    for (int64_t k = run.First; k <= run.Last; ++k) {
      const int64_t uk = u + k * p.Du, vk = v + k * p.Dv;
      *out++ = s.Row(int32_t(std::max<int64_t>(vk, 0) >> 10))[std::max<int64_t>(uk, 0) >> 10];
    }
    return;
  }
  // Where both neighbours lie on the picture in both directions.
  TRun inner = run;
  // The bounds mean 0 <= u < (Width - 1) * 1024: at width 4 the left column is 2 at most, so
  // column 3 exists beside it. A picture one pixel wide has no such position and takes the edge
  // path throughout.
  Narrow(u, p.Du, -1, (int64_t(s.Width) - 1) * 1024, inner.First, inner.Last);
  Narrow(v, p.Dv, -1, (int64_t(s.Height) - 1) * 1024, inner.First, inner.Last);
  // An empty inner part is placed just behind the run. The first loop then covers all steps and
  // the last one none, so each step still yields exactly one sample.
  if (inner.First > inner.Last) inner = {run.Last + 1, run.Last};
  for (int64_t k = run.First; k < inner.First; ++k) *out++ = BilinearSample(s, u + k * p.Du, v + k * p.Dv);
  const int32_t n = inner.Count();
  if (n > 0) {
    const int64_t u0 = u + inner.First * p.Du, v0 = v + inner.First * p.Dv;
    if (avx2) BilinearInteriorAvx2(s, u0, v0, p.Du, p.Dv, n, out);
    else BilinearInteriorSse2(s, u0, v0, p.Du, p.Dv, n, out);
    out += n;
  }
  for (int64_t k = inner.Last + 1; k <= run.Last; ++k) *out++ = BilinearSample(s, u + k * p.Du, v + k * p.Dv);
}

// px holds n ready samples and d points at the first destination pixel of the run.
void BlendRun(const uint32_t* px, uint32_t* d, int32_t n, uint8_t alpha, bool masked, uint8_t sampling) {
  if (masked) BlendLineMasterAlphaWhere(px, d, n, alpha, sampling == 0 ? 255 : 1);
  else BlendLineMasterAlpha(px, d, n, alpha);
}

// How many bands a loop over that many pixels is split into: one per core
// at most, none smaller than PixelsPerPart, one on a kept thread.
size_t Parts(int64_t pixels) {
  // Work already on a kept thread is not split again. Otherwise 100000 pixels give 100000 / 16384
  // = 6 parts if there are that many cores, and fewer than 32768 pixels stay on the calling
  // thread.
  if (!GThreads.load(std::memory_order_relaxed) || KeptThreads::OnKeptThread()) return 1;
  static const size_t cores = AllowedCores();
  constexpr int64_t PixelsPerPart = 16384;
  return size_t(std::clamp<int64_t>(pixels / PixelsPerPart, 1, int64_t(cores)));
}

// Rows [0, rows) in bands of about the same number of pixels (rowEnds[i]:
// the pixels up to row i's end), drawn at once on kept threads; band(from,
// to) draws rows [from, to).
template <class F>
void RunBands(const std::vector<int64_t>& rowEnds, int32_t rows, F&& band) {
  const int64_t total = rowEnds.empty() ? 0 : rowEnds.back();
  // A row is never divided, so there cannot be more useful parts than rows.
  const size_t parts = std::min(Parts(total), size_t(std::max(rows, 1)));
  if (parts <= 1) {
    band(0, rows);
    return;
  }
  // Cuts start out as the row count, which makes the last one the end; cut[i] to cut[i + 1] is
  // then band i.
  std::vector<int32_t> cut(parts + 1, rows);
  cut[0] = 0;
  for (size_t i = 1; i < parts; ++i) {
    const int64_t want = total * int64_t(i) / int64_t(parts);
    // The search finds the first row whose end reaches this part's share, which requires rowEnds
    // not to decrease. One very long row can attract several cuts; the bands between them are
    // empty and are skipped below.
    cut[i] = std::max(cut[i - 1], int32_t(std::lower_bound(rowEnds.begin(), rowEnds.end(), want) - rowEnds.begin()));
  }
  KeptThreads::RunParts(parts, [&](size_t i) {
    if (cut[i] < cut[i + 1]) band(cut[i], cut[i + 1]);
  });
}

// Works in two passes. The first finds each row's run and the running total on the calling thread,
// which fixes where a row's samples go in Px; the second samples and blends in bands that write
// separate ranges and so need no lock.
void DrawRowsFast(const TRowPlan& p, int32_t dt, int32_t db, std::unique_ptr<TLayer>& fresh) {
  const int32_t rows = db - dt;
  std::vector<TRun> runs(static_cast<size_t>(rows));
  std::vector<int64_t> ends(static_cast<size_t>(rows));  // pixels up to each row's end
  int64_t total = 0;
  for (int32_t i = 0; i < rows; ++i) {
    int64_t u = 0, v = 0;
    RowStart(p, dt + i, u, v);
    runs[size_t(i)] = RowRun(p, u, v);
    total += runs[size_t(i)].Count();
    ends[size_t(i)] = total;
  }
  if (fresh) {
    // Sized to the exact total before any band starts, because the bands write through a raw
    // pointer that a later growth would invalidate.
    fresh->Px.resize(size_t(total));
    for (const TRun& r : runs) {
      const int32_t n = r.Count();
      // The row start stands for step 0, so step First is column DL + First - 1.
      fresh->RowX.push_back((n ? p.DL + int32_t(r.First) - 1 : 0) - p.CX);
      fresh->RowN.push_back(n);
    }
  }
  // The AVX2 code keeps pixel offsets in signed 32-bit lanes, so pictures of 2^31 pixels or more
  // take the SSE2 code.
  const bool avx2 = GKernel.load(std::memory_order_relaxed) == TTransformKernel::Avx2 && HasAvx2() &&
                    int64_t(p.S.Width) * p.S.Height < (int64_t(1) << 31);
  uint32_t* kept = fresh ? fresh->Px.data() : nullptr;
  RunBands(ends, rows, [&](int32_t from, int32_t to) {
    // One buffer per thread, grown to the longest run met and reused by later draws. It is needed
    // only when no layer receives the samples.
    thread_local std::vector<uint32_t> scratch;
    for (int32_t i = from; i < to; ++i) {
      const TRun& r = runs[size_t(i)];
      const int32_t n = r.Count();
      if (n == 0) continue;
      // ends is the position behind the row's samples, so subtracting the count gives its start.
      uint32_t* px = kept ? kept + (ends[size_t(i)] - n) : nullptr;
      if (!px) {
        if (scratch.size() < size_t(n)) scratch.resize(size_t(n));
        px = scratch.data();
      }
      int64_t u = 0, v = 0;
      RowStart(p, dt + i, u, v);
      SampleRun(p, u, v, r, avx2, px);
      BlendRun(px, p.D.Row(dt + i) + (p.DL + int32_t(r.First) - 1), n, p.Alpha, p.Masked, p.Sampling);
    }
  });
}

// Blends stored samples around the new centre with this call's alpha and mask. The key includes
// the clipped rectangle relative to the centre, so a matching layer covers the same part of this
// destination and needs no clipping here.
void Replay(const TLayer& layer, const TRows32& drows, int32_t cx, int32_t cy, uint8_t alpha, bool masked) {
  const uint8_t sampling = layer.Key.Sampling;
  // The scalar kernel walks the samples in order and tests the mask per pixel; p must advance on
  // empty and masked rows too, or later rows would take the wrong samples.
  if (GKernel.load(std::memory_order_relaxed) == TTransformKernel::Scalar) {
    const uint32_t* p = layer.Px.data();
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
    return;
  }
  const int32_t rows = int32_t(layer.RowN.size());
  std::vector<int64_t> ends(static_cast<size_t>(rows));
  int64_t total = 0;
  // Rebuilds the running totals so that a band can find its first sample without reading the
  // earlier rows.
  for (int32_t i = 0; i < rows; ++i) ends[size_t(i)] = total += layer.RowN[size_t(i)];
  RunBands(ends, rows, [&](int32_t from, int32_t to) {
    for (int32_t i = from; i < to; ++i) {
      const int32_t n = layer.RowN[size_t(i)];
      const uint32_t* p = layer.Px.data() + (ends[size_t(i)] - n);
      uint32_t* d = drows.Row(cy + layer.Key.T + i) + (cx + layer.RowX[size_t(i)]);
      BlendRun(p, d, n, alpha, masked, sampling);
    }
  });
}

// The common path of the plain and the masked draw. It places the picture's quad, clips its
// bounds, derives the inverse mapping and then replays or samples. An anchor above 8, a sampling
// above 1 or an empty bitmap draws nothing.
void DrawTransformedImpl(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                         TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling, bool masked) {
  if (!dst || !src || dst->Empty() || src->Empty() || anchor > 8 || sampling > 1) return;
  TRect clip;
  if (!IntersectRectIncl(clipRect, TRect{0, 0, dst->Width(), dst->Height()}, clip)) return;
  ForceBitmap32(dst);
  ForceBitmap32(src);

  // A horizontal scale of zero or less takes over a positive vertical one; if neither is positive,
  // the picture is drawn at 100 percent.
  if (scale.X <= 0) {
    if (scale.Y > 0) scale.X = scale.Y;
    else scale.X = scale.Y = 100;
  }
  // A picture shrunk to half its size or less: its reduced copy over the
  // same quad instead.
  std::shared_ptr<const TBitmap32> reduced;
  if (CurrentReduced && sampling == 1) {
    const int32_t level = ReductionLevel(scale, src->Width(), src->Height());
    if (level > 0 && (reduced = CurrentReduced->Get(*src, level))) {
      // The scale grows by the ratio of the sizes so that the drawn size stays the same: 101
      // pixels at 50 percent reduce to 51, which are drawn at 50 * 101 / 51 = 99.02 percent, again
      // 50.5 wide. The shared pointer declared above keeps the copy alive until the draw ends.
      scale = {float(double(scale.X) * src->Width() / reduced->Width()),
               float(double(scale.Y) * src->Height() / reduced->Height())};
      src = const_cast<TBitmap32*>(reduced.get());  // only read
    }
  }
  const int32_t sw = src->Width(), sh = src->Height();
  const float hw = float(double(sw) / 2 * scale.X / 100), hh = float(double(sh) / 2 * scale.Y / 100);
  // Anchors run row by row from the top left. Anchor 0 puts the centre half a size right of and
  // below pos, anchor 4 right on it, and anchor 8 left of and above it.
  static constexpr int8_t AnchorX[9] = {1, 0, -1, 1, 0, -1, 1, 0, -1};
  static constexpr int8_t AnchorY[9] = {1, 1, 1, 0, 0, 0, -1, -1, -1};
  // The offset turns with the picture, so the anchor point itself stays at pos at any angle.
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
  // Written as a negated test so that NaN bounds also end the draw.
  if (!(left <= right && top <= bottom)) return;
  // Rounded edges stay inside the clipped rectangle even for absurd inputs.
  const int32_t dl = std::clamp(FastRound(left), clip.Left, clip.Right);
  const int32_t dt = std::clamp(FastRound(top), clip.Top, clip.Bottom);
  const int32_t dr = std::clamp(FastRound(right), clip.Left, clip.Right);
  const int32_t db = std::clamp(FastRound(bottom), clip.Top, clip.Bottom);
  // Layers are placed relative to this rounded centre, not the exact one, which is what lets
  // whole-pixel moves share them.
  const int32_t cx = FastRound(centre.X), cy = FastRound(centre.Y);

  // The angle is negated because the mapping runs backwards, from a destination pixel to its
  // source position.
  const float s = float(std::sin(-double(angle) * DegToRad)), c = float(std::cos(-double(angle) * DegToRad));
  // Source distance per destination pixel in 1/1024: a scale of 200 gives 512, half a source
  // pixel. The centre of the source, ox and oy, is in the same unit.
  const float kx = float(100.0 / scale.X * 1024), ky = float(100.0 / scale.Y * 1024);
  const float ox = float(double(sw) / 2 * 1024), oy = float(double(sh) / 2 * 1024);
  const int64_t du = FastRound(float(double(kx) * c)), dv = FastRound(float(double(ky) * s));

  const TRows32 srows(*src), drows(*dst);
  TTransformCache::TImpl* cache = CurrentCache ? &CurrentCache->Impl() : nullptr;
  std::unique_ptr<TLayer> fresh;
  // A centre of INT32_MIN would overflow the subtractions that build the key, so such a draw
  // bypasses the cache.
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
    // The rectangle's area is the upper limit of the samples, since the exact number is not known
    // yet.
    if (cache->Fits(size_t(dr - dl) * size_t(db - dt) * 4)) {
      fresh = cache->SpareLayer(size_t(dr - dl) * size_t(db - dt));
      fresh->Key = key;
      fresh->RowX.reserve(size_t(db - dt));
      fresh->RowN.reserve(size_t(db - dt));
    }
  }

  const TRowPlan plan{srows, drows, dl, dr, cx, cy, kx, ky, s, c, ox, oy,
                      du, dv, int64_t(sw) * 1024, int64_t(sh) * 1024, alpha, sampling, masked};
  if (GKernel.load(std::memory_order_relaxed) == TTransformKernel::Scalar) {
    // A reused layer still contains old samples, and the scalar code appends.
    if (fresh) {
      fresh->Px.clear();
      fresh->Px.reserve(size_t(dr - dl) * size_t(db - dt));
    }
    DrawRowsScalar(plan, dt, db, fresh);
  } else {
    DrawRowsFast(plan, dt, db, fresh);
  }
  // The scalar code may have discarded the layer. Surplus storage is released before Insert
  // because the size is charged by capacity; a rotated picture can fill much less than its
  // rectangle.
  if (fresh) {
    if (fresh->Px.capacity() / 2 > fresh->Px.size()) fresh->Px.shrink_to_fit();
    cache->Insert(cache->Layers, std::move(fresh));
  }
}
}  // namespace

void DrawTransformed(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                     TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling) {
  DrawTransformedImpl(dst, clipRect, src, pos, angle, scale, alpha, anchor, sampling, false);
}

// Differs from DrawTransformed only in leaving out destination pixels by their alpha, as MaskedOut
// defines it.
void DrawTransformedMasked(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                           TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling) {
  DrawTransformedImpl(dst, clipRect, src, pos, angle, scale, alpha, anchor, sampling, true);
}

// Has its own sampler: pos is the picture's centre, the pixel's own alpha is used and no cache is
// involved. The mask tells how much of the destination is kept: low values let the picture replace
// it, high values keep it beneath.
void DrawTransformedWithMask(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                             TFPoint scale, const TBitmap32* mask) {
  if (!dst || !src || dst->Empty() || src->Empty()) return;
  if (clipRect.Left > dst->Width() || clipRect.Top > dst->Height()) return;
  ForceBitmap32(src);
  ForceBitmap32(dst);
  const int32_t left = std::max(clipRect.Left, 0), top = std::max(clipRect.Top, 0);
  // Both edges are made inclusive here, unlike in DrawTransformedImpl.
  const int32_t right = std::min(clipRect.Right, dst->Width()) - 1;
  const int32_t bottom = std::min(clipRect.Bottom, dst->Height()) - 1;

  // A scale of zero takes the other direction's value, or 100 when both are zero, which keeps the
  // divisions below from dividing by zero.
  if (scale.X == 0 && scale.Y == 0) scale = TFPoint{100, 100};
  else if (scale.X == 0) scale.X = scale.Y;
  else if (scale.Y == 0) scale.Y = scale.X;

  const int32_t sw = src->Width(), sh = src->Height();
  // A mask of another format or size is treated as no mask, because it is read at source
  // coordinates.
  if (mask && (mask->PixelFormat() != pf8bit || mask->Width() != sw || mask->Height() != sh)) mask = nullptr;

  const float s = float(std::sin(-double(angle) * DegToRad)), c = float(std::cos(-double(angle) * DegToRad));
  const float fx = float(1.0 / (double(scale.X) / 100)), fy = float(1.0 / (double(scale.Y) / 100));
  const int64_t stepA = FastTrunc(float(double(s) * fx * 1024)), stepB = FastTrunc(float(double(s) * fy * 1024));
  const int64_t stepC = FastTrunc(float(double(c) * fx * 1024)), stepD = FastTrunc(float(double(c) * fy * 1024));
  const int64_t ox = FastRound(float(double(sw) / 2 * 1024)), oy = FastRound(float(double(sh) / 2 * 1024));

  const TRows32 srows(*src), drows(*dst);
  if (bottom < top || right < left) return;
  // Rows are independent: bands of them on kept threads.
  ForRowBands(bottom - top + 1, int64_t(right - left + 1) * (bottom - top + 1), [&](int32_t from, int32_t to) {
    for (int32_t y = top + from; y < top + to; ++y) {
      // One step left of the first column, as the loop adds the step before sampling.
      const int64_t dx = int64_t(left) - pos.X - 1, dy = int64_t(y) - pos.Y;
      int64_t u = dx * stepC - dy * stepA + ox;
      int64_t v = dx * stepB + dy * stepD + oy;
      uint32_t* d = drows.Row(y);
      for (int32_t x = left; x <= right; ++x) {
        u += stepC;
        v += stepB;
        // Rejects anything less than 10/1024 of a pixel inside the left or top edge, so the
        // divisions and masks below meet positive values only.
        if (u < 10 || v < 10) continue;
        const int64_t xs = u / 1024, ys = v / 1024;
        if (xs >= sw || ys >= sh) continue;
        // On the last row or column the pixel serves as its own neighbour, so these edges do not
        // fade as they do in BilinearSample.
        const int32_t lower = ys + 1 < sh ? int32_t(ys) + 1 : int32_t(ys);
        const int32_t next = xs + 1 < sw ? int32_t(xs) + 1 : int32_t(xs);
        const uint32_t* up = srows.Row(int32_t(ys));
        const uint32_t* lo = srows.Row(lower);
        // The lower row is passed first and wy grows with the fraction, whereas BilinearSample
        // passes the upper row first with a weight that shrinks.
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
        // Three cases: a mask value up to 8 copies the sample over the destination, alpha
        // included; a nearly transparent sample keeps the destination colour and takes the mask as
        // alpha; otherwise the two are mixed.
        if (m <= 8) {
          q = p;
        } else if (a <= 8) {
          q = (q & 0x00FFFFFFu) | (m << 24);
        } else {
          // The destination colour is scaled by the mask before the sample is blended over it. The
          // alpha is then set to the clamped sum: 200 and 100 give 255.
          const auto& mul = MulTable[m];
          q = (m << 24) | (uint32_t(mul[(q >> 16) & 0xFF]) << 16) | (uint32_t(mul[(q >> 8) & 0xFF]) << 8) |
              uint32_t(mul[q & 0xFF]);
          BlendPixelOwnAlpha(p, q);
          q = (q & 0x00FFFFFFu) | (uint32_t(ClampByte(int32_t(a + m))) << 24);
        }
      }
    }
  });
}

// Returns either scratch or a bitmap inside the cache, so callers must use the result and not
// scratch, which a hit leaves untouched and a store moves away. A cached result stays valid until
// its entry is dropped.
const TBitmap32& DrawTransformedOnClear(TBitmap32& scratch, TPoint size, TBitmap32* src, TPoint pos, float angle,
                                        TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling) {
  TTransformCache::TImpl* cache = CurrentCache ? &CurrentCache->Impl() : nullptr;
  if (!cache || !src || src->Empty() || size.X <= 0 || size.Y <= 0 ||
      !cache->Fits(size_t(size.X) * size_t(size.Y) * 4)) {
    scratch = TBitmap32(std::max(size.X, 0), std::max(size.Y, 0), pf32bit);
    DrawTransformed(&scratch, {0, 0, size.X, size.Y}, src, pos, angle, scale, alpha, anchor, sampling);
    return scratch;
  }
  // Must come before the key, which records the pixel address and hashes 32-bit pixels.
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
  scratch = cache->ClearedBitmap(size);
  {
    // Otherwise the same picture would be charged to the budget twice, as samples and as a bitmap.
    // The scope restores the cache when the block ends.
    const TTransformCacheScope direct(nullptr);  // no sampled layer besides the bitmap
    DrawTransformed(&scratch, {0, 0, size.X, size.Y}, src, pos, angle, scale, alpha, anchor, sampling);
  }
  // The drawn bitmap itself moves into the cache when there is room.
  auto entry = std::make_unique<TClear>();
  entry->Key = key;
  const size_t need = size_t(scratch.Width()) * size_t(scratch.Height()) * 4 + sizeof(TClear);
  // Without room the finished picture is still in scratch and is returned from there.
  if (!cache->MakeRoom(need)) return scratch;
  entry->Bmp = std::move(scratch);
  entry->LastUsed = cache->Frame;
  cache->Bytes += need;
  cache->Clears.push_back(std::move(entry));
  return cache->Clears.back()->Bmp;
}

TTransformCache::TTransformCache(size_t maxBytes) : F(std::make_unique<TImpl>()) { F->MaxBytes = maxBytes; }
// Defined here because destroying the unique_ptr needs the complete TImpl.
TTransformCache::~TTransformCache() = default;

// Called between frames: what the ending frame did not draw is dropped, then the number advances.
// An entry therefore survives only while each frame uses it.
void TTransformCache::NextFrame() {
  F->DropUnusedSince(F->Frame);
  ++F->Frame;
}

void TTransformCache::Clear() { F->DropUnusedSince(UINT64_MAX); }
size_t TTransformCache::Bytes() const { return F->Bytes; }
// Counts sampled layers only, whereas Bytes and Hits also cover the bitmaps drawn on clear.
size_t TTransformCache::Count() const { return F->Layers.size(); }
size_t TTransformCache::Hits() const { return F->Hits; }

// Returns the previous kernel so that a caller can restore it.
TTransformKernel SetTransformKernel(TTransformKernel kernel) { return GKernel.exchange(kernel); }

void ForRowBands(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t)>& band) {
  if (rows <= 0) return;
  std::vector<int64_t> ends(static_cast<size_t>(rows));
  // Assumes the pixels are spread evenly: 1000 over 4 rows gives ends 250, 500, 750 and 1000. The
  // number only steers the split and need not be exact.
  for (int32_t i = 0; i < rows; ++i) ends[size_t(i)] = pixels * (i + 1) / rows;
  RunBands(ends, rows, band);
}

void ForByteBands(size_t bytes, const std::function<void(size_t, size_t)>& band) {
  // Treats each 64 KiB as a row: 200000 bytes make 4 pieces, the last cut to 3392 bytes by the min
  // below. Zero bytes give no rows and no call.
  constexpr size_t Piece = size_t(1) << 16;
  ForRowBands(int32_t((bytes + Piece - 1) / Piece), int64_t(bytes / 4), [&](int32_t from, int32_t to) {
    band(size_t(from) * Piece, std::min(bytes, size_t(to) * Piece));
  });
}

bool SetTransformThreads(bool allowed) { return GThreads.exchange(allowed); }

int32_t ReductionLevel(TFPoint scale, int32_t width, int32_t height) {
  // The larger scale decides, so neither direction is reduced below its drawn size. The negated
  // test after it also returns 0 for NaN.
  const double s = std::max(double(scale.X), double(scale.Y)) / 100;
  if (!(s > 0)) return 0;
  int32_t k = 0;
  // At 20 percent, 0.2 * 2 and 0.2 * 4 stay within 1 but 0.2 * 8 does not, so the level is 2 and
  // the quarter-size copy is drawn at about 80 percent. Reduction also stops before a side would
  // fall below 2 pixels.
  while (k < MaxReduction && s * double(int64_t(2) << k) <= 1 && (width >> (k + 1)) >= 2 && (height >> (k + 1)) >= 2)
    ++k;
  return k;
}

namespace {
// A 32-bit bitmap in pages of its own, given back to the system when it
// goes: copies made on kept threads and dropped from another leave no
// memory behind in the threads' allocator arenas.
TBitmap32 MappedBitmap(int32_t w, int32_t h) {
  const size_t bytes = TBitmap32::BytesFor(w, h, pf32bit);
  void* p = mmap(nullptr, bytes, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
  if (p == MAP_FAILED) throw std::bad_alloc();
  // The deleter carries the size because munmap needs it; the bitmap holds the keeper, so the
  // pages live as long as it does.
  std::shared_ptr<void> keeper(p, [bytes](void* q) { munmap(q, bytes); });
  return TBitmap32::InKeptMemory(w, h, pf32bit, static_cast<uint8_t*>(p), std::move(keeper));
}
}  // namespace

TBitmap32 ReducePicture(const TBitmap32& picture, int32_t level) {
  level = std::clamp(level, 0, MaxReduction);
  // Only a picture in another format is converted; src then refers to that copy, otherwise to the
  // picture itself.
  const TBitmap32 converted = picture.PixelFormat() == pf32bit ? TBitmap32() : picture.Converted(pf32bit);
  const TBitmap32& src = picture.PixelFormat() == pf32bit ? picture : converted;
  const int32_t sw = src.Width(), sh = src.Height(), f = 1 << level;
  if (src.Empty()) return {};
  // Rounded up, so a partial block at the right or bottom edge gets its own pixel: 5 columns at
  // level 1 become 3.
  const int32_t rw = (sw + f - 1) >> level, rh = (sh + f - 1) >> level;
  TBitmap32 out = MappedBitmap(rw, rh);
  ForRowBands(rh, int64_t(sw) * sh, [&](int32_t from, int32_t to) {
    // Per column of the copy: alpha-weighted B, G, R; alpha; plain B, G, R.
    std::vector<uint32_t> sum(size_t(rw) * 7);
    for (int32_t oy = from; oy < to; ++oy) {
      std::fill(sum.begin(), sum.end(), 0u);
      const int32_t y0 = oy << level, y1 = std::min(sh, y0 + f);
      for (int32_t y = y0; y < y1; ++y) {
        const auto* row = reinterpret_cast<const uint32_t*>(src.ScanLine(y));
        for (int32_t x = 0; x < sw; ++x) {
          const uint32_t p = row[x], a = p >> 24;
          const uint32_t b = p & 255, g = (p >> 8) & 255, r = (p >> 16) & 255;
          uint32_t* s = &sum[size_t(x >> level) * 7];
          s[0] += a * b;
          s[1] += a * g;
          s[2] += a * r;
          s[3] += a;
          s[4] += b;
          s[5] += g;
          s[6] += r;
        }
      }
      auto* dst = reinterpret_cast<uint32_t*>(out.ScanLine(oy));
      for (int32_t j = 0; j < rw; ++j) {
        const uint32_t* s = &sum[size_t(j) * 7];
        // The real number of pixels in the block: for 5 columns at level 1, block 2 covers min(5,
        // 6) - 4 = 1 column.
        const uint32_t n = uint32_t(std::min(sw, (j + 1) << level) - (j << level)) * uint32_t(y1 - y0);
        const uint32_t a = s[3];
        uint32_t c[3];
        // Weighting by alpha keeps transparent pixels from tinting the edge: opaque red beside
        // transparent black gives red 65025 / 255 = 255 with alpha 128, where a plain mean would
        // halve the red. A fully transparent block has no weights and takes the plain mean.
        for (int i = 0; i < 3; ++i) c[i] = a ? (s[i] + a / 2) / a : (s[4 + i] + n / 2) / n;
        dst[j] = ((a + n / 2) / n << 24) | (c[2] << 16) | (c[1] << 8) | c[0];
      }
    }
  });
  return out;
}

struct TReducedPictures::TImpl {
  struct TKey {
    const TBitmap32* Src;
    const void* Bits;
    int32_t W, H, Level;
    bool operator==(const TKey&) const = default;
  };
  // Shared ownership lets Get go on working with an entry that another thread has just removed
  // from the list.
  struct TEntry {
    TKey Key{};
    std::mutex Lock;  // held while the copy is made or checked
    std::shared_ptr<const TBitmap32> Bmp;
    uint64_t Print = 0, Checked = 0;  // the picture's grid at the frame last checked
    uint64_t LastUsed = 0;
    size_t Bytes = 0;
  };
  // Guards the list, the totals, Frame and LastUsed. It is released before an entry's own lock is
  // taken, so a slow reduction does not block other pictures.
  mutable std::mutex Lock;
  std::vector<std::shared_ptr<TEntry>> Entries;
  size_t MaxBytes = 0, Bytes = 0;
  uint64_t Frame = 1;
};

TReducedPictures::TReducedPictures(size_t maxBytes) : F(std::make_unique<TImpl>()) { F->MaxBytes = maxBytes; }
TReducedPictures::~TReducedPictures() = default;

// First drops copies unused for more than 32 frames: one last used in frame 10 goes when frame 43
// begins. Then the oldest go until the budget is met. Get does not check the budget, so it can be
// exceeded within a frame.
void TReducedPictures::NextFrame() {
  constexpr uint64_t KeepFrames = 32;
  std::lock_guard<std::mutex> g(F->Lock);
  ++F->Frame;
  auto drop = [&](auto it) {
    F->Bytes -= (*it)->Bytes;
    return F->Entries.erase(it);
  };
  for (auto it = F->Entries.begin(); it != F->Entries.end();)
    it = (*it)->LastUsed + KeepFrames < F->Frame ? drop(it) : std::next(it);
  while (F->Bytes > F->MaxBytes && !F->Entries.empty())
    drop(std::min_element(F->Entries.begin(), F->Entries.end(),
                          [](const auto& a, const auto& b) { return a->LastUsed < b->LastUsed; }));
}

// The listed pointers are dereferenced and must be valid; the stored ones are only compared, so
// their pictures may be gone already.
void TReducedPictures::KeepOnly(const std::vector<const TBitmap32*>& pictures) {
  std::lock_guard<std::mutex> g(F->Lock);
  std::erase_if(F->Entries, [&](const auto& e) {
    // The same bitmap object may hold other pixels now: its buffer and size too.
    const TImpl::TKey& k = e->Key;
    if (std::any_of(pictures.begin(), pictures.end(), [&](const TBitmap32* b) {
          return b == k.Src && b->Bits() == k.Bits && b->Width() == k.W && b->Height() == k.H;
        }))
      return false;
    F->Bytes -= e->Bytes;
    return true;
  });
}

void TReducedPictures::Clear() {
  std::lock_guard<std::mutex> g(F->Lock);
  // Only the list's references go; a draw that still holds a copy keeps it alive.
  F->Entries.clear();
  F->Bytes = 0;
}

size_t TReducedPictures::Bytes() const {
  std::lock_guard<std::mutex> g(F->Lock);
  return F->Bytes;
}

size_t TReducedPictures::Count() const {
  std::lock_guard<std::mutex> g(F->Lock);
  return F->Entries.size();
}

std::shared_ptr<const TBitmap32> TReducedPictures::Get(const TBitmap32& src, int32_t level) {
  // A null result tells the caller to draw from the full picture.
  if (src.Empty() || level <= 0 || level > MaxReduction || src.PixelFormat() != pf32bit) return nullptr;
  const TImpl::TKey key{&src, src.Bits(), src.Width(), src.Height(), level};
  std::shared_ptr<TImpl::TEntry> e;
  uint64_t frame = 0;
  {
    std::lock_guard<std::mutex> g(F->Lock);
    for (const auto& x : F->Entries)
      if (x->Key == key) e = x;
    // The entry is listed before its copy exists, so a second thread asking for the same picture
    // finds it and waits on its lock instead of reducing again. Its size is charged in advance
    // from the dimensions ReducePicture will produce.
    if (!e) {
      e = std::make_shared<TImpl::TEntry>();
      e->Key = key;
      const int32_t f = 1 << level;
      e->Bytes = TBitmap32::BytesFor((src.Width() + f - 1) >> level, (src.Height() + f - 1) >> level, pf32bit) +
                 sizeof(TImpl::TEntry);
      F->Bytes += e->Bytes;
      F->Entries.push_back(e);
    }
    e->LastUsed = frame = F->Frame;
  }
  std::lock_guard<std::mutex> g(e->Lock);
  // Checked starts at 0 and frames at 1, so a new entry always passes this test.
  if (e->Checked != frame) {
    // Once a frame: a picture changed in place since is reduced again.
    const uint64_t print = Fingerprint(TRows32(const_cast<TBitmap32&>(src)));
    if (!e->Bmp || print != e->Print) {
      try {
        e->Bmp = std::make_shared<const TBitmap32>(ReducePicture(src, level));
      } catch (const std::bad_alloc&) {
        // Checked is left as it was, so the next request tries again.
        e->Bmp = nullptr;
        return nullptr;
      }
      e->Print = print;
    }
    e->Checked = frame;
  }
  return e->Bmp;
}

// Applies to the current thread only. The previous store is remembered so that scopes can nest;
// they must end in reverse order on the same thread.
TReducedPicturesScope::TReducedPicturesScope(TReducedPictures* store) : FPrevious(CurrentReduced) {
  CurrentReduced = store;
}
TReducedPicturesScope::~TReducedPicturesScope() { CurrentReduced = FPrevious; }

// A null cache turns caching off for the scope's duration, which DrawTransformedOnClear relies on.
TTransformCacheScope::TTransformCacheScope(TTransformCache* cache) : FPrevious(CurrentCache) { CurrentCache = cache; }
TTransformCacheScope::~TTransformCacheScope() { CurrentCache = FPrevious; }
