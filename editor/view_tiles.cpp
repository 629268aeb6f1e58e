#include "editor/view_tiles.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "document/doc_patterns.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "document/poly_fill.h"
#include "document/view_zoom.h"
#include "editor/page_render.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/transform_draw.h"
#include "platform/kept_threads.h"

namespace {

TRect RoundRect(const TFRect& r) {
  return {FastRound(r.Left), FastRound(r.Top), FastRound(r.Right), FastRound(r.Bottom)};
}

int32_t FloorDiv(int32_t a, int32_t b) { return a >= 0 ? a / b : -((-a + b - 1) / b); }

template <class T>
void AddBytes(std::vector<uint8_t>& key, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  key.insert(key.end(), p, p + sizeof(T));
}

constexpr TRenderMode EditMode{false, false, 75.0f};

}  // namespace

TPxView TViewTiles::TileView(const TPxView& view, int32_t i, int32_t j) const {
  TPxView v = view;
  const float z = view.Zoom / 100.0f;
  const TFPoint size = PageDimSize(view.PageDim);
  const float w = z * ConvertUnit(view.PageDim.Unit, unPix, size.X, 75.0f);
  const float h = z * ConvertUnit(view.PageDim.Unit, unPix, size.Y, 75.0f);
  const float left = float(-i * Size), top = float(-j * Size);
  v.ViewWidth = v.ViewHeight = float(Size);
  // The whole page is "visible": the mapping's offset is then the tile's
  // place alone, and objects are left out by the tile's bitmap.
  v.VisRect = {0, 0, size.X, size.Y};
  v.PageRect = {left, top, left + w, top + h};
  v.BackBuffer = nullptr;
  return v;
}

void TViewTiles::Spare(TTile& tile) {
  constexpr size_t MaxSpares = 64;
  if (FSpares.size() < MaxSpares && tile.Bmp.Width() == Size && tile.Bmp.Height() == Size)
    FSpares.push_back(std::move(tile.Bmp));
}

void TViewTiles::Clear() {
  FTiles.clear();
  FSpares.clear();
  FReduced.Clear();
  FKey.clear();
  FObjs.clear();
  FPrints.clear();
}

void TViewTiles::Draw(TBitmap32& bmp, TPageRenderer& renderer, TPxPageRec& page, const TPxView& view,
                      const TPxMargins& margins) {
  ++FFrame;
  renderer.Settings.Reuse = nullptr;
  const auto trace = std::move(renderer.Settings.Trace);
  renderer.Settings.Trace = nullptr;  // a tile draws a shape but in part, or again
  renderer.Settings.Tile = false;
  // Every slot decoded here, on this thread, whether a tile shows it or not:
  // the frame numbers count the empty places of the whole page.
  const int32_t count = PageObjCount(page);
  std::vector<int32_t> order;
  for (int32_t i = 0; i < count; ++i)
    if (page.Objs[i].Visible) {
      order.push_back(i);
      renderer.DecodeObjSlots(page.Objs[i]);
    }
  renderer.Settings.Tile = true;
  CreatePxPatterns();
  // Reduced copies of this page's pictures (and the one being dragged) only.
  std::vector<const TBitmap32*> pictures;
  for (const int32_t i : order)
    for (int32_t k = 0; k <= ObjPiPMax(page.Objs[i]); ++k)
      if (const TBitmap32* b = PiPBmp(page.Objs[i].PiPs[k])) pictures.push_back(b);
  if (const TPxXferState* xfer = renderer.Settings.XferState)
    if (const TBitmap32* b = PiPBmp(xfer->Copy)) pictures.push_back(b);
  FReduced.KeepOnly(pictures);
  FReduced.NextFrame();

  // What the tiles show: the settings, the zoom, the page, the order of
  // the objects and the frame numbers each takes; then every object.
  TPxView first = TileView(view, 0, 0);
  CalcPageGuides(first.PageDim, first.PageRect, first.VisRect, first.Guides, margins);
  const TBitmap32 probe;
  std::vector<uint8_t> key = renderer.ReuseKey(probe, EditMode, first);
  AddBytes(key, Size);
  AddBytes(key, page.Attr);
  AddBytes(key, page.Background);
  AddBytes(key, margins);
  AddBytes(key, Reduced);
  std::vector<uint64_t> prints;
  for (const int32_t i : order) {
    AddBytes(key, i);
    AddBytes(key, renderer.FrameNumbersOf(i, page.Objs[i], EditMode));
    prints.push_back(renderer.ObjPrint(page.Objs[i]));
  }
  if (key != FKey) {
    for (auto& [at, tile] : FTiles) Spare(tile);
    FTiles.clear();
    FKey = std::move(key);
  } else {
    // Only the tiles that a changed object covers, before or after.
    std::vector<TFRect> dirty;
    for (size_t k = 0; k < order.size(); ++k) {
      const TPxObjRec& now = page.Objs[order[k]];
      if (prints[k] == FPrints[k] && std::memcmp(&now, &FObjs[k], sizeof(TPxObjRec)) == 0) continue;
      const TPxObjRec* both[2] = {&now, &FObjs[k]};
      for (const TPxObjRec* o : both) {
        TFRect r{};
        if (!renderer.DrawnBounds(*o, first, r)) r = {-1e9f, -1e9f, 1e9f, 1e9f};
        dirty.push_back(r);
      }
    }
    for (auto it = FTiles.begin(); it != FTiles.end();) {
      const float l = float(it->first.first * Size), t = float(it->first.second * Size);
      const bool hit = std::any_of(dirty.begin(), dirty.end(), [&](const TFRect& r) {
        return r.Left < l + float(Size) && r.Right > l && r.Top < t + float(Size) && r.Bottom > t;
      });
      if (hit) Spare(it->second);
      it = hit ? FTiles.erase(it) : std::next(it);
    }
  }
  FPrints = std::move(prints);
  FObjs.resize(order.size());
  for (size_t k = 0; k < order.size(); ++k) std::memcpy(&FObjs[k], &page.Objs[order[k]], sizeof(TPxObjRec));

  // Each shape the view shows traces its picture's dpi once a frame, in
  // drawing order, as a frame drawn whole does.
  if (trace) {
    for (const int32_t i : order) {  // backgrounds, drawn first, trace nothing
        const TPxObjRec& obj = page.Objs[i];
        if (obj.Attr == paImgS || obj.Attr == paImgC || obj.Attr == paImgB || obj.Attr == paImgM ||
            obj.Attr == paText || !TPageRenderer::ObjVisibleIn(view, obj, false))
          continue;
        const TPxPiPRec& pip = obj.PiPs[0];
        const TBitmap32* pic = PiPBmp(pip);
        const float dpi = pic && !pic->Empty() ? CalcPlacedPictureDpi(pip.ImgQuad, pip.PtUnit, pip.DimWH) : -1;
        char line[48];
        std::snprintf(line, sizeof line, "#01 %g", double(dpi));
        trace(line);
      }
  }

  const TRect p = RoundRect(view.PageRect);
  const TRect area{std::max(p.Left, 0), std::max(p.Top, 0), std::min(p.Right, bmp.Width()),
                   std::min(p.Bottom, bmp.Height())};
  if (area.Right <= area.Left || area.Bottom <= area.Top || bmp.PixelFormat() != pf32bit) return;
  // The view pixel of the page's top left corner, whole.
  const float z = view.Zoom / 100.0f;
  const uint8_t pu = view.PageDim.Unit;
  const int32_t ox = FastRound(view.PageRect.Left - z * ConvertUnit(pu, unPix, view.VisRect.Left, 75.0f));
  const int32_t oy = FastRound(view.PageRect.Top - z * ConvertUnit(pu, unPix, view.VisRect.Top, 75.0f));
  const uint32_t paper = SwapColorRB(page.Background.Color1 & 0xFFFFFF) | 0xFF000000u;
  const int32_t i0 = FloorDiv(area.Left - ox, Size), i1 = FloorDiv(area.Right - 1 - ox, Size);
  const int32_t j0 = FloorDiv(area.Top - oy, Size), j1 = FloorDiv(area.Bottom - 1 - oy, Size);
  std::vector<std::pair<std::pair<int32_t, int32_t>, TTile*>> shown, missing;
  for (int32_t j = j0; j <= j1; ++j)
    for (int32_t i = i0; i <= i1; ++i) {
      TTile& tile = FTiles[{i, j}];
      tile.LastUsed = FFrame;
      shown.push_back({{i, j}, &tile});
      if (tile.Bmp.Empty()) missing.push_back(shown.back());
    }
  // New tiles take the storage of dropped ones (drawn over whole).
  for (auto& [at, tile] : missing) {
    if (FSpares.empty()) break;
    tile->Bmp = std::move(FSpares.back());
    FSpares.pop_back();
  }
  // Several new tiles at once on the kept threads, each drawn whole by one;
  // a single one with its drawings' rows split over them.
  auto drawTile = [&](size_t k) {
    const auto [i, j] = missing[k].first;
    TBitmap32& t = missing[k].second->Bmp;
    TPxView v = TileView(view, i, j);
    CalcPageGuides(v.PageDim, v.PageRect, v.VisRect, v.Guides, margins);
    ResetBitmap32(&t, Size, Size, paper);
    TPageRenderer::PaintPageBackground(t, RoundRect(v.PageRect), v.Guides, page.Background, TPxPageAttr(page.Attr));
    TPageRenderer own = renderer;
    const TReducedPicturesScope reduced(Reduced ? &FReduced : nullptr);
    own.RenderObjects(t, nullptr, "", EditMode, page, v);
  };
  if (Parallel) {
    KeptThreads::RunParts(missing.size(), drawTile);
  } else {
    for (size_t k = 0; k < missing.size(); ++k) drawTile(k);
  }
  Drawn += missing.size();
  Reused += shown.size() - missing.size();
  ForRowBands(area.Bottom - area.Top, int64_t(area.Right - area.Left) * (area.Bottom - area.Top),
              [&](int32_t from, int32_t to) {
                for (const auto& [at, tile] : shown) {
                  const int32_t x0 = ox + at.first * Size, y0 = oy + at.second * Size;
                  const int32_t l = std::max(area.Left, x0), r = std::min(area.Right, x0 + Size);
                  const int32_t t = std::max(area.Top + from, y0), b = std::min(area.Top + to, y0 + Size);
                  for (int32_t y = t; y < b; ++y)
                    std::memcpy(&bmp.Pixel(l, y), &tile->Bmp.Pixel(l - x0, y - y0), size_t(r - l) * 4);
                }
              });
  // Tiles out of view for a while go, the oldest first past a bound.
  constexpr size_t MaxTiles = 192;
  for (auto it = FTiles.begin(); it != FTiles.end();) {
    const bool old = it->second.LastUsed + 64 < FFrame;
    if (old) Spare(it->second);
    it = old ? FTiles.erase(it) : std::next(it);
  }
  while (FTiles.size() > MaxTiles) {
    auto oldest = std::min_element(FTiles.begin(), FTiles.end(),
                                   [](const auto& a, const auto& b) { return a.second.LastUsed < b.second.LastUsed; });
    FTiles.erase(oldest);
  }
}
