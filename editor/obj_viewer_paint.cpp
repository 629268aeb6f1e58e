// The page editor's back buffer, layer by layer: background, page and
// objects with the selection marks, product overlays, the area around the
// page with its shadow, rulers, guides and the document-information strip.
#include <algorithm>
#include <cmath>

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "document/poly_fill.h"
#include "document/raster_marks.h"
#include "document/ruler.h"
#include "document/template_values.h"
#include "document/view_zoom.h"
#include "editor/obj_viewer.h"
#include "editor/view_tiles.h"
#include "foundation/charset.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/transform_draw.h"

using namespace VCL_ObjViewer;

namespace {

// TColor keeps red in its low byte, so 0x000000FF is red and 0x00FF0000 is blue. The back buffer
// wants another byte order, which is why these values go through Pixel before they are written.
constexpr TColor ViewBorderColor = 0x00C8C8C8;
constexpr TColor MarginBandTint = 0x00505050;
constexpr TColor MarginLineColor = 0x000000FF;
constexpr TColor FoldLineColor = 0x00FF0000;
constexpr TColor SpineOuterColor = 0x00008000;
constexpr TColor RulerBackColor = 0x00E2E2E2;
constexpr TColor SelectionColor = 0x000000FF;
constexpr int32_t RulerThickness = 17;

// The mask drops the high byte of the TColor and the OR makes the result opaque. Red 0x000000FF
// becomes 0xFFFF0000 once red and blue are swapped.
uint32_t Pixel(TColor c) { return SwapColorRB(c & 0xFFFFFF) | 0xFF000000u; }

// Clamping keeps the index inside Pages even when CurPage is out of range. The result is a
// reference into the document, so writing through it changes the page itself.
TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

// Every edge is rounded by itself instead of rounding a width, so layers that share an edge of the
// page agree on the same pixel.
TRect RoundRect(const TFRect& r) {
  return {FastRound(r.Left), FastRound(r.Top), FastRound(r.Right), FastRound(r.Bottom)};
}

// Right and Bottom are exclusive here. The rectangle is a copy and is clipped to the bitmap, so
// callers may pass negative or oversized edges; an empty result draws nothing.
void FillRectPx(TBitmap32& bmp, TRect r, uint32_t px) {
  r.Left = std::max(r.Left, 0);
  r.Top = std::max(r.Top, 0);
  r.Right = std::min(r.Right, bmp.Width());
  r.Bottom = std::min(r.Bottom, bmp.Height());
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  // The callback receives row offsets counted from r.Top, not bitmap rows, and writes just the
  // rows of its own band.
  ForRowBands(r.Bottom - r.Top, int64_t(r.Right - r.Left) * (r.Bottom - r.Top), [&](int32_t from, int32_t to) {
    for (int32_t y = r.Top + from; y < r.Top + to; ++y) std::fill_n(&bmp.Pixel(r.Left, y), r.Right - r.Left, px);
  });
}

// Both ends are inclusive, unlike FillRectPx, hence the added 1. A line across the whole buffer
// therefore runs from 0 to Width() - 1.
void HLine(TBitmap32& bmp, int32_t x1, int32_t x2, int32_t y, TColor c) { FillRectPx(bmp, {x1, y, x2 + 1, y + 1}, Pixel(c)); }
void VLine(TBitmap32& bmp, int32_t x, int32_t y1, int32_t y2, TColor c) { FillRectPx(bmp, {x, y1, x + 1, y2 + 1}, Pixel(c)); }

// The rows top..bottom (clipped) of a bitmap as a canvas view, so that a few
// words drawn with a canvas copy only that band; its row 0 is row top.
TPixelView RowBand(TBitmap32& bmp, int32_t top, int32_t bottom) {
  // Rows outside the bitmap are cut off, so a band asked for from -19 starts at 0. Callers that
  // place text relative to the band must clamp their own start in the same way.
  top = std::clamp(top, 0, bmp.Height());
  bottom = std::clamp(bottom, top, bmp.Height());
  TPixelView v = bmp.View();
  if (v.Empty() || bottom <= top) return {};
  v.Bits = v.Row(bottom - 1);
  if (v.RowOrder == TPixelRowOrder::roTopDown) v.Bits = v.Row(top);
  v.Height = bottom - top;
  return v;
}

// Both limits count as inside, so a guide lying exactly on the page edge is still drawn.
bool InSpan(int32_t v, int32_t lo, int32_t hi) { return v >= lo && v <= hi; }

// The quad of an axis-aligned box in inches.
TFQuad InchBox(float l, float t, float w, float h) { return FQuadFromPosSize({l, t}, {w, h}); }

}  // namespace

// Fills a rectangle with exclusive right and bottom edges, using the pattern when it is enabled
// and loaded, otherwise the control's colour.
void TObjViewer::FillViewBackground(TBitmap32& bmp, const TRect& rect) {
  const TBitmap32* tile = PxViewerPictures.BackPattern.get();
  if (!ShowBackPattern || !tile || tile->Empty()) {
    FillRectPx(bmp, rect, Pixel(ColorToRGB(Color())));
    return;
  }
  // Clipping to zero comes first because the modulo below needs non-negative coordinates. The
  // pattern is anchored at the buffer's origin, not at the rectangle, so strips filled separately
  // join without a seam.
  const int32_t l = std::max(rect.Left, 0), t = std::max(rect.Top, 0);
  const int32_t r = std::min(rect.Right, bmp.Width()), b = std::min(rect.Bottom, bmp.Height());
  for (int32_t y = t; y < b; ++y)
    for (int32_t x = l; x < r; ++x) bmp.Pixel(x, y) = tile->Pixel(x % tile->Width(), y % tile->Height()) | 0xFF000000u;
}

// Must run before the other paint steps of a frame: it sizes the buffer they draw into and creates
// the transform cache that their scopes use.
void TObjViewer::PrepareBackBuffer(TPxView& view) {
  TBitmap32& bb = *FBackBuffer;
  bb.SetPixelFormat(pf32bit);
  // A collapsed view still gets a bitmap of 1 by 1, so later steps have a valid surface.
  bb.SetSize(std::max(1, FastRound(view.ViewWidth)), std::max(1, FastRound(view.ViewHeight)));
  view.BackBuffer = &bb;
  if (!FTransformCache) FTransformCache = std::make_shared<TTransformCache>();
  FTransformCache->NextFrame();
  // The page's tiles cover its rectangle whole: the background goes around it.
  const TRect p = RoundRect(view.PageRect);
  const int32_t bw = bb.Width(), bh = bb.Height();
  // With no page area there is nothing to leave out, so the whole buffer gets the background.
  if (p.Right <= p.Left || p.Bottom <= p.Top) {
    FillViewBackground(bb, {0, 0, bw, bh});
    return;
  }
  // The upper and lower strips take the full width, the side strips just the page's height, so
  // corners are not filled twice. With a buffer of 800x600 and a page at 100,50 to 700,550, the
  // left strip is 0,50 to 100,550.
  FillViewBackground(bb, {0, 0, bw, p.Top});
  FillViewBackground(bb, {0, p.Top, p.Left, p.Bottom});
  FillViewBackground(bb, {p.Right, p.Top, bw, p.Bottom});
  FillViewBackground(bb, {0, p.Bottom, bw, bh});
}

void TObjViewer::SetViewReduced(bool on) {
  // The tile store is created on demand here and in PaintPageAndObjects, so this setting may
  // arrive before the first paint.
  if (!FViewTiles) FViewTiles = std::make_unique<TViewTiles>();
  FViewTiles->Reduced = on;
}

// Draws the page, then the marks of the selected object on top. It also fills view.Guides and
// view.Flags, which PaintGuides reads, so it has to come before that step.
void TObjViewer::PaintPageAndObjects(TPxView& view) {
  const TTransformCacheScope cached(FTransformCache.get());
  TBitmap32& bb = *FBackBuffer;
  TPxPageRec& page = CurrentPage();
  // Cleared before the early return below, so that with no visible selected object PaintGuides
  // finds no edge bits and draws thin margin lines.
  view.Flags = 0;
  // Product type 3 ignores the page's own margins and takes the defaults; the same choice feeds
  // both the guides and the tiles.
  const TPxMargins margins = PxDoc->ProductType == 3 ? PxDefMargins : page.Margins;
  CalcPageGuides(view.PageDim, view.PageRect, view.VisRect, view.Guides, margins);
  if (!FViewTiles) FViewTiles = std::make_unique<TViewTiles>();
  TPageRenderer renderer = MakeRenderer();
  FViewTiles->Draw(bb, renderer, page, view, margins);
  // Needs the guides computed above, and comes before the selection marks so that its whitening
  // does not cover them.
  PaintProtected(view);

  const TPxSelInfo& sel = PxMouseState.Sel;
  if (!ObjIndexValid(page, sel.iObj) || !page.Objs[sel.iObj].Visible) return;
  const TPxObjRec& obj = page.Objs[sel.iObj];
  const TPxLock lock = obj.Lock;
  const bool resizing = PxMouseState.Mode == 2;
  // Text objects need just ShowPropBtn; the others also need ShowPropBtnText to be off. A paImgM
  // object with no slot selected (iPiP below 1) additionally depends on FShowImgMProp.
  if (OnSelect && !resizing) {
    bool prop = false;
    if (obj.Attr == paText) prop = ShowPropBtn;
    else if (obj.Attr == paImgM && sel.iPiP >= 1) prop = ShowPropBtn && !ShowPropBtnText;
    else if (obj.Attr == paImgM) prop = FShowImgMProp && ShowPropBtn && !ShowPropBtnText;
    else prop = ShowPropBtn && !ShowPropBtnText;
    if (prop) DrawPropBtnIcon(bb, PxMouseState.Anchor);
  }
  if (!resizing) {
    const bool showCtrl = ShowCtrlPt && (lock == plLockMRZ || lock == plLockFix) && obj.Attr != paNone &&
                          obj.Attr != paText && obj.Attr != paImgB;
    // The range test stands before the array access and guards it. A slot that holds a picture
    // gets the rotate mark even when the object's own lock would withhold it.
    const bool slotPicture = sel.iPiP >= 1 && sel.iPiP <= PxMaxPiPIndex && PiPBmp(obj.PiPs[sel.iPiP]);
    const bool showRotate = lock == plLockNone || lock == plLockRZ || slotPicture;
    DrawCtrlPointMarks(bb, PxMouseState.Anchor, showCtrl, PxMouseState.Angle, showRotate);
  }
  // While the button is down the picture's full quad is outlined. A picture in transfer takes
  // precedence over the one in the selected slot, so at most one outline appears.
  if (PxMouseState.Pressed && obj.Attr != paImgB) {
    TFQuad q{};
    if (PxXferState.Active && PiPBmp(PxXferState.Copy)) {
      DocToViewQuad(view, PxXferState.Copy.PtUnit, PxXferState.Copy.ImgQuad, q, 75.0f, false);
      DrawQuadOutline(bb, q, PxImgOutlineColor, 1);
    } else if (ObjPiPIndexValid(obj, sel.iPiP) && PiPBmp(obj.PiPs[sel.iPiP])) {
      DocToViewQuad(view, obj.PiPs[sel.iPiP].PtUnit, obj.PiPs[sel.iPiP].ImgQuad, q, 75.0f, false);
      DrawQuadOutline(bb, q, PxImgOutlineColor, 1);
    }
  }
  // Two locks are consulted: the object's own decides whether a frame is drawn at all, and the one
  // kept in the selection state decides its style.
  if (lock != plLockMRZ && lock != plLockFix) {
    TFPoint corners[4];
    ObjViewCorners(view, page, sel.iObj, corners);
    const TFQuad frame{{corners[0], corners[1], corners[2], corners[3]}};
    if (sel.Lock == plLockNone && sel.NearLine) {
      const TBitmap32* mark = PxViewerPictures.Frame.get();
      if (mark)
        for (const TFPoint& c : corners)
          BlendBitmapAt(bb, {FastRound(c.X - mark->Width() / 2.0f), FastRound(c.Y - mark->Height() / 2.0f)}, *mark, 0, 0);
      // The move mark is centred on the middle of the edge between corners 0 and 1 and ends 4
      // pixels above it. With the middle at 200,100 and a 16x16 mark, it is placed at 192,80.
      if (const TBitmap32* move = PxViewerPictures.FrameMove.get()) {
        const TFPoint mid = MidFPoint(corners[0], corners[1]);
        BlendBitmapAt(bb, {FastRound(mid.X - move->Width() / 2.0f), FastRound(mid.Y - move->Height() - 4.0f)}, *move, 0,
                      0);
      }
    } else if (sel.Lock == plLockNone) {
      DrawSelectionFrame(bb, frame, SelectionColor, obj.Attr != paText, false, true);
    } else if (sel.Lock == plLockRZ) {
      DrawQuadOutline(bb, frame, SelectionColor, 1);
    }
  }
  // Stored last, for PaintGuides, which thickens the margin line on each side whose bit is set.
  view.Flags = ObjEdgeFlags(page, sel.iObj);
}

// Whitens the part of an end page that is protected and lays a picture over it. The area is kept
// twice: in inches for the picture, in view pixels (x0, x1) for the whitening.
void TObjViewer::PaintProtected(TPxView& view) {
  const TTransformCacheScope cached(FTransformCache.get());
  if (!ShowProtected) return;
  const TPxPageRec& page = CurrentPage();
  const float w = page.Dim.Width, h = page.Dim.Height;
  TFRect inches{};
  int32_t x0 = view.Guides[0], x1 = view.Guides[8];
  if (page.Attr == ppaEndPageSingle) {
    inches = {0, 0, w, h};
  } else if (page.Attr == ppaEndPageDouble) {
    // A double end page is protected on one half. The first end page in the document gets its left
    // half, and one with an earlier end page, single or double, gets its right half. Guide 4 is
    // the dividing line in pixels.
    bool earlier = false;
    for (int32_t i = 0; i < std::clamp(PxDoc->CurPage, 0, PxMaxPages); ++i)
      earlier = earlier || PxDoc->Pages[i].Attr == ppaEndPageSingle || PxDoc->Pages[i].Attr == ppaEndPageDouble;
    if (earlier) {
      inches = {w / 2, 0, w, h};
      x0 = view.Guides[4];
    } else {
      inches = {0, 0, w / 2, h};
      x1 = view.Guides[4];
    }
  } else {
    return;
  }
  const TRect p = RoundRect(view.PageRect);
  const TRect area{std::max(x0, p.Left), std::max(view.Guides[9], p.Top), std::min(x1, p.Right) - 1,
                   std::min(view.Guides[12], p.Bottom) - 1};
  ColorizeRect(*FBackBuffer, area, 0x00FFFFFF);
  if (TBitmap32* pic = PxViewerPictures.PageProtect.get()) {
    TFRect fitted{};
    // The picture is fitted into the protected part without distortion, then shrunk about its
    // centre to 90 percent, which leaves a border around it.
    FitRectKeepAspect(inches, {0, 0, float(pic->Width()), float(pic->Height())}, fitted);
    fitted = ScaleFRectAtCenter(fitted, 0.9f);
    RenderPictureInQuad(*FBackBuffer, *pic, false, 75.0f, view, FRectToFQuad(fitted));
  }
}

void TObjViewer::PaintBarCode(TPxView& view) {
  const TTransformCacheScope cached(FTransformCache.get());
  TBitmap32* pic = PxViewerPictures.BarCode.get();
  const TPxPageRec& page = CurrentPage();
  if (!ShowBarCode || !pic || (PxDoc->ProductType != 2 && PxDoc->ProductType != 30) || page.Attr != ppaCoverDouble)
    return;
  const float w = page.Dim.Width, h = page.Dim.Height, pw = float(pic->Width()), ph = float(pic->Height());
  // Positions are in inches, left of the page's centre and near its bottom. For a 20x10 page and a
  // 600x300 picture the box starts at 7, 8.8 and measures 1.5 by 0.75.
  RenderPictureInQuad(*FBackBuffer, *pic, false, 75.0f, view,
                      InchBox(w / 2 - w / 20 - pw / 300, h - 0.2f - ph / 300, pw / 400, ph / 400));
}

// Has to run before PaintRulers, because it can switch the rulers off for the frame being painted.
void TObjViewer::PaintSpringTab(TPxView& view) {
  const TTransformCacheScope cached(FTransformCache.get());
  TBitmap32* pic = PxViewerPictures.SpringTab.get();
  if (PxDoc->ProductType != 33 || !pic) return;
  if (FShowRuler) {
    FShowRuler = false;  // the rulers would cover the binding; it stays off
    // PaintRulers tests the view's flag rather than the member, so clearing the member alone would
    // still show rulers in this frame.
    view.ShowRuler = 0;
  }
  // The picture hangs from the page's top left corner at 110 pixels to the inch, so its size
  // follows the bitmap and not the page.
  RenderPictureInQuad(*FBackBuffer, *pic, false, 75.0f, view,
                      InchBox(0, 0, float(pic->Width()) / 110, float(pic->Height()) / 110));
}

void TObjViewer::PaintCenterShadow(TPxView& view) {
  const TTransformCacheScope cached(FTransformCache.get());
  TBitmap32* pic = PxViewerPictures.PageShadowC.get();
  if (!ShowPageShadow || !pic || (view.PageAttr != ppaPageDouble && view.PageAttr != ppaEndPageDouble)) return;
  const TPxPageRec& page = CurrentPage();
  const float w = page.Dim.Width, h = page.Dim.Height;
  // The shadow covers a quarter of the page width, centred on the fold: on a page 16 inches wide
  // it runs from 6 to 10.
  RenderPictureInQuad(*FBackBuffer, *pic, false, 75.0f, view, InchBox(w / 2 - w / 8, 0, w / 4, h));
}

// Refills the same four strips as PrepareBackBuffer, which erases whatever earlier layers drew
// beyond the page edge. The shadow is added afterwards, since the fill would wipe it out.
void TObjViewer::PaintPageSurround(TPxView& view) {
  TBitmap32& bb = *FBackBuffer;
  const TRect p = RoundRect(view.PageRect);
  const int32_t bw = bb.Width(), bh = bb.Height();
  FillViewBackground(bb, {0, 0, bw, p.Top});
  FillViewBackground(bb, {0, p.Top, p.Left, p.Bottom});
  FillViewBackground(bb, {p.Right, p.Top, bw, p.Bottom});
  FillViewBackground(bb, {0, p.Bottom, bw, bh});
  if (!ShowShadow) return;
  // The points match ShadowCorners 1 to 3: top right, bottom right and bottom left. A corner
  // without a bitmap is skipped.
  const TPoint at[3] = {{p.Right, p.Top}, {p.Right, p.Bottom}, {p.Left, p.Bottom}};
  for (int i = 0; i < 3; ++i)
    if (view.ShadowCorners[i + 1]) BmpSubtractAt(bb, at[i], *view.ShadowCorners[i + 1]);
  // Seven one-pixel lines fade outward from the page, from 60 levels darker to no change. They
  // begin 6 pixels in from the top and left ends, so the shadow looks offset down and to the
  // right.
  static const int32_t steps[7] = {60, 50, 40, 30, 20, 10, 0};
  for (int32_t i = 0; i < 7; ++i) {
    BrightenRect(bb, {p.Right + i, p.Top + 6, p.Right + i, p.Bottom - 1}, -steps[i]);
    BrightenRect(bb, {p.Left + 6, p.Bottom + i, p.Right - 1, p.Bottom + i}, -steps[i]);
  }
}

void TObjViewer::PaintRulers(TPxView& view) {
  if (!view.ShowRuler) return;
  TBitmap32& bb = *FBackBuffer;
  const TRect p = RoundRect(view.PageRect);
  // Both rulers are drawn in the shared work bitmap, and each is copied to the buffer before the
  // next one resizes and overwrites it.
  auto ruler = [&](int dir, TPoint size, TFPoint range, TPoint at) {
    TBitmap32& work = *FWorkBmp;
    work.SetSize(std::max(1, size.X), std::max(1, size.Y));
    FillRectPx(work, {0, 0, work.Width(), work.Height()}, Pixel(RulerBackColor));
    {
      // The inner block ends the canvas before the work bitmap is blended, so the drawing is
      // finished when its pixels are read.
      TCanvas c(work.View());
      DrawRuler(c, dir, size, view.PageDim.Unit, range, view.RulerUnit, view.PageDim.Dpi);
    }
    BlendBitmapAt(bb, at, work, 0, 0);
  };
  // Direction 1 is the horizontal ruler above the page, 0 the vertical one to its left. Each is
  // one pixel longer than the page, and its range is the visible part of the page.
  ruler(1, {p.Right - p.Left + 1, RulerThickness}, {view.VisRect.Left, view.VisRect.Right},
        {p.Left, p.Top - RulerThickness});
  ruler(0, {RulerThickness, p.Bottom - p.Top + 1}, {view.VisRect.Top, view.VisRect.Bottom},
        {p.Left - RulerThickness, p.Top});
  std::string unit;
  UnitName(view.RulerUnit, unit);
  FillRectPx(bb, {p.Left - RulerThickness, p.Top - RulerThickness, p.Left, p.Top}, Pixel(RulerBackColor));
  // The label's y is counted from the band's start, which cannot lie above row 0. With the page
  // top at 100 the band starts at 51 and y is 36; with it at 30 the start of -19 counts as 0 and y
  // is 17.
  const int32_t band = p.Top - RulerThickness - 32;
  TCanvas c(RowBand(bb, band, p.Top + 48));
  DrawRulerLabel(c, ColorDocTxt, {p.Left - RulerThickness + 2, p.Top - RulerThickness + 4 - std::max(band, 0)}, unit);
}

void TObjViewer::PaintTouchTab(TPxView& view) {
  TBitmap32* tab = PxViewerPictures.SplitVTab.get();
  if (FUIDevice != udTouch || !tab) return;
  // Sits at the left edge, halfway down the view: a tab 100 high in a view of 600 starts at row
  // 250.
  BlendBitmapAt(*FBackBuffer, {0, FastRound((view.ViewHeight - float(tab->Height())) / 2)}, *tab, 0, 180);
}

// Children are widgets of their own above the view: nothing to exclude.
void TObjViewer::ExcludeChildControls() {}

void TObjViewer::PaintViewBorder(TPxView& /*view*/) {
  if (!ShowGuide) return;
  TBitmap32& bb = *FBackBuffer;
  HLine(bb, 0, bb.Width() - 1, 0, ViewBorderColor);
  HLine(bb, 0, bb.Width() - 1, bb.Height() - 1, ViewBorderColor);
  VLine(bb, 0, 0, bb.Height() - 1, ViewBorderColor);
  VLine(bb, bb.Width() - 1, 0, bb.Height() - 1, ViewBorderColor);
}

// Guides 0 to 8 are x positions and 9 to 12 are y positions. Margins are tinted in normal mode and
// painted over with the background in preview, which makes the page look trimmed.
void TObjViewer::PaintGuides(TPxView& view) {
  if (!ShowGuide || view.PageAttr == ppaCoverProduct) return;
  TBitmap32& bb = *FBackBuffer;
  const int32_t* g = view.Guides;
  const TRect p = RoundRect(view.PageRect);
  const bool preview = ShowPreviewMode;
  const int32_t left = std::max(g[0], p.Left);
  // These rectangles include their right and bottom edges, so 1 is added for the background fill.
  // A margin of zero width gives an inverted rectangle and is ignored.
  auto band = [&](TRect r) {
    if (r.Right < r.Left || r.Bottom < r.Top) return;
    if (preview) FillViewBackground(bb, {r.Left, r.Top, r.Right + 1, r.Bottom + 1});
    else TintRect(bb, r, MarginBandTint);
  };
  auto thick = [&](uint8_t bit) { return (view.Flags & bit) != 0; };
  const bool top = InSpan(g[10], p.Top, p.Bottom), bottom = InSpan(g[11], p.Top, p.Bottom);
  if (top) {
    band({left, p.Top, g[8], g[10] - 1});
    // A flagged edge gets four lines, offsets -2 to 1, instead of one. With the guide at 50 they
    // cover rows 48 to 51.
    if (!preview)
      for (int32_t d = thick(oefTop) ? -2 : 0; d <= (thick(oefTop) ? 1 : 0); ++d) HLine(bb, left, g[8], g[10] + d, MarginLineColor);
  }
  if (bottom) {
    band({left, g[11] + 1, g[8], p.Bottom});
    if (!preview)
      for (int32_t d = thick(oefBottom) ? -2 : 0; d <= (thick(oefBottom) ? 1 : 0); ++d)
        HLine(bb, left, g[8], g[11] + d, MarginLineColor);
  }
  // The side margins fit between the top and bottom lines, so no area is tinted twice. With the
  // top guide at 50 they start at 51, or 52 if it is thick; with the bottom guide at 500 they end
  // at 499, or 497.
  int32_t vTop = top ? g[10] + 1 : std::max(g[9], p.Top), vBottom = bottom ? g[11] - 1 : g[12];
  if (top && thick(oefTop)) ++vTop;
  if (bottom && thick(oefBottom)) vBottom -= 2;
  if (InSpan(g[1], p.Left, p.Right)) {
    band({p.Left, vTop, g[1] - 1, vBottom});
    if (!preview)
      for (int32_t d = thick(oefLeft) ? -2 : 0; d <= (thick(oefLeft) ? 1 : 0); ++d) VLine(bb, g[1] + d, vTop, vBottom, MarginLineColor);
  }
  if (InSpan(g[7], p.Left, p.Right)) {
    band({g[7] + 1, vTop, p.Right, vBottom});
    if (!preview)
      for (int32_t d = thick(oefRight) ? -2 : 0; d <= (thick(oefRight) ? 1 : 0); ++d)
        VLine(bb, g[7] + d, vTop, vBottom, MarginLineColor);
  }
  // In preview the fold and spine lines stop at the margins, because the area beyond them is
  // hidden; otherwise they run between the outer guides.
  const int32_t y0 = preview ? g[10] : g[9], y1 = preview ? g[11] : g[12];
  auto dotted = [&](int32_t x, TColor c) {
    if (InSpan(x, p.Left, p.Right) && x >= 0 && x < bb.Width() - 1) DrawDottedVLine(bb, x, y0, y1, Pixel(c));
  };
  const TPxPageAttr kind = TPxPageAttr(view.PageAttr);
  if (kind == ppaPageDouble || kind == ppaEndPageDouble) dotted(g[4], FoldLineColor);
  // A cover has a spine, so it gets two line pairs in place of one centre fold: guides 2 and 6 in
  // the outer colour, 3 and 5 in the fold colour.
  if (kind == ppaCoverDouble) {
    dotted(g[2], SpineOuterColor);
    dotted(g[6], SpineOuterColor);
    dotted(g[3], FoldLineColor);
    dotted(g[5], FoldLineColor);
  }
  if (preview) return;
  // Text is placed relative to this band. With the page bottom at 500 the band starts at 471 and
  // the labels' y is 32; near the top of the view the start is held at 0.
  const int32_t labelTop = std::max(p.Bottom + 3 - 32, 0);
  TCanvas c(RowBand(bb, labelTop, p.Bottom + 3 + 48));
  c.Brush.Style = bsClear;
  c.Font.Color = ColorDocTxtHlp;
  c.Font.Height = -11;
  auto label = [&](int32_t x, int n) {
    const std::string text = LangTextUtf8(n);
    // Half the measured width is subtracted to centre the label on its guide, whatever the length
    // of the translated text.
    c.TextOut(x - c.TextWidth(text) / 2, p.Bottom + 3 - labelTop, text);
  };
  label(g[1], 557);
  label(g[7], 557);
  if (kind == ppaPageDouble || kind == ppaEndPageDouble) label(g[4], 558);
  if (kind == ppaCoverDouble) label(g[4], 559);
}

void TObjViewer::PaintZoomIcon(TPxView& /*view*/) {
  // ZoomUIRect starts from this same position, 96 pixels from the right and 5 from the top, so the
  // two must be changed together.
  if (TBitmap32* icon = PxViewerPictures.IconZoom.get()) BlendBitmapAt(*FBackBuffer, {FBackBuffer->Width() - 96, 5}, *icon, 0, 0);
}

void TObjViewer::PaintDocInfo(TPxView& /*view*/) {
  TBitmap32& bb = *FBackBuffer;
  TBitmap32* strip = PxViewerPictures.BarInfo.get();
  int32_t total = 0;
  const int32_t placed = CountPlacedImages(total);
  const std::string unit = LangTextUtf8(736);
  // Trailing blanks of the translations are removed and the separators added by hand, so spacing
  // does not depend on how a text was stored.
  auto trimmed = [](std::string s) {
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  const std::string t553 = trimmed(LangTextUtf8(553)), t554 = trimmed(LangTextUtf8(554)),
                    t555 = trimmed(LangTextUtf8(555)), t556 = trimmed(LangTextUtf8(556)), u = trimmed(unit);
  // The last run counts the images not yet placed and is empty when there are none: 3 placed out
  // of 10 gives 7 in the brackets.
  const std::string run1 = t553 + " ", run2 = t554 + " " + std::to_string(placed) + " " + u + " / ",
                    run3 = " " + t555 + " " + std::to_string(total) + " " + u,
                    run4 = total - placed > 0 ? "  ( " + std::to_string(total - placed) + " " + t556 + ")" : "";
  // The strip's place: centred, moved left when its words would reach the
  // zoom controls at the right, and below them when the view is too narrow
  // for both in one row.
  int32_t width = 35, y = 2;
  {
    // One row is enough, as this canvas just measures. Its font settings must match those used for
    // drawing below, bold title included, or the placement will be off.
    TCanvas m(RowBand(bb, 0, 1));
    m.Font.Name = LangDefaultFont();
    m.Font.Height = -12;
    m.Font.Style = fsBold;
    width += m.TextWidth(run1);
    m.Font.Style = 0;
    width += m.TextWidth(t554 + " " + std::to_string(placed) + u + " / ") +
             m.TextWidth(" " + t555 + " " + std::to_string(total) + u) + m.TextWidth(run4);
  }
  const int32_t stripWidth = strip ? strip->Width() : 0;
  // The wider of words and picture counts, so long translations also keep clear of the zoom
  // controls.
  width = std::max(width, stripWidth);
  int32_t x = (bb.Width() - stripWidth) / 2;
  const TRect zoom = ZoomUIRect();
  if (zoom.Right > zoom.Left && x + width > zoom.Left - DocInfoGap) {
    // In a buffer 400 wide with zoom.Left at 304 and a width of 360, x would be negative, so the
    // strip is centred at 20 and moved below the controls.
    x = zoom.Left - DocInfoGap - width;
    if (x < 0) {
      x = std::max(0, (bb.Width() - width) / 2);
      y = zoom.Bottom + DocInfoGap;
    }
  }
  if (strip) BlendBitmapAt(bb, {x, y}, *strip, 0, 0);
  // The band starts at row 0, so y can be used here without a shift.
  TCanvas c(RowBand(bb, 0, y + 6 + 48));  // the strip's words, with room to spare
  c.Brush.Style = bsClear;
  c.Font.Name = LangDefaultFont();
  c.Font.Height = -12;
  c.Font.Color = ColorDocTxt;
  int32_t at = x + 35;
  c.Font.Style = fsBold;
  c.TextOut(at, y + 6, run1);
  // The blank after the bold title is measured too, so the counts never touch it.
  at += c.TextWidth(run1);
  c.Font.Style = 0;
  c.TextOut(at, y + 6, run2);
  at += c.TextWidth(t554 + " " + std::to_string(placed) + u + " / ");
  c.TextOut(at, y + 6, run3);
  at += c.TextWidth(" " + t555 + " " + std::to_string(total) + u);
  if (!run4.empty()) c.TextOut(at, y + 6, run4);
}

// Gives the area PaintDocInfo must avoid, in view coordinates: the 20x20 zoom icon, enlarged by
// each zoom control that exists, is visible and is a direct child of this view.
TRect TObjViewer::ZoomUIRect() const {
  TRect r{FBackBuffer->Width() - 96, 5, FBackBuffer->Width() - 76, 25};
  for (const TControl* c : {static_cast<const TControl*>(ZoomTrace), static_cast<const TControl*>(ZoomCombo)})
    if (c && c->Visible() && c->Parent() == this) {
      r.Left = std::min(r.Left, c->Left());
      r.Top = std::min(r.Top, c->Top());
      r.Right = std::max(r.Right, c->Left() + c->Width());
      r.Bottom = std::max(r.Bottom, c->Top() + c->Height());
    }
  return r;
}

// Positions and shows at most one zoom control. ZoomUIRect reads the resulting bounds, so call
// this before the info strip is painted.
void TObjViewer::PlaceZoomUI() {
  switch (FZoomUI) {
    case zuNone:
      ZoomCombo->SetLeft(-1000);
      ZoomCombo->SetVisible(false);
      ZoomTrace->SetLeft(-1000);
      ZoomTrace->SetVisible(false);
      break;
    case zuCombo:
      ZoomCombo->SetBounds(Width() - 72, 5, ZoomCombo->Width(), ZoomCombo->Height());
      // The list is filled once, while it is empty, so later calls leave the existing entries
      // alone.
      if (ZoomCombo->Items.empty())
        ZoomCombo->Items = {"1600%", "1200%", "800%", "600%", "400%", "300%", "200%",
                            "150%",  "125%",  "100%", "75%",  "50%",  "25%",  "맞춤"};
      // With a touch device both controls stay hidden, whichever kind is chosen.
      ZoomCombo->SetVisible(FUIDevice == udMouse);
      ZoomTrace->SetVisible(false);
      break;
    case zuTrace:
      // The left edge is derived from the control's own width, leaving 15 pixels free at the
      // right. The value is set from the current zoom before the control is shown.
      ZoomTrace->SetBounds(Width() - ZoomTrace->Width() - 15, 5, ZoomTrace->Width(), ZoomTrace->Height());
      ZoomTrace->SetValue(FastRound(PxView.Zoom));
      ZoomTrace->SetVisible(FUIDevice == udMouse);
      ZoomCombo->SetVisible(false);
      break;
  }
}
