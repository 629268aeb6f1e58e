// The browser's grid: geometry, the back buffer, painting, hit tests,
// scrolling, focus and the hover preview.
#include <QString>
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <new>

#include "controls/scroll_bar_ex.h"
#include "foundation/charset.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32_ops.h"
#include "photos/dsp_effect.h"
#include "photos/image_array.h"
#include "photos/info_bar.h"
#include "photos/photo_browser.h"
#include "photos/print_sizes.h"
#include "platform/application.h"
#include "platform/status_bar.h"

using namespace xTypes_Photo;

namespace VCL_PhotoBrowser {

namespace {

// TColor values hold blue in the high byte and red in the low one, so they can go to canvas pens
// and fonts directly, but need PixelOf before they are written as pixels.
constexpr TColor FrameColor = 0xC7C7C7;
constexpr TColor SelectedText = 0xDE7636;

// Ties go to the even neighbour under the default rounding mode: 100.5 gives 100 and 101.5 gives
// 102.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// Only '/' separates. A path without one comes back whole, and a path ending in '/' gives an empty
// name.
std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// File names are bytes: shown with invalid UTF-8 sequences replaced.
std::string DisplayName(const std::string& bytes) {
  // Valid names skip the round trip through QString. The result is for display: once bytes have
  // been replaced it no longer names the file on disk.
  if (IsValidUtf8(bytes)) return bytes;
  return QString::fromUtf8(bytes.data(), static_cast<qsizetype>(bytes.size())).toStdString();
}

// Copies src into dst at (x, y), clipped; all four bytes.
void Blit(TBitmap32& dst, int32_t x, int32_t y, const TBitmap32& src) {
  // Rows are copied as four bytes per pixel, so any other format is silently ignored. Callers
  // convert to pf32bit first, or the picture does not appear.
  if (dst.Empty() || src.Empty() || src.PixelFormat() != pf32bit || dst.PixelFormat() != pf32bit) return;
  const int32_t x0 = std::max(0, x), x1 = std::min(dst.Width(), x + src.Width());
  const int32_t y0 = std::max(0, y), y1 = std::min(dst.Height(), y + src.Height());
  // Needed before the copy: with no horizontal overlap x1 - x0 can be negative, and as a size_t it
  // would become a huge memcpy length. A missing vertical overlap needs no test, since the loop
  // then does not run.
  if (x0 >= x1) return;
  for (int32_t row = y0; row < y1; ++row)
    std::memcpy(dst.ScanLine(row) + static_cast<size_t>(x0) * 4, src.ScanLine(row - y) + static_cast<size_t>(x0 - x) * 4,
                static_cast<size_t>(x1 - x0) * 4);
}

// Source-over of a picture whose colours are already multiplied by alpha.
void BlendPremultiplied(TBitmap32& dst, int32_t x, int32_t y, const TBitmap32& src) {
  if (dst.Empty() || src.Empty()) return;
  for (int32_t row = std::max(0, y); row < std::min(dst.Height(), y + src.Height()); ++row) {
    uint8_t* d = dst.ScanLine(row);
    const uint8_t* s = src.ScanLine(row - y);
    for (int32_t col = std::max(0, x); col < std::min(dst.Width(), x + src.Width()); ++col) {
      const uint8_t* sp = s + static_cast<size_t>(col - x) * 4;
      uint8_t* dp = d + static_cast<size_t>(col) * 4;
      const uint32_t inv = 255 - sp[3];
      // The cap matters when a source colour is larger than its alpha: the sum could pass 255 and
      // wrap to a dark value.
      for (int c = 0; c < 3; ++c) dp[c] = static_cast<uint8_t>(std::min<uint32_t>(255, sp[c] + dp[c] * inv / 255));
      dp[3] = static_cast<uint8_t>(std::min<uint32_t>(255, sp[3] + dp[3] * inv / 255));
    }
  }
}

// Opaque pixels of a colour.
uint32_t PixelOf(TColor c) { return 0xFF000000u | SwapRB(ColorToRGB(c) & 0xFFFFFF); }

// Edges are half-open, so rectangles that merely touch do not meet: a cell ending at y 200 is
// outside a view starting at 200.
bool Meets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// A UsedFiles string marks a file when the full path ends with it at a '/'
// boundary (or equals it).
bool UsedMatch(const std::string& full, const std::string& used) {
  if (used.empty() || used.size() > full.size()) return false;
  if (full.compare(full.size() - used.size(), used.size(), used) != 0) return false;
  // For "/a/b/photo.jpg", "photo.jpg" matches because a '/' stands before it, and "/b/photo.jpg"
  // because it brings its own. "oto.jpg" is refused. The equal-size test comes first, so the last
  // index is read only when a character precedes the match.
  return used.size() == full.size() || used.front() == '/' || full[full.size() - used.size() - 1] == '/';
}

// Draws the text four times in the outline colour at the offsets in around, then once in the face
// colour on top; the reverse order would cover the face. Offsets are added to x and y, so callers
// passing 0, 0 give absolute points. The font colour is left at face.
void OutlinedText(TCanvas& c, int32_t x, int32_t y, const std::string& text, TColor outline, TColor face,
                  const TPoint (&around)[4], TPoint faceAt) {
  c.Font.Color = outline;
  for (const TPoint& p : around) c.TextOut(x + p.X, y + p.Y, text);
  c.Font.Color = face;
  c.TextOut(x + faceAt.X, y + faceAt.Y, text);
}

}  // namespace

int32_t TPhoto_Browser::InfoBarHeight() const {
  // The info bar's heights: 40 with the colour-adjustment row, else 20.
  if (FInfoBar) return FInfoBar->Height();
  return FCMYD_Active ? 40 : 20;
}

// Stores pos as given, so the caller keeps it between 0 and VirtualHeight - PageHeight. The back
// buffer holds only the page at the current position, hence FDirty: without it Paint would show
// the old page again.
void TPhoto_Browser::SetScrollPos(int32_t pos) {
  FScroll.ScrollPos = pos;
  FDirty = true;
  Invalidate();
}

void TPhoto_Browser::GridMetrics(int32_t count, int32_t width, TPoint& size, int32_t& rows, int32_t& columns) const {
  if (width < 1) width = 1;
  // Each column counts one gap and one thumb. With width 1000, thumb 160 and gap 10 that is 1000 /
  // 170 = 5 columns, the last thumb ending at 850. A window narrower than one thumb still gets a
  // column, which also keeps the division below valid.
  columns = std::max(1, width / (FThumbSize + FGap));
  // A partly filled last row counts as a row: 12 items in 5 columns make 3 rows, and 0 items make
  // none.
  rows = count / columns + (count % columns != 0 ? 1 : 0);
  size = {width, rows * (FCellHeight + FGap) + FGap};
}

// The part of the client area the grid may paint, which is also the back buffer's size. It reads
// ScrollNeeded, so DrawGrid must settle that flag before calling. Sides are at least 1, so a
// collapsed window still gives a valid bitmap size.
TPoint TPhoto_Browser::ViewSize() const {
  int32_t w = std::min(Screen.Width(this), ClientWidth());
  if (FScroll.ScrollNeeded) w -= FScrollBar->Width();
  int32_t h = std::min(Screen.Height(this), ClientHeight());
  if (FStatusBar->Visible()) h -= FStatusBar->Height();
  return {std::max(1, w), std::max(1, h)};
}

void TPhoto_Browser::Layout(int32_t columns, int32_t rows) {
  (void)rows;
  FColumns = std::max(1, columns);
  TImgDB& db = *FImgDB;
  // Items are numbered from 1. Cells are placed in the coordinates of the whole grid, and drawing
  // subtracts ScrollPos later, so scrolling alone does not move them. With thumb 160, gap 10, cell
  // height 180 and 5 columns, item 7 has c = 1 and r = 1, giving (180, 200).
  for (int32_t i = 1; i <= db.Count; ++i) {
    const int32_t c = (i - 1) % FColumns, r = (i - 1) / FColumns;
    TPoint cell{FGap + c * (FGap + FThumbSize), FGap + r * (FCellHeight + FGap)};
    db.Items[static_cast<size_t>(i)].Cell = cell;
  }
}

// Paints the info strip of one entry with its upper edge at top, which is FThumbSize on a whole
// cell and 0 on a buffer holding the strip alone. FInfoBar must exist, as it does the drawing.
void TPhoto_Browser::PaintStrip(TCanvas& c, const TImgDBEntry& e, bool selected, int32_t top) const {
  const int32_t h = InfoBarHeight();
  c.Brush.Style = bsSolid;
  c.Brush.Color = ColorToRGB(Color());
  c.FillRect(TRect{0, top, FThumbSize, top + h});
  // Names are bytes: the bar shows them decoded leniently.
  const std::string path = DisplayName(LenStrToStr(e.Path));
  const TPoint pixels = e.PixelSize;
  // The class is clamped to 0..2 when it is turned into a print quality below, so a result outside
  // that range still picks a valid value.
  const int32_t cls = TDSP_Effect::ResolutionClass(TDSP_Effect::GetOrderSize(path), pixels);
  // FInfoOrigin is relative to the whole cell. Taking off FThumbSize and adding top leaves it
  // unchanged for a whole cell and moves it up by the thumb's height for a strip buffer.
  FInfoBar->PaintOverlayAs(c, TPoint{FInfoOrigin.X, FInfoOrigin.Y - FThumbSize + top}, path, e.Copies, e.PaperSize,
                           static_cast<TPrnQuality>(std::clamp(cls, 0, 2)), UnpackCMYD(e.CMYD),
                           selected ? SelectedText : clGray, selected);
}

void TPhoto_Browser::PaintStripInto(TBitmap32& cell, const TImgDBEntry& e, bool selected) const {
  // The strip alone on a top-down buffer: a canvas on the whole (bottom-up)
  // cell would copy every pixel of it in and out.
  const int32_t w = cell.Width(), h = std::min(InfoBarHeight(), cell.Height() - FThumbSize);
  // A cell no taller than its thumb has no strip rows, and h is then zero or negative; it must be
  // stopped here before it sizes the vector.
  if (w <= 0 || h <= 0 || cell.PixelFormat() != pf32bit) return;
  thread_local std::vector<uint32_t> strip;  // kept: the heap need not grow and shrink per strip
  strip.resize(static_cast<size_t>(w) * h);
  const size_t rowBytes = static_cast<size_t>(w) * 4;
  // The old rows are copied in because PaintStrip fills only FThumbSize pixels across. In a wider
  // cell the rest must come back unchanged.
  for (int32_t y = 0; y < h; ++y) std::memcpy(&strip[static_cast<size_t>(y) * w], cell.ScanLine(FThumbSize + y), rowBytes);
  TPixelView v;
  v.Bits = reinterpret_cast<uint8_t*>(strip.data());
  v.Width = w;
  v.Height = h;
  v.Stride = static_cast<int32_t>(rowBytes);
  v.RowOrder = TPixelRowOrder::roTopDown;
  {
    // The inner scope ends the canvas before the rows are copied back, so its drawing has reached
    // the strip by then.
    TCanvas c(v);
    PaintStrip(c, e, selected, 0);
  }
  for (int32_t y = 0; y < h; ++y) std::memcpy(cell.ScanLine(FThumbSize + y), &strip[static_cast<size_t>(y) * w], rowBytes);
}

void TPhoto_Browser::SizeBackBuffer(TPoint v) {
  // Filled whole after this, so nothing is carried over, and the memory is
  // kept from one size to the next (fresh memory costs a fault per page).
  if (FBackBuffer.Width() == v.X && FBackBuffer.Height() == v.Y && FBackBuffer.PixelFormat() == pf32bit) return;
  const size_t need = TBitmap32::BytesFor(v.X, v.Y, pf32bit);
  if (!FBackStore || FBackStoreBytes < need) {
    // The bitmap lets go of the old block before the block is released, and the old block goes
    // before the new one is requested, so two full buffers need not exist at once. If malloc
    // fails, FBackStore stays null and the next call allocates again, whatever FBackStoreBytes
    // still says.
    FBackBuffer = TBitmap32();
    FBackStore.reset();
    auto* bits = static_cast<uint8_t*>(std::malloc(need));
    if (!bits) throw std::bad_alloc();
    FBackStore = std::shared_ptr<uint8_t>(bits, std::free);
    FBackStoreBytes = need;
  }
  FBackBuffer = TBitmap32::InKeptMemory(v.X, v.Y, pf32bit, FBackStore.get(), FBackStore);
}

// Redraws the whole visible page into the back buffer; Paint calls it when FDirty is set and then
// copies the buffer to the window. The order matters: metrics decide ScrollNeeded, that decides
// the buffer size, and Layout must place the cells before DrawCell tests them against the visible
// part.
void TPhoto_Browser::DrawGrid() {
  TImgDB& db = *FImgDB;
  // 1. Empty table.
  if (db.Count == 0) {
    FScroll.ScrollNeeded = false;
    const TPoint v = ViewSize();
    SizeBackBuffer(v);
    FillRect32(&FBackBuffer, TRect{0, 0, v.X, v.Y}, PixelOf(Color()));
    Invalidate();
    return;
  }
  // 2. Metrics and scroll state.
  TPoint size;
  int32_t rows = 0, columns = 1;
  // The scroll bar's width is taken off whether or not the bar shows. The column count therefore
  // does not depend on ScrollNeeded, which is itself derived from the row count.
  GridMetrics(db.Count, ClientWidth() - FScrollBar->Width(), size, rows, columns);
  FScroll.VirtualWidth = size.X;
  FScroll.VirtualHeight = size.Y;
  FScroll.PageHeight = ClientHeight() - (FStatusBar->Visible() ? FStatusBar->Height() : 0);
  FScroll.ScrollNeeded = FScroll.PageHeight < FScroll.VirtualHeight;
  // When everything fits, an old position would push the first rows out of view.
  if (!FScroll.ScrollNeeded) FScroll.ScrollPos = 0;
  const TPoint v = ViewSize();
  // 3. Buffer and layout.
  SizeBackBuffer(v);
  FillRect32(&FBackBuffer, TRect{0, 0, v.X, v.Y}, PixelOf(Color()));
  Layout(columns, rows);
  const TRect visible{0, FScroll.ScrollPos, FScroll.VirtualWidth, FScroll.ScrollPos + FScroll.PageHeight};
  // The upper left corner of a framed thumb in buffer coordinates, with the scroll position
  // already taken off.
  struct TFrame {
    int32_t X, Y;
  };
  std::vector<TFrame> frames;
  // One bitmap serves all cells of the pass; DrawCell loads each picture into it anew.
  TBitmap32 cell;
  // 4. The visible cells.
  for (int32_t i = 1; i <= db.Count && !FOperation.Stop; ++i) {
    bool framed = false;
    if (DrawCell(i, visible, cell, framed) && framed) {
      const TPoint at = db.Items[static_cast<size_t>(i)].Cell;
      frames.push_back({at.X, at.Y - FScroll.ScrollPos});
    }
  }
  // 4.13 Selection frames, on the buffer in one pass.
  if (!frames.empty()) {
    TCanvas c(FBackBuffer.View());
    c.Brush.Style = bsClear;
    c.Pen.Width = FFocused ? ThumbSeleWidth : 2;
    c.Pen.Color = FFocused ? ThumbSeleColorOn : ThumbSeleColorOff;
    // Frames wait until all cells are on the buffer. A wide pen reaches outside the thumb, and a
    // neighbour copied later would paint over that part.
    for (const TFrame& f : frames) c.Rectangle(f.X + 1, f.Y, f.X + FThumbSize, f.Y + FThumbSize);
    c.Flush();
  }
  // Cells may be drawn alone later while the grid stays as drawn here
  // (a frame reaches past its cell, so not with frames).
  FDrawnStamp = GridStamp();
  FGridDrawn = frames.empty() && !FOperation.Stop;
}

// Composes one cell in the caller's bitmap and copies it to the back buffer. Returns false,
// leaving the buffer alone, when the cell is outside visible. It only reports through framed that
// a selection frame is due; drawing it is the caller's work. It also writes to the entry:
// PaperSize and Copies can change.
bool TPhoto_Browser::DrawCell(int32_t i, const TRect& visible, TBitmap32& cell, bool& framed) {
  TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(i)];
  const TPoint at = e.Cell;
  if (!Meets(TRect{at.X, at.Y, at.X + FThumbSize, at.Y + FCellHeight}, visible)) return false;
  const int32_t stripH = InfoBarHeight();
  if (const TBitmap32* stored = FImages->Peek(e.ImageId)) cell = *stored;
  else FImages->GetBitmap(e.ImageId, cell);
  // Blit takes only 32-bit pictures, and the height must include the info strip below the thumb,
  // so both are put right before anything is drawn.
  if (cell.PixelFormat() != pf32bit) cell.SetPixelFormat(pf32bit);
  if (cell.Height() != FCellHeight) cell.SetHeight(FCellHeight);
  if (e.PaperSize < 2) e.PaperSize = static_cast<uint16_t>(ps04x06);
  const bool selected = e.Selected != 0;
  TCanvas c(cell.View());
  PaintStrip(c, e, selected, FThumbSize);
  const std::string path = LenStrToStr(e.Path);
  const TPoint pixels = e.PixelSize;
  if (FSmartHelpDPI && FBrowserMode == bmImage) {
    // Pixels are about to be written directly into the cell. What the canvas has drawn so far must
    // be in the bitmap first, or it could land on top later; the other Flush calls in this method
    // serve the same order.
    c.Flush();
    // The strip just painted is wiped and replaced by an icon chosen by resolution class.
    FillRect32(&cell, TRect{0, FThumbSize, FThumbSize, FThumbSize + stripH}, PixelOf(Color()));
    const int32_t cls = TDSP_Effect::ResolutionClass(TDSP_Effect::GetOrderSize(path), pixels);
    const TBitmap32& icon = FDpiIcons[static_cast<size_t>(std::clamp(cls, 0, 2))];
    if (!icon.Empty()) DrawBitmapAlpha(&cell, 0, FThumbSize, &icon, 255);
  }
  if (ShowUsedIcon && !FUsedMark.Empty()) {
    c.Flush();
    // The full path is built from the browser's directory and the bare file name of SourceName,
    // then compared with the used files one by one. A single match puts the mark in the upper
    // right corner.
    const std::string full = FDirectory + FileNamePart(LenStrToStr(e.SourceName));
    if (std::any_of(FUsedFiles.begin(), FUsedFiles.end(), [&](const std::string& u) { return UsedMatch(full, u); }))
      BlendPremultiplied(cell, cell.Width() - FUsedMark.Width(), 0, FUsedMark);
  }
  {
    c.Brush.Style = bsClear;
    if (SmartHelpOn) {
      c.Font.Name = "\xea\xb5\xb4\xeb\xa6\xbc";  // 굴림
      c.Font.Height = -11;
      c.Font.Style = 0;
      c.Font.Color = clGray;
      c.TextOut(2, 2, std::to_string(i));
      if (FBrowserMode == bmOrder) {
        int bars = 0;
        switch (static_cast<TRetouchType>(e.Retouch)) {
          case rtSharpen: bars = 3; break;
          case rtPerfect: bars = 1; break;
          case rtCurve: bars = 2; break;
          default: bars = 0; break;
        }
        c.Brush.Style = bsSolid;
        c.Brush.Color = 0xF9EDD7;
        c.Pen.Color = 0xE2AB45;
        c.Pen.Width = 1;
        // Bars stand on one base line and grow to the right: k = 1 spans y 9 to 11, k = 2 from 6
        // and k = 3 from 3, each 5 pixels further right.
        for (int k = 1; k <= bars; ++k) c.Rectangle(20 + 1 + 5 * k, 12 - 3 * k, 20 + 5 + 5 * k, 11);
        c.Brush.Style = bsClear;
        const std::string name = FDSP->GetOrderName(path, 1);
        const TPoint around[4] = {{2, 13}, {2, 15}, {1, 14}, {3, 14}};
        OutlinedText(c, 0, 0, FileNamePart(name), clBlack, clWhite, around, TPoint{2, 14});
        // A Dpi of 0 or less gives no warning; only a positive value below MinDPI does.
        if (e.Dpi > 0 && e.Dpi < MinDPI) {
          c.Flush();
          const int32_t y = FCellHeight - stripH - 17;
          BlendColorRect(&cell, TRect{0, y, cell.Width(), y + 16}, clBlack);
          if (!FInfoIcon.Empty()) DrawBitmapAlpha(&cell, 2, y + 1, &FInfoIcon, 255);
          c.Font.Height = -12;
          c.Font.Color = clWhite;
          const std::string low = LangTextUtf8(254);
          c.TextOut(17, y + 3, low);
          // Measured with a trailing space, so the outlined number starts clear of the words
          // whatever their length in the current language.
          const int32_t w = c.TextWidth(low + " ");
          const TPoint ar[4] = {{w + 17, y + 3}, {w + 19, y + 3}, {w + 18, y + 2}, {w + 18, y + 4}};
          OutlinedText(c, 0, 0, std::to_string(e.Dpi) + " ppi", clWhite, clRed, ar, TPoint{w + 18, y + 3});
        }
      }
    }
    if (FSmartHelpSize) {
      c.Flush();
      // This clears the same strip as the resolution icon above, so with both helps on the print
      // size is what remains.
      FillRect32(&cell, TRect{0, FThumbSize, FThumbSize, FThumbSize + stripH}, PixelOf(Color()));
      const int32_t ref = ImgDPIType == idtNormal ? ps04x06 : 151;
      const std::string prefix = GetSizeInches(ref, 1) >= 15 ? "[16x20] ~ " : "[2\xeb\xb6\x84\xed\x95\xa0] ~ ";
      const int32_t largest = TDSP_Effect::LargestPrintSize(ref, pixels);
      c.Font.Name = "\xeb\x8f\x8b\xec\x9b\x80";  // 돋움
      c.Font.Height = -11;
      c.Font.Style = 0;
      if (largest > 0) {
        std::string code = GetSizeShortCode(largest);
        // Trims blanks at both ends. For a code of blanks only, the first erase empties the
        // string; then find_last_not_of gives npos, npos + 1 wraps to 0, and the second erase is
        // harmless.
        code.erase(0, code.find_first_not_of(' '));
        code.erase(code.find_last_not_of(' ') + 1);
        c.Font.Color = clBlack;
        c.TextOut(2, FThumbSize + 4, prefix + " [" + code + "]");
      } else {
        c.Font.Color = clRed;
        c.TextOut(2, FThumbSize + 4, " \xec\xb6\x9c\xeb\xa0\xa5 \xeb\xb6\x88\xea\xb0\x80");  // 출력 불가
      }
    }
    c.Brush.Style = bsClear;
    c.Pen.Color = FrameColor;
    c.Pen.Width = 1;
    c.Rectangle(0, 0, FThumbSize, FThumbSize);
    int32_t copies = 0;
    // A count found in the path replaces the stored one before the test below reads it, so a count
    // of 0 there marks the cell as passed. Without one, the entry keeps its copies.
    if (TDSP_Effect::GetOrderCount(path, copies)) e.Copies = copies;
    if (FBrowserMode == bmOrder && (e.Copies == 0 || TDSP_Effect::IsPassMarked(path))) {
      c.Flush();
      const int32_t W = cell.Width(), H = cell.Height();
      // Band and text scale with the cell. For a cell of 160 by 200, a is 50 and b is 16: the band
      // covers x 16 to 144 and y 50 to 100, with a font height of 35. A text of 70 by 40 then
      // starts from x 45 and y 55.
      const int32_t a = H / 4, b = W / 10;
      BlendColorRect(&cell, TRect{b, a, W - b, 2 * a}, clBlack);
      c.Font.Name = "Arial";
      c.Font.Height = -static_cast<int32_t>(0.7 * a);
      c.Font.Style = 0;
      const TSize ext = c.TextExtent("Pass");
      const int32_t x = static_cast<int32_t>((W - ext.cx) / 2.0);
      const int32_t y = static_cast<int32_t>(a + (a - ext.cy) / 2.0);
      const TPoint around[4] = {{x, y + 3}, {x + 2, y + 3}, {x + 1, y + 2}, {x + 1, y + 4}};
      OutlinedText(c, 0, 0, "Pass", clWhite, clRed, around, TPoint{x + 1, y + 3});
    }
    c.Flush();
  }
  Blit(FBackBuffer, at.X, at.Y - FScroll.ScrollPos, cell);
  framed = selected || e.InBand;
  return true;
}

// Gathers the sizes, scroll position, item count and background that the drawn page depends on,
// computed afresh from the current window. RefreshCells compares it with FDrawnStamp, so one
// difference, such as an added item, forces a full redraw.
TPhoto_Browser::TGridStamp TPhoto_Browser::GridStamp() const {
  TPoint size;
  int32_t rows = 0, columns = 1;
  GridMetrics(FImgDB->Count, ClientWidth() - FScrollBar->Width(), size, rows, columns);
  const TPoint v = ViewSize();
  return {v.X, v.Y, ClientWidth(), ClientHeight(), FScroll.ScrollPos, FScroll.PageHeight, columns, FImgDB->Count,
          FThumbSize, FCellHeight, Color()};
}

void TPhoto_Browser::RefreshCells(int32_t first, int32_t last) {
  // Only these cells changed since the grid was drawn: each is drawn on the
  // buffer and rendered alone. Anything else redraws the whole grid.
  TImgDB& db = *FImgDB;
  first = std::max(first, 1);
  last = std::min(last, db.Count);
  bool alone = FGridDrawn && !FDirty && GridStamp() == FDrawnStamp;
  for (int32_t i = first; alone && i <= last; ++i) {
    const TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    // DrawCell does not draw frames and there is no frame pass here, so a selected or banded cell
    // would lose its frame if drawn alone.
    alone = e.Selected == 0 && !e.InBand;
  }
  if (!alone) {
    Refresh();
    return;
  }
  const TRect visible{0, FScroll.ScrollPos, FScroll.VirtualWidth, FScroll.ScrollPos + FScroll.PageHeight};
  TBitmap32 cell;
  for (int32_t i = first; i <= last; ++i) {
    bool framed = false;
    if (!DrawCell(i, visible, cell, framed)) continue;
    if (cell.Width() != FThumbSize) {  // it may reach into a neighbour
      Refresh();
      return;
    }
    const TPoint at = db.Items[static_cast<size_t>(i)].Cell;
    const int32_t y = at.Y - FScroll.ScrollPos;
    // The cell's place is turned into window coordinates by taking off the scroll position; only
    // that rectangle is repainted, from the updated buffer.
    InvalidateRect(TRect{at.X, y, at.X + cell.Width(), y + cell.Height()});
  }
  UpdateCountPanels();
}

// Brings the window up to date from the back buffer, redrawing the buffer only when FDirty is set.
// Plain repaints, such as those asked for by RefreshCells, therefore cost little more than a copy.
void TPhoto_Browser::Paint() {
  const bool empty = FImgDB->Count == 0;
  if (FDirty) {
    DrawGrid();
    if (empty && OnEmpty) OnEmpty(this);
  }
  // Scroll bar sync. Its range follows at once; a change of its place or
  // of whether it shows waits until the paint is over (a child shown or
  // moved inside a paint starts a paint of its own on the same window).
  if (!FScroll.ScrollNeeded) {
    FScroll.ScrollPos = 0;
    if (FScrollBar->Visible()) Application.PostCall(this, [this] { FScrollBar->SetVisible(false); });
  } else {
    const int32_t left = ClientWidth() - FScrollBar->Width(), width = FScrollBar->Width(), height = FScroll.PageHeight;
    // The position goes to 0 before the range changes, so the old position cannot lie beyond a
    // smaller new Max; the real one follows once range and page size are set.
    FScrollBar->SetPosition(0);
    FScrollBar->SetMax(FScroll.VirtualHeight);
    FScrollBar->SetPageSize(FScroll.PageHeight);
    FScrollBar->SetPosition(FScroll.ScrollPos);
    if (!FScrollBar->Visible() || FScrollBar->Left() != left || FScrollBar->Top() != 0 ||
        FScrollBar->Width() != width || FScrollBar->Height() != height)
      Application.PostCall(this, [this] {
        // Checked again because the call runs after the paint, when a later redraw may already
        // have found that everything fits. The bounds are read anew for the same reason.
        if (!FScroll.ScrollNeeded) return;
        FScrollBar->SetBounds(ClientWidth() - FScrollBar->Width(), 0, FScrollBar->Width(), FScroll.PageHeight);
        FScrollBar->SetVisible(true);
      });
  }
  // Splash, centred in the buffer.
  if (empty && !FSplashBmp.Empty()) {
    const int32_t x = RoundHalfEven((FBackBuffer.Width() - FSplashBmp.Width()) / 2.0);
    const int32_t y = RoundHalfEven((FBackBuffer.Height() - FSplashBmp.Height()) / 2.0);
    TBitmap32 splash = FSplashBmp;
    if (splash.PixelFormat() != pf32bit) splash.SetPixelFormat(pf32bit);
    // Blit copies the alpha byte too, so it is set to opaque first. This is done on a copy, which
    // leaves FSplashBmp as it was.
    SetBitmapAlpha(&splash, 255);
    Blit(FBackBuffer, x, y, splash);
  }
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = ColorToRGB(Color());
  // The colour where the buffer does not reach.
  const TRect client = ClientRect();
  const int32_t bw = FBackBuffer.Width(), bh = FBackBuffer.Height();
  // Two rectangles that do not overlap: the full height to the right of the buffer, then the part
  // below it, no wider than the buffer.
  c.FillRect(TRect{bw, 0, client.Right, client.Bottom});
  c.FillRect(TRect{0, bh, std::min(bw, client.Right), client.Bottom});
  if (FBandActive) {
    // The band goes on a copy: the buffer stays clean for the next paint.
    TBitmap32 shown = FBackBuffer;
    // The band may be dragged in any direction, so its corners are sorted, then moved from grid to
    // buffer coordinates. Dragged from y 700 up to 500 with ScrollPos 450, it becomes Top 50 and
    // Bottom 250.
    TRect r{std::min(FBandRect.Left, FBandRect.Right), std::min(FBandRect.Top, FBandRect.Bottom) - FScroll.ScrollPos,
            std::max(FBandRect.Left, FBandRect.Right), std::max(FBandRect.Top, FBandRect.Bottom) - FScroll.ScrollPos};
    r.Left = std::clamp(r.Left, 1, shown.Width() - 1);
    r.Right = std::clamp(r.Right, 1, shown.Width() - 1);
    r.Top = std::clamp(r.Top, 1, shown.Height() - 1);
    r.Bottom = std::clamp(r.Bottom, 1, shown.Height() - 1);
    BlendColorRect(&shown, r, 0xEFE0E0);
    {
      TCanvas bc(shown.View());
      bc.Brush.Style = bsClear;
      bc.Pen.Color = 0x6A240A;
      bc.Pen.Width = 1;
      // Rectangle leaves out its right and bottom edges, hence the added 1, which puts the outline
      // on r.Right and r.Bottom.
      bc.Rectangle(r.Left, r.Top, r.Right + 1, r.Bottom + 1);
      bc.Flush();
    }
    c.Draw(0, 0, shown.View());
  } else {
    c.Draw(0, 0, FBackBuffer.View());
  }
  FDirty = false;
  if (OnFileSelectedCnt) OnFileSelectedCnt(this, SelectedKinds());
}

// Finds the cell under p, given in grid coordinates with the scroll position included. Returns its
// number and, if asked, a copy of its entry. kind is 1 on the picture, 2 on the info area and 0
// elsewhere in the cell. Outside all cells it returns 0 and clears the entry.
int32_t TPhoto_Browser::HitTest(TPoint p, uint8_t& kind, TImgDBEntry* entry) const {
  kind = 0;
  const TImgDB& db = *FImgDB;
  for (int32_t i = 1; i <= db.Count; ++i) {
    const TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    const TPoint at = e.Cell;
    // Both edges count as inside. Where two cells share an edge, the one with the lower number is
    // found.
    if (p.X < at.X || p.Y < at.Y || p.X > at.X + FThumbSize || p.Y > at.Y + FCellHeight) continue;
    const TPoint r{p.X - at.X, p.Y - at.Y};
    // A file its loader refused has no picture: its blank square stands in,
    // so it can be chosen and dragged (the drop says why it is not used).
    const bool blank = e.ThumbExtent.X <= 0 || e.ThumbExtent.Y <= 0;
    const TPoint off = blank ? TPoint{0, 0} : e.ThumbOffset, ext = blank ? TPoint{FThumbSize, FThumbSize} : e.ThumbExtent;
    if (r.X >= off.X && r.Y >= off.Y && r.X <= off.X + ext.X && r.Y <= off.Y + ext.Y) kind = 1;
    // Tested after the picture, so the info area wins where the two overlap.
    if (r.X >= FInfoRect.Left && r.Y >= FInfoRect.Top && r.X <= FInfoRect.Right && r.Y <= FInfoRect.Bottom) kind = 2;
    if (entry) *entry = e;
    return i;
  }
  if (entry) ClearEntry(*entry);
  return 0;
}

// Tells where a cell lies relative to the page: 1 above or cut at the top, 2 fully visible, 3
// below or cut at the bottom. The result is 0 for an invalid index and for a cell that sticks out
// at both ends. With 1 and 3, adding delta to ScrollPos brings the cell into view with a gap
// beside it.
int32_t TPhoto_Browser::CellVisibility(int32_t index, int32_t& delta) const {
  delta = 0;
  if (index < 1 || index > FImgDB->Count) return 0;
  const TPoint at = FImgDB->Items[static_cast<size_t>(index)].Cell;
  const int32_t top = at.Y, bottom = top + FCellHeight;
  const int32_t v0 = FScroll.ScrollPos, v1 = FScroll.ScrollPos + FScroll.PageHeight;
  auto inside = [&](int32_t y) { return y >= v0 && y <= v1; };
  int32_t result = 0;
  if (top < v0 && bottom < v0) {
    result = 1;
    // With ScrollPos 300, gap 10 and a cell top at 200, delta is -110. The new position 190 shows
    // the cell 10 pixels below the upper edge.
    delta = top - v0 - FGap;
  }
  if (top <= v0 && inside(bottom)) {
    result = 1;
    delta = top - v0 - FGap;
  }
  if (inside(top) && inside(bottom)) result = 2;
  if (inside(top) && bottom > v1) {
    result = 3;
    // With the page ending at 900, gap 10 and a cell bottom at 980, delta is 90, so the page then
    // ends at 990.
    delta = bottom + FGap - v1;
  }
  if (top > v1 && bottom > v1) {
    result = 3;
    delta = bottom + FGap - v1;
  }
  return result;
}

void TPhoto_Browser::ScrollStep(uint8_t direction, int32_t amount) {
  // Direction 0 scrolls up and any other value down. The amount is in wheel units, which
  // DoMouseWheel halves: 120 moves the grid 60 pixels.
  DoMouseWheel(0, direction == 0 ? amount : -amount, TPoint{});
}

bool TPhoto_Browser::DoMouseWheel(TShiftState, int32_t WheelDelta, TPoint) {
  ResetHover();
  if (!FScroll.ScrollNeeded) return true;
  HideInfoBar();
  // A positive delta moves towards the top. The result is kept within the grid: with VirtualHeight
  // 1000, PageHeight 600 and position 380, a delta of -120 asks for 440 and gets 400.
  const int32_t p = FScroll.ScrollPos - RoundHalfEven(WheelDelta / 2.0);
  if (p < 0) FScroll.ScrollPos = 0;
  else if (p + FScroll.PageHeight < FScroll.VirtualHeight) FScroll.ScrollPos = p;
  else FScroll.ScrollPos = FScroll.VirtualHeight - FScroll.PageHeight;
  FDirty = true;
  Invalidate();
  return true;
}

void TPhoto_Browser::ScrollBarScroll(TComponent*, TScrollCode, int32_t& pos) {
  int32_t p = pos;
  if (FScrollBar->Max() < FScrollBar->PageSize() + p) p = FScrollBar->Max() - FScrollBar->PageSize() + 1;
  if (CanFocus()) SetFocus();
  // The bar's pos argument is only read. The next Paint writes FScroll.ScrollPos back to the bar,
  // so this field decides what both show.
  FScroll.ScrollPos = p;
  FDirty = true;
  Invalidate();
}

void TPhoto_Browser::Resize() {
  HideInfoBar();
  DebugInfo("MAX:" + std::to_string(FScrollBar->Max()) + "Page:" + std::to_string(FScrollBar->PageSize()));
  // Column count and page size follow the window, so the old buffer cannot be reused.
  FDirty = true;
  TCustomControl::Resize();
  Invalidate();
}

void TPhoto_Browser::DoEnter() {
  FFocused = true;
  // Frame width and colour depend on FFocused, so the buffer must be redrawn. An empty grid has no
  // frames and a plain repaint is enough.
  if (FImgDB->Count > 0) FDirty = true;
  Invalidate();
  TCustomControl::DoEnter();
}

void TPhoto_Browser::DoExit() {
  FFocused = false;
  if (FImgDB->Count > 0) FDirty = true;
  Invalidate();
  TCustomControl::DoExit();
}

// Restarts the wait for a preview. State, LastFileName and LastPoint are kept, so HoverTick can
// still notice that an open preview has to close.
void TPhoto_Browser::ResetHover() {
  FHint.Count = 0;
  FHint.FileName.clear();
  FHint.Point = {0, 0};
}

void TPhoto_Browser::HoverMoved(int32_t x, int32_t y, int32_t index, uint8_t kind) {
  // Each move restarts the count, so the threshold measures ticks since the last one. Off a
  // picture the file name stays empty, which stops HoverTick from opening a preview.
  ResetHover();
  FHint.Point = {x, y};
  if (kind == 1 && index >= 1 && index <= FImgDB->Count) {
    const TPoint at = FImgDB->Items[static_cast<size_t>(index)].Cell;
    FHint.FileName = EntryFileName(index);
    // Kept in window coordinates, as HoverTick passes the lower right corner to ClientToScreen to
    // place the preview.
    FHint.CellRect = {at.X, at.Y - FScroll.ScrollPos, at.X + FThumbSize, at.Y + FCellHeight - FScroll.ScrollPos};
  }
}

// Advances the preview by one step. State 0 waits, 1 opens the preview, 2 holds it, 3 closes it,
// and the next tick returns to 0. States 1 and 3 raise OnHintPreview; 0 and 2 stay quiet.
void TPhoto_Browser::HoverTick() {
  THintInfo& h = FHint;
  ++h.Count;
  switch (h.State) {
    case 0:
      // Comparing with LastFileName keeps the same picture from opening again after its preview
      // closed; another file has to be shown in between.
      if (h.Count >= h.Threshold && !h.FileName.empty() && h.FileName != h.LastFileName) {
        h.State = 1;
        h.LastFileName = h.FileName;
        h.LastPoint = h.Point;
      }
      break;
    case 1:
    case 2:
      // Small movements keep the preview open. Opened at (100, 100), it stays at (104, 103) and
      // closes at (105, 100).
      if (std::abs(h.LastPoint.X - h.Point.X) < 5 && std::abs(h.LastPoint.Y - h.Point.Y) < 5) h.State = 2;
      else h.State = 3;
      break;
    default: h.State = 0; break;
  }
  // A pressed button overrides whatever was decided above, so no preview opens or stays open
  // during a drag.
  if (FMouseDown) h.State = 3;
  const TPoint xy = ClientToScreen(TPoint{h.CellRect.Right, h.CellRect.Bottom});
  if (!OnHintPreview) return;
  if (h.State == 1) OnHintPreview(this, xy, true, h.FileName);
  else if (h.State == 3) OnHintPreview(this, xy, false, h.FileName);
}

void TPhoto_Browser::HoverTimer() {
  if (!OnHintPreview) return;
  HoverTick();
  if (HoverAllowed && HoverAllowed()) {
    HoverTick();
  } else {
    // Reached when HoverAllowed is unset or says no. The wait starts over and the preview is
    // withdrawn at once, with an empty file name.
    ResetHover();
    OnHintPreview(this, TPoint{0, 0}, false, "");
  }
}

}  // namespace VCL_PhotoBrowser
