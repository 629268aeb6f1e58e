// Drawing a picture scaled (percent) and turned (degrees, clockwise on the
// screen) about an anchor point into part of a destination bitmap, in 22.10
// fixed point. The page renderer draws every photo into its frame this way.
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"

// Anchor 0..8: the point Pos is that cell of the picture's 3 x 3 grid, read
// row by row from the top left (4 = centre). Sampling 0 nearest, 1 bilinear
// (edges fade out over one pixel). Anchors above 8 and other samplings draw
// nothing.
void DrawTransformed(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                     TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling);
// As DrawTransformed, writing only destination pixels that are already
// opaque (sampling 0) or not fully transparent (sampling 1).
void DrawTransformedMasked(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                           TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling);
// Bilinear drawing centred on Pos with the picture's alpha combined with an
// 8-bit mask of the picture's size. A mask of any other size or format is
// ignored (the picture is drawn as without a mask).
void DrawTransformedWithMask(TBitmap32* dst, const TRect& clipRect, TBitmap32* src, TPoint pos, float angle,
                             TFPoint scale, const TBitmap32* mask);
// The picture as DrawTransformed draws it, clipped to Size, into a
// transparent bitmap of Size. With a cache in scope (see below) the bitmap is
// kept there and handed out again while the inputs repeat; else, or when it
// does not fit, it is drawn into Scratch. Valid until the cache's next frame.
const TBitmap32& DrawTransformedOnClear(TBitmap32& scratch, TPoint size, TBitmap32* src, TPoint pos, float angle,
                                        TFPoint scale, uint8_t alpha, uint8_t anchor, uint8_t sampling);

// The row code of DrawTransformed and DrawTransformedMasked: the scalar
// reference, SSE2, or AVX2 where the processor has it (SSE2 otherwise, the
// default); all give the same bits. With threads allowed (the default) the
// rows of a large drawing are split over kept threads. Both return the
// setting before; for tests and benches.
enum class TTransformKernel : uint8_t { Scalar, Sse2, Avx2 };
TTransformKernel SetTransformKernel(TTransformKernel kernel);
bool SetTransformThreads(bool allowed);
// Rows [0, rows) of a pixel loop of `pixels` pixels in all, split into bands
// on kept threads as the rows above are; band(from, to) draws [from, to).
void ForRowBands(int32_t rows, int64_t pixels, const std::function<void(int32_t, int32_t)>& band);
// Bytes [0, bytes) of one buffer in bands of whole 64 KB pieces, as above;
// band(at, end) handles [at, end).
void ForByteBands(size_t bytes, const std::function<void(size_t, size_t)>& band);

// Remembers what DrawTransformed and DrawTransformedMasked sampled (and the
// bitmaps of DrawTransformedOnClear), so that a picture drawn again with the
// same source, scale, angle and clipping relative to its centre is only
// blended again: the result is the same to the bit.
// A source counts as the same while its bitmap object, pixel buffer, size and
// a grid of its pixels are; Clear after changing a picture's pixels in place.
class TTransformCache {
public:
  explicit TTransformCache(size_t maxBytes = size_t(192) << 20);
  ~TTransformCache();
  TTransformCache(const TTransformCache&) = delete;
  TTransformCache& operator=(const TTransformCache&) = delete;
  // Starts a frame: what the previous frame did not draw is dropped.
  void NextFrame();
  void Clear();
  size_t Bytes() const;
  size_t Count() const;
  size_t Hits() const;

  struct TImpl;
  TImpl& Impl() { return *F; }

private:
  std::unique_ptr<TImpl> F;
};

// While one lives, the drawing calls above on this thread use Cache (may be
// nullptr: no caching); scopes nest.
// Reduced copies of pictures for drawing far below their size: with a store
// in scope (below), DrawTransformed and DrawTransformedMasked sample a
// picture that bilinear drawing shrinks to half its size or less from a copy
// reduced by the power of two that leaves it above half size (see
// ReductionLevel), drawn over the same quad. The samples then come from a
// small, filtered picture instead of a sparse walk over the whole one; the
// pixels differ from direct sampling by what the box filter smooths.
// A store is safe to use from several threads at once; a copy is made by
// the first drawing that needs it and kept while frames use it.
class TReducedPictures {
public:
  explicit TReducedPictures(size_t maxBytes = size_t(96) << 20);
  ~TReducedPictures();
  TReducedPictures(const TReducedPictures&) = delete;
  TReducedPictures& operator=(const TReducedPictures&) = delete;
  // Starts a frame (no drawing with the store in progress): copies no frame
  // used for a while go, then the least recently used past the bound.
  void NextFrame();
  // Drops the copies of all pictures but these as they are now (object,
  // buffer and size; no drawing in progress).
  void KeepOnly(const std::vector<const TBitmap32*>& pictures);
  void Clear();
  size_t Bytes() const;
  size_t Count() const;
  // Src reduced by 2 ^ level, made on first use; the same copy while src's
  // object, buffer, size and a grid of its pixels stay as they are.
  std::shared_ptr<const TBitmap32> Get(const TBitmap32& src, int32_t level);

  struct TImpl;

private:
  std::unique_ptr<TImpl> F;
};

// The level a picture of size (width, height) drawn at scale (percent) is
// reduced by: the largest k with both scales times 2 ^ k at most 100 %, while
// the copy keeps at least 2 x 2 pixels; 0 keeps the picture.
int32_t ReductionLevel(TFPoint scale, int32_t width, int32_t height);
// Src (32-bit) reduced by 2 ^ level: each pixel the alpha-weighted average of
// a block of 2 ^ level square (cut short at the right and bottom edges), its
// alpha the plain average; rounded to nearest.
TBitmap32 ReducePicture(const TBitmap32& src, int32_t level);

// While one lives, the drawing calls above on this thread use Store (may be
// nullptr: none); scopes nest.
class TReducedPicturesScope {
public:
  explicit TReducedPicturesScope(TReducedPictures* store);
  ~TReducedPicturesScope();
  TReducedPicturesScope(const TReducedPicturesScope&) = delete;
  TReducedPicturesScope& operator=(const TReducedPicturesScope&) = delete;

private:
  TReducedPictures* FPrevious;
};

class TTransformCacheScope {
public:
  explicit TTransformCacheScope(TTransformCache* cache);
  ~TTransformCacheScope();
  TTransformCacheScope(const TTransformCacheScope&) = delete;
  TTransformCacheScope& operator=(const TTransformCacheScope&) = delete;

private:
  TTransformCache* FPrevious;
};
