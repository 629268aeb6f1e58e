/*
 * Paints a page record into a bitmap: the background first, then the visible objects, each handed
 * by its Attr to the shape, picture or frame painter. RenderPageInMode sizes the bitmap and builds
 * a view that fits it; RenderObjects then settles the drawing order and takes one of three ways: a
 * tile, a plain pass, or a pass that starts from a snapshot of the last frame. The painters map
 * document quads to pixels, decode picture slots that are still empty, and blend their result into
 * the bitmap. The frame-number counter is state shared by the whole run, so an object that is
 * skipped must still advance it by as many numbers as drawing it would. Decoded pictures may also
 * come from a list that is guarded by its own lock.
 */
#include "editor/page_render.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "document/doc_patterns.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "document/picture_io.h"
#include "document/picture_store.h"
#include "document/poly_fill.h"
#include "document/raster_marks.h"
#include "document/text_objects.h"
#include "document/view_zoom.h"
#include "editor/qfd_file.h"
#include "foundation/charset.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/transform_draw.h"
#include "platform/canvas.h"

namespace {

// Objects whose Tag is exactly this text get no low-resolution mark, see DrawLowRes.
constexpr const char* BackgroundTag = "ClipArt_BackGround";

// Cuts code units up to 0x20 from both ends and raises letters, so " Text here\n" becomes "TEXT
// HERE". Only values below 0x80 go through toupper, which takes no wide characters; other letters
// are compared in the case they came in.
std::u16string TrimUpper(const std::u16string& s) {
  size_t a = 0, b = s.size();
  while (a < b && s[a] <= 0x20) ++a;
  while (b > a && s[b - 1] <= 0x20) --b;
  std::u16string r = s.substr(a, b - a);
  for (char16_t& c : r)
    if (c < 0x80) c = static_cast<char16_t>(std::toupper(static_cast<int>(c)));
  return r;
}

bool HasBackgroundTag(const TPxObjRec& obj) { return ShortStrBytes(obj.Tag) == BackgroundTag; }

// Rounds to whole pixels and cuts to the view. With a view of 800 x 600, {-10, 5, 900, 300}
// becomes {0, 5, 800, 300}. An empty result always comes back as four zeros, which EmptyRect
// recognises.
TRect ClipToView(const TFRect& r, const TPxView& view) {
  TRect out{FastRound(r.Left), FastRound(r.Top), FastRound(r.Right), FastRound(r.Bottom)};
  // This test has to come before the clamping: a left side of INT32_MIN, taken here as a failed
  // rounding, would otherwise turn into a plausible 0.
  if (out.Left == INT32_MIN || out.Top == INT32_MIN || out.Right == INT32_MIN || out.Bottom == INT32_MIN)
    return {0, 0, 0, 0};
  const int32_t vw = FastRound(view.ViewWidth), vh = FastRound(view.ViewHeight);
  out.Left = std::max(out.Left, 0);
  out.Top = std::max(out.Top, 0);
  out.Right = std::min(out.Right, vw);
  out.Bottom = std::min(out.Bottom, vh);
  if (out.Right <= out.Left || out.Bottom <= out.Top) return {0, 0, 0, 0};
  return out;
}

bool EmptyRect(const TRect& r) { return r.Right <= r.Left || r.Bottom <= r.Top; }

// Angle of the quad's first edge and the scale (per cent) that maps a picture
// of the given size onto the mapped quad; False when it cannot be computed.
bool QuadTransform(const TFQuad& q, const TBitmap32& pic, float& angle, TFPoint& scale) {
  // Keeps the two divisions below from dividing by zero.
  if (pic.Width() <= 0 || pic.Height() <= 0) return false;
  angle = FPointAngle(q.P[0], q.P[1]);
  // The first edge is measured against the width and the edge from P[0] to P[3] against the
  // height. An edge of 600 pixels for a picture 1200 wide gives 50.
  scale = {FPointDistance(q.P[0], q.P[1]) / float(pic.Width()) * 100.0f,
           FPointDistance(q.P[0], q.P[3]) / float(pic.Height()) * 100.0f};
  // A quad collapsed to a point or line has an edge of length 0 and so a scale of 0; it is refused
  // here, and the caller then draws no picture.
  return std::isfinite(angle) && std::isfinite(scale.X) && std::isfinite(scale.Y) && scale.X > 0 &&
         scale.Y > 0;
}

// In a tile of the editing view the angle and scale come from the quad in
// page pixels (the zoom's mapping without the tile's offset), so that every
// tile samples a picture with the same steps; else from the mapped quad.
bool PictureTransform(const TPxView& view, bool tile, uint8_t unit, const TFQuad& docQuad, const TFQuad& mapped,
                      float dpi, const TBitmap32& pic, float& angle, TFPoint& scale) {
  if (!tile) return QuadTransform(mapped, pic, angle, scale);
  TFQuad q{};
  DocToViewQuad(view, unit, docQuad, q, dpi, true);
  return QuadTransform(q, pic, angle, scale);
}

TPoint RectCentre(const TFRect& r) { return {FastRound((r.Left + r.Right) / 2), FastRound((r.Top + r.Bottom) / 2)}; }

// The quad's centre counted from r's corner, for drawing into a bitmap that covers just r: a
// centre at (150, 90) with r starting at (100, 50) gives (50, 40).
TPoint CentreIn(const TFQuad& q, const TRect& r) {
  const TFPoint c = FQuadCenter(q);
  return {FastRound(c.X - float(r.Left)), FastRound(c.Y - float(r.Top))};
}

// The resolution is tested first, so a render below 75 dpi gets the fine checkerboard even when it
// is dpi-mapped. Preview turns each checkerboard into plain white.
const TBitmap32& EmptyPattern(const TRenderMode& mode, bool preview) {
  if (mode.Dpi < 75) return preview ? PxWhitePattern() : PxFineCheckerPattern();
  if (mode.DpiMapped) return PxWhitePattern();
  return preview ? PxWhitePattern() : PxCheckerPattern();
}

TFQuad MapQuad(const TPxView& view, uint8_t unit, const TFQuad& quad, const TRenderMode& mode) {
  TFQuad q{};
  DocToViewQuad(view, unit, quad, q, mode.Dpi, mode.DpiMapped);
  return q;
}

}  // namespace

// ---- helpers ---------------------------------------------------------------------

void TPageRenderer::Step(IQfdProgress* progress) const {
  if (progress) progress->StepProgress();
}

// Writes to out only on success; after False it holds what it held before.
bool DecodeStorePicture(const TObjFileDB& store, int32_t id, const TPxEfts& efts, TDecodedPicture& out) {
  std::string name;
  std::unique_ptr<TBitmap32> bmp, mask;
  bool maskOk = false;
  store.GetBitmap(id, name, bmp, mask, efts, maskOk);
  if (!bmp || bmp->Empty()) return false;
  std::string upper = name;
  for (char& c : upper) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  const bool haveMask = maskOk && mask && !mask->Empty();
  // A JPEG that comes without a usable mask is made fully opaque. The search for ".JP" covers both
  // .JPG and .JPEG, in either case, because the name was raised above. With a mask, the alpha is
  // left as decoded.
  if (upper.find(".JP") != std::string::npos && !haveMask) SetBitmapAlpha(bmp.get(), 255);
  out.ImgID = id;
  out.Efts = efts;
  // The global JPEG scale and orientation are noted with the picture since TDecodedPictures::Find
  // compares them: after either changes, the older entry no longer matches.
  out.Scale = PxJpegScale;
  out.Orient = PxJpegOrient;
  out.Bmp = std::shared_ptr<TBitmap32>(std::move(bmp));
  out.Mask = haveMask ? std::shared_ptr<TBitmap32>(std::move(mask)) : nullptr;
  return true;
}

// Entries are not checked for duplicates; when two match, Find returns the one added first.
void TDecodedPictures::Add(TDecodedPicture picture) {
  std::lock_guard<std::mutex> g(FLock);
  FItems.push_back(std::move(picture));
}

// Hands out a copy of the entry, whose shared pointers keep the pixels alive even if the entry is
// dropped from the list afterwards.
bool TDecodedPictures::Find(int32_t id, const TPxEfts& efts, TDecodedPicture& out) const {
  std::lock_guard<std::mutex> g(FLock);
  // A hit needs the same picture, the same effects byte for byte, and the JPEG scale and
  // orientation in force now. A miss costs only a fresh decode.
  for (const TDecodedPicture& p : FItems)
    if (p.ImgID == id && p.Scale == PxJpegScale && p.Orient == PxJpegOrient &&
        std::memcmp(&p.Efts, &efts, sizeof efts) == 0) {
      out = p;
      return true;
    }
  return false;
}

// Returns how many entries went. The callback runs while the lock is held, so it must not call
// back into this list: the mutex is not recursive.
size_t TDecodedPictures::DropTagged(const std::function<bool(int32_t tag)>& drop,
                                    std::vector<TDecodedPicture>* dropped) {
  std::lock_guard<std::mutex> g(FLock);
  const size_t before = FItems.size();
  std::erase_if(FItems, [&](TDecodedPicture& p) {
    if (!drop(p.Tag)) return false;
    // Moving the entry out lets the caller decide when its bitmaps are freed, which can then
    // happen after the lock is released.
    if (dropped) dropped->push_back(std::move(p));
    return true;
  });
  return before - FItems.size();
}

void TDecodedPictures::Clear() {
  std::lock_guard<std::mutex> g(FLock);
  FItems.clear();
}

// Fills a slot that names a picture but has no bitmap yet. A failed decode leaves the slot without
// one, and the painters then treat it as empty.
void TPageRenderer::DecodeSlot(TPxPiPRec& pip, bool noAutoRetouch, bool withMask) {
  // A tile's caller has decoded the slots of the whole page.
  if (Settings.Tile || pip.ImgID == -1 || PiPBmp(pip) || !Settings.FileDB) return;
  // Works on a copy so that switching off AutoRetouch does not alter the record. The changed value
  // also takes part in the lookup, so a retouched and a plain decode of one picture are never
  // mixed up.
  TPxEfts efts = pip.Efts;
  if (noAutoRetouch) efts.AutoRetouch = 0;
  TDecodedPicture picture;
  // The list of decoded pictures is asked first and the store only on a miss. A picture decoded
  // here goes into the slot but is not added to the list.
  if (!(Settings.Decoded && Settings.Decoded->Find(pip.ImgID, efts, picture)) &&
      !DecodeStorePicture(*Settings.FileDB, pip.ImgID, efts, picture))
    return;
  SetPiPBmp(pip, picture.Bmp);
  if (withMask) SetPiPMsk(pip, picture.Mask);
}

// Passes the same flags for each kind of object as RenderImageObj, RenderFrameObj and
// RenderShapeObj pass themselves. They must stay in step: a filled slot is not decoded again, so a
// mask left out here would be missing when the frame is drawn.
void TPageRenderer::DecodeObjSlots(TPxObjRec& obj) {
  switch (obj.Attr) {
    case paImgS:
    case paImgC:
    case paImgB:
      DecodeSlot(obj.PiPs[0], obj.Attr == paImgC || obj.Attr == paImgB, false);
      break;
    case paImgM:
      for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) DecodeSlot(obj.PiPs[k], false, true);
      DecodeSlot(obj.PiPs[0], false, true);
      break;
    default:
      for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) DecodeSlot(obj.PiPs[k], false, false);
      break;
  }
}

// Gives the pixel rectangle the object's drawing may touch, estimated on the generous side,
// because RenderObjects leaves an object out of a tile on the strength of it. False means no
// finite rectangle could be found.
bool TPageRenderer::DrawnBounds(const TPxObjRec& obj, const TPxView& view, TFRect& bounds) const {
  // Words (texts, low-resolution marks, ID photo hints), numbered badges,
  // outlines with mitred corners and a picture being dragged reach past an
  // object by up to Room. Without them the object draws inside its pictures'
  // quads (placement outline included) and its own bounds.
  constexpr float Room = 80.0f;
  const int32_t last = ObjPiPMax(obj);
  const bool picture = obj.Attr == paImgS || obj.Attr == paImgC || obj.Attr == paImgB || obj.Attr == paImgM;
  // Set when something may be drawn well outside the object, which then gets the wide margin
  // instead of the narrow one.
  bool far = obj.Attr == paText || obj.Attr == paIDPhoto || (Settings.XferState && Settings.XferState->Active);
  // A window without a picture gets a numbered badge, and a badge can be larger than a small
  // window.
  if (obj.Attr == paImgM) {
    for (int32_t k = 1; k <= last; ++k) far = far || !PiPBmp(obj.PiPs[k]);
  } else if (!picture) {
    // The same goes for an empty shape, and its outline can stick out at the corners.
    far = far || !PiPBmp(obj.PiPs[0]) || (obj.Line.Show && obj.Line.Width > 0);
  }
  TFRect b = GetObjBounds(obj);
  for (int32_t k = 0; k <= last && !far; ++k) {
    const TPxPiPRec& pip = obj.PiPs[k];
    if (pip.ImgID == -1) continue;
    const float dpi = CalcPlacedPictureDpi(pip.ImgQuad, pip.PtUnit, pip.DimWH);
    // Bounds in different units cannot be joined, so a slot with its own unit falls back to the
    // wide margin. The comparison is negated so that a dpi that is not a number counts as low too.
    far = pip.PtUnit != obj.PtUnit || !(float(Settings.DPIWarning) < dpi);
    TFQuad placed = pip.ImgQuad;
    RepairedPlacementQuad(pip, placed);
    // Only a frame's windows draw their window quad; in every other slot it
    // is whatever the file held (older writers left it unset).
    const bool window = obj.Attr == paImgM && k > 0;
    // Joins the quad as stored, the repaired one and, for a window, the window quad. For the other
    // slots ImgQuad simply stands in a second time and changes nothing.
    for (const TFQuad& q : {pip.ImgQuad, placed, window ? pip.WinQuad : pip.ImgQuad}) {
      const TFRect r = FQuadBounds(q, 0);
      b = {std::min(b.Left, r.Left), std::min(b.Top, r.Top), std::max(b.Right, r.Right), std::max(b.Bottom, r.Bottom)};
    }
  }
  // Drops whatever the loop had joined before it met the reason for the wide margin.
  if (far) b = GetObjBounds(obj);
  if (!std::isfinite(b.Left) || !std::isfinite(b.Top) || !std::isfinite(b.Right) || !std::isfinite(b.Bottom))
    return false;
  const float room = far ? Room : 4.0f;
  TFQuad q{};
  DocToViewQuad(view, obj.PtUnit, FRectToFQuad(b), q, 75.0f, false);
  const TFRect r = FQuadBounds(q, 0);
  // Five per cent of the size plus the fixed room on each side: 400 x 200 pixels grow by 100 and
  // 90 with the wide margin, by 24 and 14 with the narrow one.
  const float dx = (r.Right - r.Left) * 0.05f + room, dy = (r.Bottom - r.Top) * 0.05f + room;
  bounds = {r.Left - dx, r.Top - dy, r.Right + dx, r.Bottom + dy};
  return std::isfinite(bounds.Left) && std::isfinite(bounds.Top) && std::isfinite(bounds.Right) &&
         std::isfinite(bounds.Bottom);
}

// Merely touching an edge does not count as reaching. An object without finite bounds is reported
// as not reaching.
bool TPageRenderer::ReachesBitmap(const TBitmap32& bmp, const TPxObjRec& obj, const TPxView& view) const {
  TFRect r{};
  return DrawnBounds(obj, view, r) && r.Left < float(bmp.Width()) && r.Right > 0 && r.Top < float(bmp.Height()) &&
         r.Bottom > 0;
}

// How many frame numbers drawing the object takes, as RenderShapeObj and
// RenderFrameObj count them (slots decoded).
int32_t TPageRenderer::FrameNumbersOf(int32_t iObj, const TPxObjRec& obj, const TRenderMode& mode) const {
  if (mode.DpiMapped || mode.Final) return 0;
  switch (obj.Attr) {
    case paImgS:
    case paImgC:
    case paImgB:
    case paText:
      return 0;
    case paImgM: {
      // Matches the early return in RenderFrameObj, which draws no badges below 75 dpi.
      if (mode.Dpi < 75) return 0;
      const TPxXferState* xfer = Settings.XferState;
      int32_t n = 0;
      for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) {
        // A window whose picture is being dragged shows the dragged copy and needs no badge. A
        // frame with five windows, three of them filled and one empty one showing a dragged copy,
        // takes one number.
        const bool dragged = xfer && xfer->Active && xfer->SrcObj == iObj && xfer->SrcPiP == k && PiPBmp(xfer->Copy);
        if (!PiPBmp(obj.PiPs[k]) && !dragged) ++n;
      }
      return n;
    }
    default:
      // This has to stay the same test as the one before DrawFrameNumber in RenderShapeObj. If
      // they differ, a tile that skips the shape numbers its later badges differently from the
      // tile beside it.
      return mode.Dpi != 300.0f && !Settings.ShowPreviewMode && obj.Include_Imgs && ObjPtsCount(obj) > 0 &&
                     !PiPBmp(obj.PiPs[0])
                 ? 1
                 : 0;
  }
}

// Needs the picture to be in the store still. The dpi follows from the size the picture is placed
// at, so enlarging a picture on the page lowers it.
void TPageRenderer::DrawLowRes(TBitmap32& bmp, const TPxObjRec& obj, const TPxPiPRec& pip, TPoint centre) const {
  if (HasBackgroundTag(obj) || !Settings.FileDB || !Settings.FileDB->Exists(pip.ImgID)) return;
  const float dpi = CalcPlacedPictureDpi(pip.ImgQuad, pip.PtUnit, pip.DimWH);
  DrawLowResMark(bmp, centre, Settings.DPIWarning, LangText(254), dpi);
}

// A dpi-mapped render only asks for finite bounds and does not test against the view; the painters
// clip pictures to the bitmap themselves.
bool TPageRenderer::ObjVisibleIn(const TPxView& view, const TPxObjRec& obj, bool dpiMapped) {
  if (dpiMapped) {
    const TFRect b = GetObjBounds(obj);
    return std::isfinite(b.Left) && std::isfinite(b.Top) && std::isfinite(b.Right) && std::isfinite(b.Bottom);
  }
  return !IsObjOutsideView(view, obj);
}

// Tells whether a text is still the placeholder, which RenderShapeObj leaves out of final and 300
// dpi output. A blank text counts as one.
bool TPageRenderer::IsPromptText(const TPxObjRec& obj) {
  const std::u16string text = TrimUpper(PxWStrToU16(obj.TextInfo.Text));
  if (text.empty() || text == u"TEXT HERE") return true;
  // These language texts must match as a whole, apart from outer blanks and ASCII case.
  for (int n : {681, 682, 683}) {
    const std::u16string p = TrimUpper(LangText(n));
    if (!p.empty() && text == p) return true;
  }
  // These two need only occur somewhere in the text.
  for (int n : {685, 686}) {
    // An empty language text must be skipped here: searching for an empty string succeeds at
    // position 0 and would make any text a placeholder.
    const std::u16string p = TrimUpper(LangText(n));
    if (!p.empty() && text.find(p) != std::u16string::npos) return true;
  }
  return false;
}

// ---- whole page --------------------------------------------------------------------

void TPageRenderer::RenderPageAtDpi(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                                    float dpi, TPxPageRec& page, const TPxView& view) {
  // Final and dpi-mapped at once: objects are drawn at the output resolution, and their bitmaps
  // are released as soon as they have been used.
  RenderPageInMode(bmp, progress, dumpPrefix, {true, true, dpi}, page, view);
}

// Draws the whole page at mode.Dpi, whatever zoom or scroll position the given view has; from it
// come the page size and the fields not replaced below.
void TPageRenderer::RenderPageInMode(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                                     const TRenderMode& mode, TPxPageRec& page, const TPxView& view) {
  const float dpi = mode.Dpi;
  const TFPoint size = PageDimSize(view.PageDim);
  TFPoint px{};
  // A page 8 inches wide at 300 dpi becomes 2400 pixels.
  ConvertPointUnit(view.PageDim.Unit, unPix, size, px, dpi);
  int32_t w = FastRound(px.X), h = FastRound(px.Y);
  // A size that cannot be used still yields a valid bitmap of one pixel, so the steps below need
  // no special case.
  if (w <= 0 || h <= 0 || w == INT32_MIN || h == INT32_MIN) w = h = 1;
  // The colour record keeps red in the low byte and the bitmap keeps blue there, hence the swap.
  // This fill is also what remains visible when the background style or page kind paints no bands.
  ResetBitmap32(&bmp, w, h, SwapColorRB(page.Background.Color1 & 0xFFFFFF) | 0xFF000000u);

  // The caller's view is left alone. In the copy the page fills the bitmap exactly: PageRect in
  // pixels, VisRect in page units.
  TPxView v = view;
  v.ViewWidth = float(w);
  v.ViewHeight = float(h);
  v.Zoom = 100.0f;
  v.PageRect = {0, 0, float(w), float(h)};
  v.VisRect = {0, 0, size.X, size.Y};
  v.PageAttr = page.Attr;
  // Must follow the two rectangles above, since the guides are worked out from them; the
  // background bands below are split at these guides.
  CalcPageGuides(v.PageDim, v.PageRect, v.VisRect, v.Guides, page.Margins);
  // The bitmap version writes pixels directly and accepts 32 bits only, so other formats go
  // through a canvas.
  if (bmp.PixelFormat() == pf32bit) {
    PaintPageBackground(bmp, {0, 0, w, h}, v.Guides, page.Background, page.Attr);
  } else {
    TCanvas canvas(bmp.View());
    PaintPageBackground(canvas, {0, 0, w, h}, v.Guides, page.Background, page.Attr);
  }
  // The total is announced before any object is drawn; the painters then step once for each
  // picture they handle.
  if (progress) progress->BeginProgress(CountPagePictures(page));
  RenderObjects(bmp, progress, dumpPrefix, mode, page, v);
}

namespace {
// Appends the raw bytes of the value, so T must be plain data. Padding goes in as well; a stray
// difference there only costs a full redraw. A pointer adds its address, not what it points to.
template <class T>
void AddBytes(std::vector<uint8_t>& key, const T& value) {
  const auto* p = reinterpret_cast<const uint8_t*>(&value);
  key.insert(key.end(), p, p + sizeof(T));
}

// dst := src for bitmaps of one size and format, in bands on kept threads.
void CopyBits(TBitmap32& dst, const TBitmap32& src) {
  // Bitmaps of different shape, or an empty target as on the first frame, are assigned as a whole,
  // which also sets the size and format for later copies.
  if (dst.Width() != src.Width() || dst.Height() != src.Height() || dst.PixelFormat() != src.PixelFormat() ||
      dst.Empty()) {
    dst = src;
    return;
  }
  ForByteBands(size_t(src.Stride()) * size_t(src.Height()),
               [&](size_t at, size_t end) { std::memcpy(dst.Bits() + at, src.Bits() + at, end - at); });
}

// A cleared 32-bit bitmap of w x h over storage that stays for the next
// frame (the editing view draws its frames anew at every zoom step, and
// fresh memory costs a page fault every 4 KB). One store per use; the
// bitmap must be gone before the store is used again.
class TScratchStore {
public:
  TBitmap32 Cleared(int32_t w, int32_t h) {
    const size_t bytes = TBitmap32::BytesFor(w, h, pf32bit);
    // Sizes of zero or above the limit get an ordinary bitmap with memory of its own.
    if (bytes == 0 || bytes > MaxBytes) return TBitmap32(w, h, pf32bit);
    if (bytes > FSize) {
      // The store grows but never shrinks. The old contents need not be carried over, as the block
      // is cleared right after.
      FBits.reset(new uint8_t[bytes]);
      FSize = bytes;
    }
    uint8_t* bits = FBits.get();
    ForByteBands(bytes, [&](size_t at, size_t end) { std::memset(bits + at, 0, end - at); });
    // The deleter does nothing because FBits owns the memory. The bitmap therefore must not
    // outlive this store or its next call to Cleared, which may free or wipe the block.
    return TBitmap32::InKeptMemory(w, h, pf32bit, bits, std::shared_ptr<void>(bits, [](void*) {}));
  }

private:
  // 64 MB, which at four bytes a pixel is 4096 x 4096.
  static constexpr size_t MaxBytes = size_t(64) << 20;
  std::unique_ptr<uint8_t[]> FBits;
  size_t FSize = 0;
};

// A 16 x 16 grid of a picture's pixels with its size (0: none).
uint64_t PicturePrint(const TBitmap32* b) {
  if (!b || b->Empty()) return 0;
  // The size goes in first, so pictures of different size start from different values even if the
  // sampled pixels agree.
  uint64_t h = 1469598103934665603ull ^ (uint64_t(uint32_t(b->Width())) << 32 | uint32_t(b->Height()));
  const int32_t bpp = b->BytesPerPixel();
  for (int32_t j = 0; j < 16; ++j) {
    // Spreads 16 rows from the first to the last: with a height of 301 these are rows 0, 20, 40
    // and so on to 300. The 64-bit product cannot overflow. Reading 256 pixels costs the same for
    // a picture of any size.
    const uint8_t* row = b->ScanLine(int32_t(int64_t(b->Height() - 1) * j / 15));
    for (int32_t i = 0; i < 16; ++i) {
      // Starts at zero so that the bytes a format with fewer than four bytes a pixel leaves
      // untouched are the same each time.
      uint32_t px = 0;
      std::memcpy(&px, row + int64_t(b->Width() - 1) * i / 15 * bpp, size_t(bpp));
      h = (h ^ px) * 1099511628211ull;
    }
  }
  return h;
}
}  // namespace

// Collects what shapes a frame apart from the object records and the starting bitmap, as bytes
// that can be compared at once. A new setting that changes how objects are drawn must be added
// here, or RenderObjects would go on showing a snapshot made under the old value.
std::vector<uint8_t> TPageRenderer::ReuseKey(const TBitmap32& bmp, const TRenderMode& mode,
                                             const TPxView& view) const {
  std::vector<uint8_t> key;
  const TPageRenderSettings& s = Settings;
  for (const auto v : {bmp.Width(), bmp.Height(), int32_t(bmp.PixelFormat())}) AddBytes(key, v);
  for (const bool b : {mode.Final, mode.DpiMapped, s.ShowPreviewMode, s.ShowImgMPiP, s.ShowImgMCover})
    key.push_back(b);
  AddBytes(key, mode.Dpi);
  AddBytes(key, s.ShowHintSize);
  AddBytes(key, s.DPIWarning);
  for (const void* p : {static_cast<const void*>(s.FileDB), static_cast<const void*>(s.XferPage),
                        static_cast<const void*>(s.DropIcon)})
    AddBytes(key, p);
  // The address alone would miss an icon whose pixels were replaced in place.
  AddBytes(key, PicturePrint(s.DropIcon));
  // RenderShapeObj draws a selected picture differently while the mouse button is down.
  key.push_back(s.MouseState && s.MouseState->Pressed);
  // The transfer's fields count only while it is active, so leftovers of a finished drag do not
  // spoil reuse.
  if (const TPxXferState* x = s.XferState; x && x->Active) {
    for (const auto v : {x->SrcObj, x->SrcPiP, x->DstObj, x->DstPiP, x->Value1, x->Value2}) AddBytes(key, v);
    AddBytes(key, x->Copy);
    AddBytes(key, PicturePrint(PiPBmp(x->Copy)));
  }
  // The text drawn with the low-resolution mark; switching the language must lead to a new frame.
  const std::u16string lowRes = LangText(254);
  key.insert(key.end(), reinterpret_cast<const uint8_t*>(lowRes.data()),
             reinterpret_cast<const uint8_t*>(lowRes.data() + lowRes.size()));
  AddBytes(key, view.PageAttr);
  for (const float f : {view.ViewWidth, view.ViewHeight, view.PxPerInch, view.Zoom}) AddBytes(key, f);
  AddBytes(key, view.PageDim);
  AddBytes(key, view.Guides);
  AddBytes(key, view.PageRect);
  AddBytes(key, view.VisRect);
  return key;
}

// The object's pictures and masks as they are now, and which of its
// pictures the store holds (the low-resolution mark asks).
uint64_t TPageRenderer::ObjPrint(const TPxObjRec& obj) const {
  uint64_t h = 0;
  for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
    const TPxPiPRec& pip = obj.PiPs[k];
    // Multiplying after each step makes the order matter, so two slots that swap their pictures
    // change the result.
    h = (h ^ PicturePrint(PiPBmp(pip))) * 1099511628211ull;
    h = (h ^ PicturePrint(PiPMsk(pip))) * 1099511628211ull;
    h = (h ^ uint64_t(Settings.FileDB && Settings.FileDB->Exists(pip.ImgID))) * 1099511628211ull;
  }
  return h;
}

// Objects are drawn into bmp over whatever it already holds, normally the page background.
void TPageRenderer::RenderObjects(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                                  const TRenderMode& mode, TPxPageRec& page, const TPxView& view) {
  const int32_t count = PageObjCount(page);
  // Backgrounds first, then the frame-number counter reset and the others.
  std::vector<int32_t> order;
  // The first pass takes the visible paImgB objects and the second the other visible ones, each in
  // page order. With a text at 0, a background at 1, a hidden object at 2 and a frame at 3, the
  // order is 1, 0, 3.
  for (int pass = 0; pass < 2; ++pass)
    for (int32_t i = 0; i < count; ++i)
      if (page.Objs[i].Visible && (page.Objs[i].Attr == paImgB) == (pass == 0)) order.push_back(i);
  // Ends as the number of backgrounds, which is the place in the order where frame numbers start
  // afresh; 1 in the example above.
  int32_t firstOther = 0;
  while (firstOther < int32_t(order.size()) && page.Objs[order[size_t(firstOther)]].Attr == paImgB) ++firstOther;
  const int32_t n = int32_t(order.size());

  TRenderReuse* r = Settings.Reuse;
  // A tile holds part of the page, yet its badges must carry the numbers they have on the whole
  // page.
  if (Settings.Tile && !mode.DpiMapped) {
    for (int32_t pos = 0; pos < n; ++pos) {
      if (pos == firstOther) FrameNumberCounter(0);
      const int32_t i = order[size_t(pos)];
      TPxObjRec& obj = page.Objs[i];
      // No numbers are due for these, because the painters make the same test and return before
      // they count.
      if (!ObjVisibleIn(view, obj, false)) continue;
      if (ReachesBitmap(bmp, obj, view)) {
        RenderObj(bmp, progress, dumpPrefix, mode, i, obj, view);
      } else {
        // The object lies outside this tile but has numbers on the page, so the counter moves on
        // as if it had been drawn.
        for (int32_t k = FrameNumbersOf(i, obj, mode); k > 0; --k) FrameNumberCounter(1);
      }
    }
    // A page without other objects never meets the reset inside the loop, so it is done here.
    if (firstOther == n) FrameNumberCounter(0);
    return;
  }
  // Progress steps, dumped files and the release of bitmaps in a final render all depend on each
  // object really being drawn, which rules out a snapshot. The byte count used for comparing below
  // also assumes four bytes a pixel.
  if (!r || progress || !dumpPrefix.empty() || mode.Final || bmp.PixelFormat() != pf32bit) {
    for (int32_t pos = 0; pos < n; ++pos) {
      if (pos == firstOther) FrameNumberCounter(0);
      RenderObj(bmp, progress, dumpPrefix, mode, order[size_t(pos)], page.Objs[order[size_t(pos)]], view);
    }
    if (firstOther == n) FrameNumberCounter(0);
    return;
  }

  std::vector<uint8_t> key = ReuseKey(bmp, mode, view);
  const size_t bytes = size_t(bmp.Width()) * size_t(bmp.Height()) * 4;
  // The sizes are checked before memcmp so that it never reads past the kept bitmap. Base is the
  // bitmap as it came in, so a new background colour shows up here.
  const bool same = key == r->Key && order == r->Order && r->Base.Width() == bmp.Width() &&
                    r->Base.Height() == bmp.Height() && std::memcmp(r->Base.Bits(), bmp.Bits(), bytes) == 0;
  // The first object that is not as the last frame drew it.
  int32_t changed = 0;
  // Drawn and Prints hold n entries here because the order equals that of the last frame. The
  // record is compared byte for byte; the print also catches a bitmap whose pixels changed while
  // the record did not.
  if (same)
    while (changed < n && std::memcmp(&page.Objs[order[size_t(changed)]], &r->Drawn[size_t(changed)],
                                      sizeof(TPxObjRec)) == 0 &&
           ObjPrint(page.Objs[order[size_t(changed)]]) == r->Prints[size_t(changed)])
      ++changed;
  // Nothing of the last frame can be used: a new base is kept, the snapshot is declared void, and
  // changed stays 0.
  if (!same) {
    r->Key = std::move(key);
    r->Order = order;
    CopyBits(r->Base, bmp);
    r->At = -1;
  }
  std::vector<std::string> traces;
  const auto trace = Settings.Trace;
  // Trace lines are recorded while drawing, so that they can be repeated for objects a later frame
  // skips. The lambda refers to locals of this call, which is why the old handler must be put back
  // before returning.
  Settings.Trace = [&](const std::string& line) {
    traces.push_back(line);
    if (trace) trace(line);
  };
  int32_t start = 0;
  // The snapshot holds the first At objects and is good only if none of them changed. With six
  // objects, At 3 and changed 4, drawing resumes at object 3 and a newer snapshot is taken before
  // object 4.
  if (r->At >= 0 && r->At <= changed) {
    CopyBits(bmp, r->Snapshot);
    // Past firstOther the loop no longer meets its own reset, so the counter is brought back to
    // the value noted with the snapshot. At firstOther itself the loop does the reset.
    if (r->At > firstOther) {
      FrameNumberCounter(0);
      for (int32_t i = 0; i < r->Counter; ++i) FrameNumberCounter(1);
    }
    // Sent through the recording handler, so the repeated lines are also part of the next
    // snapshot's traces.
    for (const std::string& line : r->Traces) Settings.Trace(line);
    start = r->At;
    ++r->Reused;
  } else {
    r->At = -1;
  }
  // Runs one step past the last object, so that a frame in which nothing changed can still be kept
  // whole.
  for (int32_t pos = start; pos <= n; ++pos) {
    // The snapshot is taken just before the first changed object, on the expectation that the same
    // object changes again, as during a drag. Position 0 needs none, being only the base, and a
    // snapshot already at this place is kept.
    if (pos == changed && pos > 0 && pos != r->At) {
      CopyBits(r->Snapshot, bmp);
      r->At = pos;
      // Called with 2 the counter gives its value, with 1 it moves on and with 0 it starts again.
      r->Counter = FrameNumberCounter(2);
      r->Traces = traces;
    }
    if (pos == n) break;
    if (pos == firstOther) FrameNumberCounter(0);
    RenderObj(bmp, progress, dumpPrefix, mode, order[size_t(pos)], page.Objs[order[size_t(pos)]], view);
  }
  if (firstOther == n) FrameNumberCounter(0);
  Settings.Trace = trace;
  // Copied after drawing, not before: painting puts decoded bitmaps into the slots, and a record
  // from before that would look changed in the next frame.
  r->Drawn.resize(size_t(n));
  r->Prints.resize(size_t(n));
  for (int32_t pos = 0; pos < n; ++pos) {
    std::memcpy(&r->Drawn[size_t(pos)], &page.Objs[order[size_t(pos)]], sizeof(TPxObjRec));
    r->Prints[size_t(pos)] = ObjPrint(page.Objs[order[size_t(pos)]]);
  }
}

void TPageRenderer::RenderObj(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                              const TRenderMode& mode, int32_t iObj, TPxObjRec& obj, const TPxView& view) {
  switch (obj.Attr) {
    case paImgS:
    case paImgC:
    case paImgB:
      RenderImageObj(bmp, progress, mode, iObj, obj, view);
      break;
    case paImgM:
      // Frames alone receive dumpPrefix, since they are what writes the dump files.
      RenderFrameObj(bmp, progress, dumpPrefix, mode, iObj, obj, view);
      break;
    default:
      RenderShapeObj(bmp, progress, mode, iObj, obj, view);
      break;
  }
}

namespace {
// The page kind's colour bands split at the guides: fill(left, right, colour).
template <class TFill>
void PageBackgroundBands(const TRect& rect, const int32_t guides[13], const TPxBackground& background,
                         TPxPageAttr pageKind, TFill&& fill) {
  // Style 1 paints one colour across whatever the page kind; styles other than 0 and 1 paint
  // nothing.
  if (background.Style == 1) {
    fill(rect.Left, rect.Right, background.Color1);
    return;
  }
  if (background.Style != 0) return;
  switch (pageKind) {
    case ppaPageSingle:
    case ppaCoverSingle:
    case ppaEndPageSingle:
      fill(rect.Left, rect.Right, background.Color1);
      break;
    case ppaPageDouble:
    case ppaEndPageDouble:
      fill(rect.Left, guides[4], background.Color1);
      fill(guides[4], rect.Right, background.Color3);
      break;
    case ppaCoverDouble:
      // Three bands: for a width of 1000 with guides[3] at 480 and guides[5] at 520, Color1 covers
      // 0 to 480, Color2 480 to 520 and Color3 the rest.
      fill(rect.Left, guides[3], background.Color1);
      fill(guides[3], guides[5], background.Color2);
      fill(guides[5], rect.Right, background.Color3);
      break;
    default:
      break;
  }
}
}  // namespace

void TPageRenderer::PaintPageBackground(TCanvas& canvas, const TRect& rect, const int32_t guides[13],
                                        const TPxBackground& background, TPxPageAttr pageKind) {
  PageBackgroundBands(rect, guides, background, pageKind, [&](int32_t l, int32_t r, TColor c) {
    // A guide may lie outside the rectangle; the band is cut to it, and one with no width left is
    // dropped.
    l = std::max(l, rect.Left);
    r = std::min(r, rect.Right);
    if (r <= l) return;
    canvas.Brush.Style = bsSolid;
    canvas.Brush.Color = c & 0xFFFFFF;
    canvas.FillRect({l, rect.Top, r, rect.Bottom});
  });
}

void TPageRenderer::PaintPageBackground(TBitmap32& bmp, const TRect& rect, const int32_t guides[13],
                                        const TPxBackground& background, TPxPageAttr pageKind) {
  // The pixels are written as 32-bit values, so other formats are left untouched.
  if (bmp.PixelFormat() != pf32bit) return;
  const int32_t top = std::max(rect.Top, 0), bottom = std::min(rect.Bottom, bmp.Height());
  PageBackgroundBands(rect, guides, background, pageKind, [&](int32_t l, int32_t r, TColor c) {
    // Cut to the bitmap as well as to the rectangle, because the rows are filled directly through
    // Pixel with no canvas to clip them.
    l = std::max({l, rect.Left, 0});
    r = std::min({r, rect.Right, bmp.Width()});
    if (r <= l) return;
    const uint32_t px = SwapColorRB(c & 0xFFFFFF) | 0xFF000000u;
    if (bottom <= top) return;
    // Each band writes its own rows only, so the bands can run side by side.
    ForRowBands(bottom - top, int64_t(r - l) * (bottom - top), [&](int32_t from, int32_t to) {
      for (int32_t y = top + from; y < top + to; ++y) std::fill_n(&bmp.Pixel(l, y), r - l, px);
    });
  });
}

// ---- shapes, texts, ID photos ------------------------------------------------------

void TPageRenderer::RenderShapeObj(TBitmap32& bmp, IQfdProgress* progress, const TRenderMode& mode,
                                   int32_t iObj, TPxObjRec& obj, const TPxView& view) {
  if (!ObjVisibleIn(view, obj, mode.DpiMapped)) return;
  // In a dpi-mapped render the resolution does all the scaling, so the view's zoom must not be
  // applied again.
  const float zoom = mode.DpiMapped ? 1.0f : view.Zoom / 100.0f;
  // A line of width 2 becomes 8 pixels at 300 dpi, or 1 pixel in a view at 50 per cent.
  float lineWidth = mode.DpiMapped ? obj.Line.Width * mode.Dpi / 75.0f : obj.Line.Width * zoom;
  if (!mode.DpiMapped && mode.Dpi < 75) lineWidth *= 4;
  const int polyMode = mode.DpiMapped ? 1 : 0;

  if (obj.Attr == paText) {
    if (mode.DpiMapped && (mode.Final || mode.Dpi == 300.0f) && IsPromptText(obj)) return;
    // The box is laid out on a copy: painting leaves the record as it is.
    TPxObjRec text = obj;
    FitTextObjBox(view, text);
    TFPoly poly{};
    DocToViewPoly(view, text.PtUnit, text.Poly, poly, mode.Dpi, polyMode);
    if (poly.Count < 1) return;
    const float height = ConvertUnit(text.PtUnit, unPix, text.TextInfo.FontHeight, mode.Dpi) * zoom;
    TPxWStr shown = text.TextInfo.Text;
    // An empty text shows the object's hint, or "Text here" when there is none. Output that omits
    // placeholders has already returned above.
    if (PxWStrLength(shown) == 0) {
      const std::string hint = ShortStrText(text.Hint);
      shown = StrToPxWStr(hint.empty() ? std::string("Text here") : hint);
    }
    DrawTextObj(bmp, poly.Points[0], text.Color & 0xFFFFFF, text.Angle, height,
                ShortStrText(text.TextInfo.FontName), text.TextInfo.FontStyles, text.TextInfo.LineSpacing,
                text.TextInfo.CharScale, text.TextInfo.TextAlign, shown);
    return;
  }

  TFPoly poly{};
  const bool hasPoly = ObjPtsCount(obj) > 0;
  if (hasPoly) {
    DocToViewPoly(view, obj.PtUnit, obj.Poly, poly, mode.Dpi, polyMode);
    // Repeats the first point to close the outline, provided the fixed array has room for it.
    if (poly.Count < MaxFPolyPoints) poly.Points[poly.Count++] = poly.Points[0];
    // A transparent shape shows a pattern in the editing view. When dpi-mapped, only ID photos and
    // renders below 75 dpi get one; otherwise what lies beneath stays visible.
    if (!IsTransparentColor(obj.Color)) {
      FillPolygonAA(bmp, poly, SwapColorRB(obj.Color) & 0xFFFFFF);
    } else if (!mode.DpiMapped) {
      FillPolygonWithBitmap(bmp, EmptyPattern(mode, Settings.ShowPreviewMode), poly);
    } else if (obj.Attr == paIDPhoto || mode.Dpi < 75) {
      FillPolygonWithBitmap(bmp, PxFineCheckerPattern(), poly);
    }
  }

  for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
    TPxPiPRec& pip = obj.PiPs[k];
    if (pip.ImgID == -1) continue;
    DecodeSlot(pip, false, false);
    // Counts a picture even when its decode failed, so progress still moves on for it.
    Step(progress);
  }
  const TPxPiPRec& slot0 = obj.PiPs[0];
  const bool pressed = Settings.MouseState && Settings.MouseState->Pressed;
  TFPoint centre{};
  float placedDpi = -1;
  DrawPiPImageEdit(bmp, view, 0, obj, centre, placedDpi, (slot0.Selected && pressed) ? 1 : 0, polyMode, mode.Dpi);
  if (Settings.Trace) {
    char line[48];
    std::snprintf(line, sizeof line, "#01 %g", double(placedDpi));
    Settings.Trace(line);
  }
  const TFRect bounds = FPolyBounds(poly);
  const TPoint boxCentre{FastRound((bounds.Left + bounds.Right) / 2), FastRound((bounds.Top + bounds.Bottom) / 2)};
  if (!mode.DpiMapped && hasPoly) DrawLowRes(bmp, obj, slot0, boxCentre);
  if (!mode.DpiMapped && !mode.Final && mode.Dpi != 300.0f && !Settings.ShowPreviewMode && obj.Include_Imgs &&
      hasPoly && !PiPBmp(slot0))
    DrawFrameNumber(bmp, boxCentre, FrameNumberCounter(1));
  // Drawn after the shape's own picture, so the dragged copy lies on top of it.
  if (Settings.XferState && Settings.XferPage && Settings.XferState->Active && Settings.XferState->SrcObj == iObj)
    DrawXferPicture(bmp, view, *Settings.XferPage, *Settings.XferState, polyMode, mode.Dpi);
  if (obj.Attr == paIDPhoto && !mode.DpiMapped && hasPoly) {
    TCanvas canvas(bmp.View());
    DrawIDPhotoHint(canvas, poly, std::string(ShortStrBytes(obj.Hint)), clWhite, clBlack);
  }
  if (hasPoly && !IsTransparentColor(obj.Line.Color) && obj.Line.Show) {
    // Adjusts a copy, so the shared PxFillRec keeps its mode and alpha for other users.
    TPxFillRec fill = PxFillRec;
    fill.Mode = 0;
    fill.Alpha = 255;
    DrawPolygonAA(bmp, poly, obj.Line.Color & 0xFFFFFF, lineWidth, true, fill);
  }
  if (mode.Final) ReleaseObjBitmaps(obj, 0);
}

// ---- pictures, clip art, backgrounds --------------------------------------------------

void TPageRenderer::RenderImageObj(TBitmap32& bmp, IQfdProgress* progress, const TRenderMode& mode,
                                   int32_t /*iObj*/, TPxObjRec& obj, const TPxView& view) {
  if (!ObjVisibleIn(view, obj, mode.DpiMapped)) return;
  TPxPiPRec& pip = obj.PiPs[0];
  // The repair works on this copy, and the record keeps the quad it was given.
  TFQuad placed = pip.ImgQuad;
  RepairedPlacementQuad(pip, placed);
  const TFQuad q = MapQuad(view, pip.PtUnit, placed, mode);
  if (pip.ImgID != -1) {
    DecodeSlot(pip, obj.Attr == paImgC || obj.Attr == paImgB, false);
    Step(progress);
  }
  TBitmap32* pic = PiPBmp(pip);
  // Only the part inside the view is drawn, so a picture enlarged far beyond the view needs no
  // bitmap of its full size.
  const TRect r = ClipToView(FQuadBounds(q, 0), view);
  float angle = 0;
  TFPoint scale{};
  const bool tile = Settings.Tile && !mode.DpiMapped;
  if (pic && !EmptyRect(r) && PictureTransform(view, tile, pip.PtUnit, placed, q, mode.Dpi, *pic, angle, scale)) {
    // Must live until the blend below, since the returned reference may point to it.
    TBitmap32 scratch;
    const TBitmap32& drawn = DrawTransformedOnClear(scratch, {r.Right - r.Left, r.Bottom - r.Top}, pic,
                                                    CentreIn(q, r), angle, scale, 255, 4, 1);
    BlendBitmapAt(bmp, {r.Left, r.Top}, drawn, 0, 0);
    // A tile marks the middle of the whole picture, not of the part it holds.
    if (!mode.DpiMapped && obj.Attr != paImgC && view.PageAttr != ppaCoverProduct)
      DrawLowRes(bmp, obj, pip,
                 tile ? RectCentre(FQuadBounds(q, 0)) : TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
  }
  // Done even if nothing was drawn, as the picture has been decoded either way.
  if (mode.Final) ReleasePiPBitmaps(obj, 0, 0);
}

// ---- frames with photo windows -------------------------------------------------------

void TPageRenderer::RenderFrameObj(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                                   const TRenderMode& mode, int32_t iObj, TPxObjRec& obj, const TPxView& view) {
  if (!ObjVisibleIn(view, obj, mode.DpiMapped)) return;
  TPxPiPRec& frame = obj.PiPs[0];
  const TFQuad fq = MapQuad(view, frame.PtUnit, frame.ImgQuad, mode);
  const TRect r = ClipToView(InflateFRect(FQuadBounds(fq, 0), -2), view);
  // A frame wholly outside a tile still uses up the numbers of its empty windows.
  if (EmptyRect(r)) {
    if (Settings.Tile)
      for (int32_t k = FrameNumbersOf(iObj, obj, mode); k > 0; --k) FrameNumberCounter(1);
    return;
  }
  // The editing view (the one with a last frame) keeps its frame bitmaps' storage.
  thread_local TScratchStore frameStore, windowStore;
  // Storage is kept per thread, with one store for the frame and one for its windows, because both
  // bitmaps are in use at the same time.
  const bool keep = Settings.Reuse != nullptr && !mode.Final;
  // Windows and cover are put together in this transparent bitmap and blended into the page in one
  // go at the end.
  TBitmap32 s = keep ? frameStore.Cleared(r.Right - r.Left, r.Bottom - r.Top)
                     : TBitmap32(r.Right - r.Left, r.Bottom - r.Top, pf32bit);
  const TRect sClip{0, 0, s.Width(), s.Height()};
  const TPxXferState* xfer = Settings.XferState;
  auto dragSource = [&](int32_t k) {
    return xfer && xfer->Active && xfer->SrcObj == iObj && xfer->SrcPiP == k && PiPBmp(xfer->Copy);
  };

  const bool tile = Settings.Tile && !mode.DpiMapped;
  const int32_t last = ObjPiPMax(obj);
  for (int32_t k = 1; k <= last; ++k) {
    TPxPiPRec& pip = obj.PiPs[k];
    const TFQuad wq = MapQuad(view, pip.PtUnit, pip.WinQuad, mode);
    const TFRect wb = InflateFRect(FQuadBounds(wq, 0), 1);
    TRect wr = ClipToView(wb, view);
    if (EmptyRect(wr)) continue;
    if (tile) {
      // Where a tile cuts the window, its bitmap still starts a whole number
      // of pattern cells from the window's corner: the checkerboard lies on
      // the page as in the tiles beside.
      const TBitmap32& pattern = EmptyPattern(mode, Settings.ShowPreviewMode);
      const int32_t pw = std::max(1, pattern.Width()), ph = std::max(1, pattern.Height());
      // Adding pw before the second remainder keeps it from going negative. With the window's
      // corner at -37, a cell width of 16 and the tile starting at 0, the remainder is 5, so the
      // bitmap starts at -5, exactly two cells from the corner.
      wr.Left -= ((wr.Left - FastRound(wb.Left)) % pw + pw) % pw;
      wr.Top -= ((wr.Top - FastRound(wb.Top)) % ph + ph) % ph;
    }
    // The window bitmap of the previous round is gone by now, as the store demands.
    TBitmap32 w = keep ? windowStore.Cleared(wr.Right - wr.Left, wr.Bottom - wr.Top)
                       : TBitmap32(wr.Right - wr.Left, wr.Bottom - wr.Top, pf32bit);
    const TRect wClip{0, 0, w.Width(), w.Height()};
    TFQuad local = wq;
    OffsetFQuad(local, {float(wr.Left), float(wr.Top)}, true);
    // The pattern goes in first and stays visible wherever the picture does not cover the window.
    FillQuadWithBitmap(w, EmptyPattern(mode, Settings.ShowPreviewMode), local);
    if (pip.ImgID != -1) {
      DecodeSlot(pip, false, true);
      Step(progress);
    }
    if (TBitmap32* pic = PiPBmp(pip)) {
      const TFQuad iq = MapQuad(view, pip.PtUnit, pip.ImgQuad, mode);
      float angle = 0;
      TFPoint scale{};
      if (PictureTransform(view, tile, pip.PtUnit, pip.ImgQuad, iq, mode.Dpi, *pic, angle, scale))
        DrawTransformedMasked(&w, wClip, pic, CentreIn(iq, wr), angle, scale, 255, 4, 1);
      // The pixels are already in w. From here on pic must not be used in a final render.
      if (mode.Final) ReleasePiPBitmaps(obj, k, 0);
      if (!dumpPrefix.empty())
        SaveBitmapAs(&w, fmtJpg, dumpPrefix + "I" + std::to_string(iObj) + "_S" + std::to_string(k) + ".jpg", 0,
                     100);
      if (!mode.DpiMapped) {
        const TPoint c = RectCentre(wb);
        // The mark belongs to the middle of the whole window; a tile that holds only part of it
        // works out where that middle falls in its own bitmap.
        DrawLowRes(w, obj, pip, tile ? TPoint{c.X - wr.Left, c.Y - wr.Top} : TPoint{w.Width() / 2, w.Height() / 2});
      }
    }
    if (dragSource(k)) {
      const TFQuad iq = MapQuad(view, xfer->Copy.PtUnit, xfer->Copy.ImgQuad, mode);
      TBitmap32* pic = PiPBmp(xfer->Copy);
      float angle = 0;
      TFPoint scale{};
      if (PictureTransform(view, tile, xfer->Copy.PtUnit, xfer->Copy.ImgQuad, iq, mode.Dpi, *pic, angle, scale))
        DrawTransformedMasked(&w, wClip, pic, CentreIn(iq, wr), angle, scale, 255, 4, 1);
    }
    // With windows switched off they are still decoded and counted for progress, but do not reach
    // the frame.
    if (Settings.ShowImgMPiP) BlendBitmapAt(s, {wr.Left - r.Left, wr.Top - r.Top}, w, 0, 0);
  }

  // The cover comes after the windows and lies over them; its mask decides where they show
  // through.
  DecodeSlot(frame, false, true);
  if (TBitmap32* pic = PiPBmp(frame)) {
    Step(progress);
    float angle = 0;
    TFPoint scale{};
    if (Settings.ShowImgMCover && PictureTransform(view, tile, frame.PtUnit, frame.ImgQuad, fq, mode.Dpi, *pic, angle,
                                                   scale))
      DrawTransformedWithMask(&s, sClip, pic, CentreIn(fq, r), angle, scale, PiPMsk(frame));
    if (mode.Final) ReleasePiPBitmaps(obj, 0, 0);
  }
  BlendBitmapAt(bmp, {r.Left, r.Top}, s, 0, 0);

  // In a final render the windows' bitmaps have been released by now, so the loop below would take
  // filled windows for empty ones.
  if (mode.Final || mode.Dpi < 75) return;
  // Runs after the blend so that outlines and badges lie on top of the cover. Windows outside the
  // view are not skipped, which keeps the count equal to that of FrameNumbersOf.
  for (int32_t k = 1; k <= last; ++k) {
    const TPxPiPRec& pip = obj.PiPs[k];
    if (PiPBmp(pip) || dragSource(k)) continue;
    const TFQuad wq = MapQuad(view, pip.PtUnit, pip.WinQuad, mode);
    DrawQuadOutline(bmp, wq, PxWinOutlineColor, 2);
    const TFPoint c = FQuadCenter(wq);
    DrawFrameNumber(bmp, {FastRound(c.X), FastRound(c.Y)}, FrameNumberCounter(1));
  }
}

// ---- badges and overlays ----------------------------------------------------------------

void TPageRenderer::DrawFrameNumber(TBitmap32& bmp, TPoint centre, int32_t number) {
  if (Settings.DropIcon && !Settings.DropIcon->Empty() &&
      (Settings.ShowHintSize == hsLarge || Settings.ShowHintSize == hsSmall))
    BlendBitmapAt(bmp, {centre.X - Settings.DropIcon->Width() / 2, centre.Y - Settings.DropIcon->Height() / 2},
                  *Settings.DropIcon, 0, 0);
  TCanvas canvas(bmp.View());
  canvas.Font.Name = "Arial";
  // A negative height asks for the height of the characters themselves, without the leading.
  canvas.Font.Height = -13;
  canvas.Font.Style = fsBold;
  canvas.Font.Color = clWhite;
  // Leaves the icon or page visible around the digits instead of a filled box.
  canvas.Brush.Style = bsClear;
  const std::string text = std::to_string(number);
  const TSize ext = canvas.TextExtent(text);
  canvas.TextOut(centre.X - ext.cx / 2, centre.Y - ext.cy / 2, text);
}

// Draws a picture that belongs to no object on the page. The quad is in inches, the bitmap stays
// with the caller, and nothing is decoded or released.
void TPageRenderer::RenderPictureInQuad(TBitmap32& bmp, TBitmap32& picture, bool dpiMapped, float dpi,
                                        const TPxView& view, const TFQuad& quad) {
  TPxObjRec obj{};
  obj.Attr = paImgS;
  obj.PtUnit = unInch;
  obj.Visible = 1;
  obj.PtsCnt = 4;
  for (int i = 0; i < 4; ++i) obj.Pts[i] = quad.P[i];
  obj.PiPs[0].PtUnit = unInch;
  obj.PiPs[0].ImgQuad = quad;
  obj.PiPs[0].WinQuad = quad;
  if (!ObjVisibleIn(view, obj, dpiMapped)) return;
  const TRenderMode mode{false, dpiMapped, dpi};
  const TFQuad q = MapQuad(view, unInch, quad, mode);
  const TRect r = ClipToView(FQuadBounds(q, 0), view);
  float angle = 0;
  TFPoint scale{};
  if (EmptyRect(r) || !QuadTransform(q, picture, angle, scale)) return;
  TBitmap32 scratch;
  const TBitmap32& drawn = DrawTransformedOnClear(scratch, {r.Right - r.Left, r.Bottom - r.Top}, &picture,
                                                  CentreIn(q, r), angle, scale, 255, 4, 1);
  BlendBitmapAt(bmp, {r.Left, r.Top}, drawn, 0, 0);
}
