/*
 * Lays out, paints and edits a horizontal strip of page thumbnails held in one vector that has at
 * least one entry. Layout turns page sizes and the control's size into boxes in unscrolled strip
 * coordinates; painting, hit testing and scrolling into view read those boxes, so Layout has to
 * run first. Redraw marks the back buffer dirty, lays out and places the bar, and the buffer is
 * rendered when Paint next asks for it. Mouse presses, drags and keys change the entries or the
 * current page here, then tell the owner through callbacks.
 */
#include "editor/obj_previews.h"

#include "controls/drag_drop_img.h"
#include "document/doc_switches.h"
#include "document/obj_geometry.h"
#include "foundation/geometry.h"
#include "imaging/bitmap32_ops.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/drag.h"
#include "platform/keys.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>

using namespace VCL_ObjPreviews;

namespace {

// TColor keeps red in the low byte while the bitmaps keep blue there, so red and blue change
// places: 0x4A423E becomes 0xFF3E424A.
uint32_t Opaque(TColor c) { return 0xFF000000u | (c & 0xFF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

// A 32-bit copy whose pixels are all opaque (a 24-bit source has alpha 0
// once converted).
TBitmap32 OpaqueCopy(const TBitmap32& src) {
  TBitmap32 out = src;
  if (out.Empty()) return out;
  if (out.PixelFormat() != pf32bit) out.SetPixelFormat(pf32bit);
  for (int32_t y = 0; y < out.Height(); ++y) {
    auto* row = reinterpret_cast<uint32_t*>(out.ScanLine(y));
    for (int32_t x = 0; x < out.Width(); ++x) row[x] |= 0xFF000000u;
  }
  return out;
}

// Overwrites pixels without blending, clipped on all four sides. A negative offset skips source
// pixels: with left = -20 the copy starts at source column 20, which lands in column 0. Both
// bitmaps must be 32-bit, since rows are read as uint32_t.
void CopyAt(TBitmap32& dst, int32_t left, int32_t top, const TBitmap32& src) {
  for (int32_t y = std::max(0, -top); y < src.Height() && top + y < dst.Height(); ++y) {
    const auto* s = reinterpret_cast<const uint32_t*>(src.ScanLine(y));
    auto* d = reinterpret_cast<uint32_t*>(dst.ScanLine(top + y));
    for (int32_t x = std::max(0, -left); x < src.Width() && left + x < dst.Width(); ++x) d[left + x] = s[x];
  }
}

bool IsDouble(TPxPageAttr k) { return k == ppaPageDouble || k == ppaEndPageDouble; }
bool IsCover(TPxPageAttr k) { return k == ppaCoverSingle || k == ppaCoverDouble; }
bool IsEndPage(TPxPageAttr k) { return k == ppaEndPageSingle || k == ppaEndPageDouble; }

// Gives null when the resource cannot be loaded; RenderStrip tests each shadow for null and then
// draws without it.
std::shared_ptr<TBitmap32> Png(const char* name) {
  std::shared_ptr<TBitmap32> bmp;
  if (!LoadPngResource(bmp, name)) return nullptr;
  return bmp;
}

}  // namespace

// All option bits but poPage_Swap start set, so a drag moves pages by default.
TObjPreviews::TObjPreviews(TComponent* AOwner)
    : TCustomControl(AOwner),
      FOptions(TPvOptions(0xFF & ~PvOption(poPage_Swap))) {
  DisplayDragImage = true;
  SetBounds(0, 0, 350, 50);
  // The empty head. The vector must never become empty, because LastIndex and HeadEmpty read an
  // entry without a further check.
  FPages.emplace_back();
  FPages[0].Kind = ppaPageSingle;
  FShadowCD = Png("ShadowCD");
  FShadowBD = Png("ShadowBD");
  FShadowBS = Png("ShadowBS");
  FTimer = new TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(5);
  FTimer->OnTimer = [this](TComponent*) { AutoScrollTick(); };
  FBar = new TScrollBarEx(this);
  FBar->SetVisible(false);
  FBar->SetKind(sbHorizontal);
  FBar->SetUIStyle(sbuRect);
  FBar->SetTabStop(false);
  FBar->SetBounds(OffsetXY, -20, Width() - 2 * OffsetXY, BarHeight);
  FBar->SetMax(Width());
  FBar->SetPosition(0);
  FBar->SetSmallChange(1);
  FBar->SetParent(this);
  FBar->SetBackGround(FclBackGround);
  // Redraw runs Layout, which limits the new scroll value, and then writes the limited value back
  // to the bar.
  FBar->OnScroll = [this](TComponent*, TScrollCode, int32_t& pos) {
    FScroll = pos;
    Redraw(0);
  };
  // The bar and 24 more pixels are taken off the height: at the initial height of 50 a thumbnail
  // may be 16 high and, with ThumbRatio 2, 32 wide. Resize repeats this sum.
  FThumbHeight = Height() - BarHeight - 24;
  FThumbWidth = FastRound(FThumbHeight * ThumbRatio);
  FDragImg = new TDragDropImg(this);
  FDragImg->EnableDragImage(this);
  SetTabStop(true);
  SetWantArrows(true);
  Redraw(0);
}

TObjPreviews::~TObjPreviews() {
  // The tick handler captures this, so the timer is stopped before the members go.
  if (FTimer) FTimer->SetEnabled(false);
}

// ---- entries ---------------------------------------------------------------------------

TPvPage* TObjPreviews::Find(int32_t index) {
  // The empty head has Index -1; refusing negative numbers keeps it from being found as a page.
  if (index < 0) return nullptr;
  for (TPvPage& p : FPages)
    if (p.Index == index) return &p;
  return nullptr;
}

const TPvPage* TObjPreviews::Find(int32_t index) const { return const_cast<TObjPreviews*>(this)->Find(index); }

int32_t TObjPreviews::PageCount() const { return HeadEmpty() ? 0 : static_cast<int32_t>(FPages.size()); }

// Gives -1 while only the empty head is there, so callers that need a page number must limit it.
int32_t TObjPreviews::LastIndex() const { return FPages.back().Index; }

void TObjPreviews::Renumber() {
  if (HeadEmpty()) return;
  // Makes each Index equal to its position in the vector, which the move in DragDrop relies on.
  for (size_t i = 0; i < FPages.size(); ++i) FPages[i].Index = static_cast<int32_t>(i);
}

bool TObjPreviews::AddPage(int32_t Index, const std::string& Name, TPxPageAttr Kind, TFPoint PageSize,
                           const TBitmap32& Thumb) {
  TPvPage* e = Find(Index);
  const bool existed = e != nullptr;
  if (!e) {
    if (HeadEmpty()) {
      e = &FPages[0];
    } else {
      // Growing the vector can relocate the entries, so TPvPage and thumbnail pointers obtained
      // earlier must not be used after this.
      FPages.emplace_back();
      e = &FPages.back();
    }
    e->Index = Index;
  }
  SetShortStrText(e->Name, Name);
  e->Kind = Kind;
  e->PageSize = PageSize;
  e->Box = TRect{0, 0, 0, 0};
  e->Thumb = OpaqueCopy(Thumb);
  Redraw(0);
  return existed;
}

bool TObjPreviews::InsertPage(int32_t After, const std::string& Name, TPxPageAttr Kind, TFPoint PageSize,
                              const TBitmap32& Thumb) {
  TPvPage* at = Find(After);
  if (!at) return false;
  // The position is taken before the insertion, which may invalidate the pointer. With pages 0 to
  // 4 and After = 2, the entries 3 and 4 become 4 and 5 and the new one takes 3.
  const size_t pos = static_cast<size_t>(at - FPages.data()) + 1;
  for (size_t i = pos; i < FPages.size(); ++i) ++FPages[i].Index;
  TPvPage e;
  e.Index = After + 1;
  SetShortStrText(e.Name, Name);
  e.Kind = Kind;
  e.PageSize = PageSize;
  e.Thumb = OpaqueCopy(Thumb);
  FPages.insert(FPages.begin() + static_cast<std::ptrdiff_t>(pos), std::move(e));
  return true;
}

void TObjPreviews::DeletePage(int32_t Index) {
  TPvPage* e = Find(Index);
  if (!e) return;
  // The last remaining entry is reset to an empty head instead of being erased, so the vector
  // keeps its one entry.
  if (FPages.size() == 1) {
    FPages[0] = TPvPage{};
    return;
  }
  FPages.erase(FPages.begin() + (e - FPages.data()));
  Renumber();
}

void TObjPreviews::Clear() {
  FPages.clear();
  FPages.emplace_back();
}

bool TObjPreviews::SelectPage(int32_t Index) {
  if (!Find(Index)) return false;
  const bool changed = FCurrentPage != Index;
  FCurrentPage = Index;
  // ScrollIntoView reads the page's box, so the layout must be current. Redraw comes last and
  // limits the scroll value that ScrollIntoView leaves. OnSelect is not fired here; callers get
  // the change from the return value.
  Layout();
  ScrollIntoView();
  Redraw(0);
  return changed;
}

bool TObjPreviews::GetPageBitmap(int32_t Index, const TBitmap32*& Bmp) const {
  Bmp = nullptr;
  const TPvPage* e = Find(Index);
  if (!e || e->Thumb.Empty()) return false;
  // Points into the entry itself, so it holds only until the entries are next changed.
  Bmp = &e->Thumb;
  return true;
}

bool TObjPreviews::GetPageBitmap(int32_t index, TBitmap32& bmp) {
  const TBitmap32* p = nullptr;
  if (!GetPageBitmap(index, p)) return false;
  bmp = *p;
  return true;
}

void TObjPreviews::AddPage(int32_t index, const std::string& name, const TBitmap32& thumb, TFPoint sizeInPixels,
                           TPxPageAttr kind) {
  AddPage(index, name, kind, sizeInPixels, thumb);
}

bool TObjPreviews::GetPageInfo(int32_t Index, std::string& Name, const TBitmap32*& Thumb, TPoint& BoxSize,
                               TFPoint& PageSize, TPxPageAttr& Kind) const {
  const TPvPage* e = Find(Index);
  if (!e) return false;
  Name = ShortStrText(e->Name);
  Thumb = e->Thumb.Empty() ? nullptr : &e->Thumb;
  // The size comes from the last layout; an entry just added by InsertPage reports 0 by 0 until
  // Redraw has run.
  BoxSize = TPoint{e->Box.Right - e->Box.Left, e->Box.Bottom - e->Box.Top};
  PageSize = e->PageSize;
  Kind = e->Kind;
  return true;
}

void TObjPreviews::SetPageTexts(const std::string& CoverText, const std::string& EndPageText) {
  FCoverText = CoverText;
  FEndPageText = EndPageText;
  Redraw(0);
}

// ---- properties ------------------------------------------------------------------------

void TObjPreviews::SetclBackGround(TColor c) {
  FclBackGround = c;
  if (FBar) FBar->SetBackGround(c);
  Redraw(0);
}
void TObjPreviews::SetclThumbBack(TColor c) { FclThumbBack = c; Redraw(0); }
void TObjPreviews::SetclThumbSelected(TColor c) { FclThumbSelected = c; Redraw(0); }
void TObjPreviews::SetclTextBase(TColor c) { FclTextBase = c; Redraw(0); }
void TObjPreviews::SetclTextNormal(TColor c) { FclTextNormal = c; Redraw(0); }
void TObjPreviews::SetclTextSelected(TColor c) { FclTextSelected = c; Redraw(0); }

void TObjPreviews::SetHeightMin(int32_t v) {
  // Only stores the limit; the control's height is brought within it at the next Resize.
  if (v <= FHeightMax) FHeightMin = v;
}

void TObjPreviews::SetHeightMax(int32_t v) {
  if (v >= FHeightMin) FHeightMax = v;
}

void TObjPreviews::SetOptions(TPvOptions o) {
  // DragDrop tests poPage_Move first, so a swap can happen only when that bit is cleared here:
  // 0xC0 is stored as 0x40.
  if (o & PvOption(poPage_Swap)) o = TPvOptions(o & ~PvOption(poPage_Move));
  FOptions = o;
}

// ---- layout and painting ---------------------------------------------------------------

void TObjPreviews::Layout() {
  // W and H are the largest width and height over all pages and may come from different pages. One
  // common scale is fitted to them so that thumbnails keep their relative sizes.
  float W = 0, H = 0;
  for (const TPvPage& p : FPages) {
    if (p.Index < 0) continue;
    W = std::max(W, float{p.PageSize.X});
    H = std::max(H, float{p.PageSize.Y});
  }
  FNeedsScroll = false;
  // No page has a usable size, so there is nothing to scroll and the divisions below would fail.
  if (W * H <= 0) {
    FContentWidth = 0;
    FScroll = 0;
    return;
  }
  const int32_t TW = FThumbWidth, TH = FThumbHeight;
  int32_t fitW, fitH;
  // Fits the W by H area into the space for one thumbnail. With 32 by 16 available and the largest
  // page 100 by 200, height is the limit: fitH = 16, fitW = 8.
  if (TH > 0 && W / H < float(TW) / float(TH)) {
    fitH = TH;
    fitW = FastRound(TH * W / H);
  } else {
    fitW = TW;
    fitH = std::min(TH, FastRound(TW * H / W));
  }
  int32_t x = OffsetX, right = OffsetX;
  for (TPvPage& p : FPages) {
    if (p.Index < 0) continue;
    // At least 1, so a page without a size among others that have one does not divide by zero.
    const float pw = std::max(1.0f, float{p.PageSize.X}), ph = std::max(1.0f, float{p.PageSize.Y});
    int32_t w, h;
    // With poUI_ThumbScale a 50 by 100 page in that example becomes 4 by 8, half the size of the
    // largest. Without it each page fills the full fitH and only its width varies, here 8 by 16.
    if (HasOption(poUI_ThumbScale)) {
      w = std::max(1, FastRound(pw * fitW / W));
      h = std::max(1, FastRound(ph * fitH / H));
    } else {
      w = FastRound(fitH * pw / ph);
      h = fitH;
    }
    // Centres the box vertically. Boxes leave out both the scroll value and the strip's own
    // OffsetXY margin; RenderStrip and HitEntry apply these themselves.
    const int32_t top = FastRound((TH - h) / 2.0f) + OffsetXY - 3;
    p.Box = TRect{x, top, x + w, top + h};
    if (p.Box.Right > Width() - OffsetXY) FNeedsScroll = true;
    right = p.Box.Right;
    x = right + OffsetX;
  }
  FContentWidth = right + OffsetX;
  // The scroll limit leaves a gap after the last page. With Width 350 and the last box ending at
  // 400 it is 400 + 24 - 350 = 74. AutoScrollTick reaches the same limit from FContentWidth.
  FScroll = std::max(0, std::min(FScroll, right + 2 * OffsetX - Width()));
}

void TObjPreviews::UpdateScrollBar() {
  if (!FBar) return;
  FBar->SetVisible(FNeedsScroll);
  FBar->SetEnabled(FNeedsScroll);
  if (!FNeedsScroll) return;
  FBar->SetMax(FContentWidth);
  FBar->SetPageSize(Width() - 2 * OffsetXY);
  FBar->SetPosition(FScroll);
  FBar->SetBounds(OffsetXY, Height() - BarHeight, Width() - 2 * OffsetXY, BarHeight);
}

void TObjPreviews::Redraw(int Mode) {
  // Set for every mode, so a mode other than 0 or 1 leaves the new image to the next paint.
  FDirty = true;
  Layout();
  UpdateScrollBar();
  if (Mode == 0) Invalidate();
  else if (Mode == 1) TCustomControl::Repaint();
}

std::string TObjPreviews::Caption(const TPvPage& page, int32_t n) const {
  switch (page.Kind) {
    // A double page carries two numbers, so n = 4 gives "4 | 5". Kinds that reach the default get
    // an empty text, which RenderStrip does not draw.
    case ppaPageDouble: return std::to_string(n) + " | " + std::to_string(n + 1);
    case ppaCoverSingle:
    case ppaCoverDouble:
    case ppaCoverProduct: return FCoverText;
    case ppaEndPageSingle: return FEndPageText + " " + std::to_string(n);
    case ppaEndPageDouble: return FEndPageText + " " + std::to_string(n) + " | " + std::to_string(n + 1);
    case ppaNone:
    case ppaPageSingle: return std::to_string(n);
    default: return std::string();
  }
}

void TObjPreviews::RenderStrip() {
  Layout();
  const int32_t W = std::max(1, Width()), H = std::max(1, Height());
  ResetBitmap32(&FBuffer, W, H, Opaque(FclBackGround));
  // Thumbnails go into a separate bitmap that is copied into the buffer at the end, so pages
  // scrolled partly out of view are cut at the margin instead of painting over it.
  TBitmap32 strip;
  ResetBitmap32(&strip, std::max(1, W - 2 * OffsetXY), std::max(1, H - OffsetXY - BarHeight),
                Opaque(FclThumbBack));
  // The printed page number, kept apart from Index. A cover sets it back to 1, so cover, single,
  // double, single read cover text, "1", "2 | 3", "4".
  int32_t n = 1;
  for (const TPvPage& e : FPages) {
    const TRect& b = e.Box;
    const int32_t bw = b.Right - b.Left, bh = b.Bottom - b.Top;
    if (e.Index < 0 || bw <= 0 || bh <= 0) continue;
    // Boxes run from left to right, so once one starts beyond the right edge the later ones do
    // too.
    if (b.Left - FScroll > W - OffsetX) break;
    if (e.Thumb.Empty()) continue;
    const int32_t x = b.Left - FScroll;
    TBitmap32 pic(bw, bh, pf32bit);
    BmpResampleBilinear(e.Thumb, pic);
    DarkenBorder(&pic);
    CopyAt(strip, x, b.Top, pic);
    if (IsDouble(e.Kind)) {
      if (FShadowBD) {
        TBitmap32 s(bw, FShadowBD->Height(), pf32bit);
        BmpResampleBilinear(*FShadowBD, s);
        BlendBitmapAt(strip, TPoint{x, b.Bottom}, s, 0, 0);
      }
      if (FShadowCD) {
        // The middle shadow of a double page is as tall as the thumbnail and sits 2 pixels right
        // of centre: 10 wide on a 60 wide page, it starts at 27.
        TBitmap32 s(FShadowCD->Width(), bh, pf32bit);
        RepeatFirstRow(*FShadowCD, s);
        BlendBitmapAt(strip, TPoint{(bw - FShadowCD->Width()) / 2 + x + 2, b.Top}, s, 0, 0);
      }
    } else if (FShadowBS) {
      TBitmap32 s(bw, FShadowBS->Height(), pf32bit);
      BmpResampleBilinear(*FShadowBS, s);
      BlendBitmapAt(strip, TPoint{x, b.Bottom}, s, 0, 0);
    }
    TCanvas c(strip.View());
    if (e.Index == FCurrentPage) {
      c.Brush.Color = FclThumbSelected;
      // Three nested frames, each one pixel further in, make a thick border that stays inside the
      // thumbnail.
      for (int i = 0; i < 3; ++i) c.FrameRect(TRect{x + i, b.Top + i, x + bw - i, b.Bottom - i});
    }
    const std::string text = Caption(e, n);
    if (!text.empty()) {
      c.Brush.Style = bsClear;
      c.Font.Name = "Tahoma";
      c.Font.Height = -8;
      c.Font.Style = fsBold;
      const int32_t tx = FastRound(x + (bw - c.TextWidth(text)) / 2.0f);
      // Below the shadow under the box: glyphs that reach the top of their
      // cell (Korean ones do) would lose their top rows on its dark band.
      const TBitmap32* shadow = IsDouble(e.Kind) ? FShadowBD.get() : FShadowBS.get();
      // At least one pixel below the box, also when the shadow image was not loaded.
      const int32_t ty = b.Bottom + std::max(1, shadow ? shadow->Height() : 0);
      c.Font.Color = FclTextBase;
      // The same text is first drawn one pixel left and down in the base colour, giving the
      // caption a light or dark edge that depends on FclTextBase.
      c.TextOut(tx - 1, ty + 1, text);
      c.Font.Color = e.Index == FCurrentPage ? FclTextSelected : FclTextNormal;
      c.TextOut(tx, ty, text);
    }
    // The canvas draws on the strip's own pixels, so it lets go before the next entry is written
    // into them directly.
    c.Unbind();
    switch (e.Kind) {
      case ppaNone:
      case ppaPageSingle:
      case ppaEndPageSingle: n += 1; break;
      case ppaPageDouble:
      case ppaEndPageDouble: n += 2; break;
      case ppaCoverSingle:
      case ppaCoverDouble: n = 1; break;
      default: break;
    }
  }
  CopyAt(FBuffer, OffsetXY, OffsetXY, strip);
}

const TBitmap32& TObjPreviews::BackBuffer() {
  // InsertPage, DeletePage and Clear do not set FDirty; after them the old image is returned until
  // Redraw is called.
  if (FDirty || FBuffer.Empty()) {
    RenderStrip();
    FDirty = false;
  }
  return FBuffer;
}

void TObjPreviews::Paint() {
  Canvas().Draw(0, 0, BackBuffer().View());
}

void TObjPreviews::Resize() {
  // SetHeight below can lead back into Resize; the flag ends that inner call at once.
  if (FResizing) return;
  FResizing = true;
  // std::clamp needs a lower bound not above the upper one, which the inner max ensures.
  const int32_t h = std::clamp(Height(), FHeightMin, std::max(FHeightMin, FHeightMax));
  if (h != Height()) SetHeight(h);
  FResizing = false;
  FThumbHeight = Height() - BarHeight - 24;
  FThumbWidth = FastRound(FThumbHeight * ThumbRatio);
  Layout();
  ScrollIntoView();
  Redraw(0);
  TCustomControl::Resize();
}

void TObjPreviews::Trace(const std::string& text) const {
  if (OnInfo) OnInfo(text);
}

// Moves the scroll value just far enough to show the current page, using boxes from the latest
// Layout. Only the lower limit of 0 is applied here; the upper one follows in the Layout that
// Redraw runs.
void TObjPreviews::ScrollIntoView() {
  const TPvPage* e = Find(FCurrentPage);
  if (!e) return;
  const int32_t left = e->Box.Left - FScroll, right = e->Box.Right - FScroll;
  if (left < 0) {
    // Leaves a gap of OffsetX: a box at -30 gives -42, which puts it at 12.
    const int32_t ofs = left - OffsetX;
    FScroll += ofs;
    Trace("Clip - Left , Ofs:" + std::to_string(ofs));
  } else if (right > Width() - OffsetX) {
    // With Width 350 and a right edge at 400 this is 400 - 344 + 12 = 68, so the edge ends at 332.
    const int32_t ofs = right - (Width() - OffsetXY) + OffsetX;
    FScroll += ofs;
    Trace("Clip - Right, Ofs:" + std::to_string(ofs));
  } else if (left >= OffsetX && right <= Width() - OffsetX) {
    Trace("Clip - None , Full Image");
  }
  FScroll = std::max(0, FScroll);
}

// ---- keys and mouse ----------------------------------------------------------------------

void TObjPreviews::KeyDown(uint16_t& Key, TShiftState Shift) {
  const int32_t before = FCurrentPage;
  bool nav = true;
  switch (Key) {
    case VK_HOME: FCurrentPage = 0; FScroll = 0; break;
    // With only the empty head LastIndex is -1, and the current page stays at 0.
    case VK_END: FCurrentPage = std::max(0, LastIndex()); break;
    case VK_LEFT:
    case VK_UP:
      if (FCurrentPage > 0) --FCurrentPage;
      break;
    case VK_RIGHT:
    case VK_DOWN:
      if (FCurrentPage < LastIndex()) ++FCurrentPage;
      break;
    default: nav = false; break;
  }
  if (nav) {
    Layout();
    ScrollIntoView();
    Redraw(0);
    // Fires only on a real change, so pressing Left on the first page redraws without an event.
    if (FCurrentPage != before && OnSelect) OnSelect(FCurrentPage);
    return;
  }
  if (Key == VK_INSERT && HasOption(poPage_Ins)) {
    // Nothing is added to the strip here; the handler has to do it.
    if (OnInsert) OnInsert(this);
    return;
  }
  if (Key == VK_DELETE && HasOption(poPage_Del)) {
    if (!Find(FCurrentPage)) return;
    // Read before the deletion, which changes LastIndex. Deleting page 4 of 0 to 4 moves the
    // current page to 3; deleting page 2 leaves it at 2, now the former page 3.
    const bool wasLast = FCurrentPage == LastIndex();
    DeletePage(FCurrentPage);
    // The entry is already gone when the handler runs, and the number passed is the one it had.
    if (OnDelete) OnDelete(FCurrentPage, diAfter, false);
    if (wasLast && FCurrentPage > 0) --FCurrentPage;
    Renumber();
    Layout();
    if (!FNeedsScroll) FScroll = 0;
    Redraw(0);
    return;
  }
  // Ctrl with the letter keys only (the codes 99 and 118 are numpad 3 and F7).
  if (Shift & ssCtrl) {
    if (Key == 'C') {
      // Only the page number is remembered, not the picture. Until a first copy, pasting passes
      // -1.
      FCopiedPage = FCurrentPage;
      if (OnCopyPaste) OnCopyPaste(pvActCopy, FCurrentPage);
    } else if (Key == 'V') {
      if (OnCopyPaste) OnCopyPaste(pvActPaste, FCopiedPage);
    }
  }
}

void TObjPreviews::KeyUp(uint16_t&, TShiftState) {}

TPvPage* TObjPreviews::HitEntry(int32_t x, int32_t y) {
  // Undoes the margin and the scroll: unscrolled, x = 18 is strip position 12, where the first box
  // begins. Box edges count as hits, and boxes without width are passed over.
  const int32_t px = x + FScroll - OffsetXY, py = y - OffsetXY;
  for (TPvPage& p : FPages) {
    if (p.Index < 0) continue;
    const TRect& b = p.Box;
    if (b.Right > b.Left && px >= b.Left && px <= b.Right && py >= b.Top && py <= b.Bottom) return &p;
  }
  return nullptr;
}

void TObjPreviews::MouseDown(TMouseButton Button, TShiftState, int32_t X, int32_t Y) {
  if (CanFocus()) SetFocus();
  if (Button != mbLeft) return;
  Layout();
  const TPvPage* e = HitEntry(X, Y);
  if (!e) {
    // Keeps MouseUp from firing OnSelect after a press on empty space.
    FDragFlag = true;
    Trace("MouseDown:Skip");
    return;
  }
  // The frame moves to the page at once, while OnSelect waits for the release, so a press that
  // turns into a drag does not report a selection.
  FCurrentPage = FPageSelected = e->Index;
  Redraw(0);
  // The release of a drag went to the drag target, not here: a new press
  // starts afresh.
  FDragFlag = false;
  FPressed = true;
  FPressPoint = TPoint{X, Y};
  // Both locks describe the pressed page and are kept for MouseMove and DragOver. A cover counts
  // only as the first entry.
  FLockCover = IsCover(e->Kind) && e == &FPages.front();
  FLockEndPage = IsEndPage(e->Kind);
  Trace("MouseDown");
}

void TObjPreviews::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!(Shift & ssLeft) || !FPressed) return;
  // A drag needs more than 3 pixels on one axis: 3 is still a click, 4 starts it.
  if (std::abs(X - FPressPoint.X) <= 3 && std::abs(Y - FPressPoint.Y) <= 3) return;
  Trace("Here");
  if ((HasOption(poLock_Cover) && FLockCover) || (HasOption(poLock_EndPage) && FLockEndPage)) {
    // Ends the press, so further moves with the button held do not fire OnPrevent again.
    FPressed = false;
    if (OnPrevent) OnPrevent(FPageSelected);
    return;
  }
  if (PageCount() > 1 && (HasOption(poPage_Swap) || HasOption(poPage_Move))) {
    Trace("Preview:" + std::to_string(FPageSelected));
    // Tells MouseUp that this press became a drag, so that it does not fire OnSelect.
    FDragFlag = true;
    FPressed = false;
    SetMouseCapture(true);
    BeginDrag(true, 10);
  }
}

void TObjPreviews::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) {
  SetCursor(crDefault);
  FPressed = false;
  if (FDragFlag) {
    FDragFlag = false;
  } else if (OnSelect) {
    OnSelect(FPageSelected);
  }
}

void TObjPreviews::DoEnter() {
  FFocused = true;
  TCustomControl::DoEnter();
}

void TObjPreviews::DoExit() {
  FFocused = false;
  TCustomControl::DoExit();
}

// ---- the drag ----------------------------------------------------------------------------

void TObjPreviews::DoStartDrag(TDragObject*& DragObject) {
  // Paints at once, so the frame is on the pressed page before the drag begins.
  Redraw(1);
  TBitmap32 picture;
  if (const TPvPage* e = Find(FPageSelected); e && !e->Thumb.Empty()) {
    const int32_t bw = std::max(1, e->Box.Right - e->Box.Left), bh = std::max(1, e->Box.Bottom - e->Box.Top);
    // The dragged picture has the size the thumbnail has in the strip; a page without a thumbnail
    // is dragged with an empty picture.
    picture = TBitmap32(bw, bh, pf32bit);
    BmpResampleBilinear(e->Thumb, picture);
  }
  DragObject = FDragImg->CreateDragSource(this, "CompName:Img", FPageSelected, picture, TPoint{10, 10}, nullptr, 0);
  TCustomControl::DoStartDrag(DragObject);
}

void TObjPreviews::DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  Trace("DragOver>TObjPreviews " + std::string(Source == this ? "TObjPreviews" : "TObject") + " " +
        std::to_string(X) + "," + std::to_string(Y));
  // Only the strip's own page drags rearrange pages.
  const TPvPage* e = Source == this ? HitEntry(X, Y) : nullptr;
  // The range test relies on the order in which TPxPageAttr declares its values. Covers and end
  // pages are refused as targets whatever the lock options say.
  Accept = e && !(e->Kind >= ppaCoverSingle && e->Kind <= ppaEndPageDouble) && !FLockCover;
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
  // Within 4 * OffsetXY of either side the strip scrolls by itself: with the defaults and Width
  // 350, x from 0 to 24 scrolls left and from 326 to 350 right.
  if (State == dsDragLeave) FAutoScroll = 0;
  else if (X >= 0 && X <= 4 * OffsetXY) FAutoScroll = -1;
  else if (X >= Width() - 4 * OffsetXY && X <= Width()) FAutoScroll = 1;
  else FAutoScroll = 0;
  // Drags from other controls never start the timer, even in the edge zones.
  FTimer->SetEnabled(Source == this && FAutoScroll != 0);
}

void TObjPreviews::AutoScrollTick() {
  const int32_t step = FBar ? FBar->SmallChange() : 1;
  if (FAutoScroll < 0) FScroll = std::max(0, FScroll - step);
  else if (FAutoScroll > 0) FScroll = std::max(0, std::min(FScroll + step, FContentWidth + OffsetX - Width()));
  // Painted at once, so each timer step shows during the drag.
  Redraw(1);
}

void TObjPreviews::DragDrop(TComponent* Source, int32_t X, int32_t Y) {
  SetMouseCapture(false);
  SetCursor(crDefault);
  FTimer->SetEnabled(false);
  FAutoScroll = 0;
  const TSwapMove action = HasOption(poPage_Move) ? smMove : HasOption(poPage_Swap) ? smSwap : smNone;
  TPvPage* tgt = Source == this ? HitEntry(X, Y) : nullptr;
  TPvPage* src = Find(FPageSelected);
  if (action == smNone || !tgt || !src || tgt == src) return;
  const int32_t iSrc = src->Index, iTgt = tgt->Index;
  if (action == smSwap) {
    // Everything but Index is exchanged, so the numbers stay in strip order and need no
    // renumbering.
    std::swap(src->Name, tgt->Name);
    std::swap(src->Kind, tgt->Kind);
    std::swap(src->PageSize, tgt->PageSize);
    std::swap(src->Box, tgt->Box);
    std::swap(src->Thumb, tgt->Thumb);
    Trace("ObjPreviews:Swap:" + std::to_string(iSrc) + "->" + std::to_string(iTgt));
  } else {
    // Positions are taken before the erase, which invalidates both pointers. In A B C D, moving 0
    // to 2 gives B C A D, and moving 3 to 1 gives A D B C: the page ends at the target's old
    // position both ways.
    const auto from = src - FPages.data(), to = tgt - FPages.data();
    TPvPage moved = std::move(FPages[size_t(from)]);
    FPages.erase(FPages.begin() + from);
    // Moving right lands after the target (its place shifted down by one), left before it.
    FPages.insert(FPages.begin() + to, std::move(moved));
    Renumber();
    Trace("ObjPreviews:Move:" + std::to_string(iSrc) + "->" + std::to_string(iTgt));
  }
  // The dragged page now has the number iTgt and becomes current before OnSwapMove runs, so the
  // handler sees the finished order.
  SelectPage(iTgt);
  if (OnSwapMove) OnSwapMove(action, iSrc, iTgt);
  TCustomControl::DragDrop(Source, X, Y);
  Redraw(1);
}

void TObjPreviews::DoEndDrag(TComponent* Target, int32_t X, int32_t Y) {
  // Also stops the scrolling when the drag ends outside the strip or is cancelled, where DragDrop
  // does not run.
  FTimer->SetEnabled(false);
  FAutoScroll = 0;
  TCustomControl::DoEndDrag(Target, X, Y);
}
