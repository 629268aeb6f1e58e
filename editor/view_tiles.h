// The editing view's page in tiles of the page's own pixels at the view's
// zoom: a tile holds the page background and the objects of 256 x 256 page
// pixels, drawn with a mapping that depends on the page, the zoom and the
// tile's place alone, never on where the view is scrolled to. A frame is
// the tiles it shows, copied to the page's whole-pixel origin in the view; a
// scrolled frame takes the tiles it already has and draws only those that
// come into view. A changed object drops the tiles it covers, before and
// after; any other change drops them all.
#pragma once
#include <cstdint>
#include <map>
#include <utility>
#include <vector>

#include "document/doc_records.h"
#include "document/page_view.h"
#include "imaging/bitmap32.h"
#include "imaging/transform_draw.h"

class TPageRenderer;

class TViewTiles final {
public:
  static constexpr int32_t Size = 256;

  // The page's background and objects into bmp (the view's back buffer),
  // inside the page's rectangle in the view.
  void Draw(TBitmap32& bmp, TPageRenderer& renderer, TPxPageRec& page, const TPxView& view,
            const TPxMargins& margins);
  void Clear();

  // New tiles drawn at once on the kept threads; off, one after another.
  bool Parallel = true;
  // Pictures drawn at half their size or less sample reduced copies (kept
  // for the page's pictures from frame to frame); off, the pictures.
  bool Reduced = true;
  const TReducedPictures& ReducedCopies() const { return FReduced; }
  // Tiles drawn and tiles taken again since the start.
  size_t Drawn = 0, Reused = 0;

private:
  struct TTile {
    TBitmap32 Bmp;
    uint64_t LastUsed = 0;
  };
  TPxView TileView(const TPxView& view, int32_t i, int32_t j) const;
  void Spare(TTile& tile);

  std::vector<uint8_t> FKey;          // all but the objects' own records
  std::vector<TPxObjRec> FObjs;       // the visible objects as the tiles show them
  std::vector<uint64_t> FPrints;
  std::map<std::pair<int32_t, int32_t>, TTile> FTiles;
  uint64_t FFrame = 0;
  std::vector<TBitmap32> FSpares;     // dropped tiles' bitmaps, for new tiles
  TReducedPictures FReduced;          // the page's pictures for small scales
};
