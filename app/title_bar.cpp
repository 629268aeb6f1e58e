/*
 * Draws the title bar and turns mouse presses on it into item clicks, a double-click event or a
 * window move. ItemRect is the common geometry: ItemAt uses it for hit testing and Paint for the
 * window buttons and the version label, while both take the menu positions from MenuRects. The
 * setters only store state and call Invalidate, and the next Paint shows it.
 */
#include "app/title_bar.h"

#include "app/editor/glyphs.h"
#include "imaging/bitmap32_ops.h"

#include <QWidget>
#include <algorithm>
#include <QWindow>

namespace {

// Menu captions, Korean as the shop names its pages.
const char* const Captions[] = {"홈", "포인트", "대리점", "주문조회", "공지사항", "편집"};
// Captions and rectangles are indexed by TTitleItem from tiHome (0) to tiEdit (5), so both tables
// and the enum must keep the same order and length.
const TRect MenuRects[] = {{151, 10, 168, 30}, {179, 10, 240, 30}, {253, 10, 314, 30},
                           {320, 10, 370, 30}, {380, 10, 431, 30}, {443, 10, 470, 30}};

constexpr TColor BarColor = 0x00363636;
constexpr TColor TextColor = 0x00E1E1E1;
constexpr TColor VersionColor = 0x00626262;

}  // namespace

// Items start visible except the edit entry, which stays hidden until SetItemVisible shows it.
TTitleBar::TTitleBar(TComponent* AOwner) : TCustomControl(AOwner) {
  for (bool& v : FVisible) v = true;
  FVisible[tiEdit] = false;
  SetColor(BarColor);
}

void TTitleBar::SetItemVisible(TTitleItem item, bool visible) {
  // The range check keeps tiNone (-1) and tiCount from indexing outside FVisible; an unchanged
  // state causes no repaint.
  if (item <= tiNone || item >= tiCount || FVisible[item] == visible) return;
  FVisible[item] = visible;
  Invalidate();
}

void TTitleBar::SetVersionText(const std::string& text) {
  FVersion = text;
  Invalidate();
}

void TTitleBar::SetMaximized(bool maximized) {
  FMaximized = maximized;
  Invalidate();
}

// Window buttons and version label are measured from the right edge, so they follow a resize,
// while the menu stays fixed at the left. At width 1000 the close button spans 965 to 986 and the
// version label 863 to 911. Values outside the enum's items give an empty rectangle, which no
// point can hit.
TRect TTitleBar::ItemRect(TTitleItem item) const {
  const int32_t w = Width();
  switch (item) {
    case tiMinimize: return {w - 79, 10, w - 58, 30};
    case tiMaximize: return {w - 57, 10, w - 36, 30};
    case tiClose: return {w - 35, 10, w - 14, 30};
    case tiVersion: {
      const int32_t right = w - 79 - 10;
      return {right - 48, 12, right, 28};
    }
    default:
      if (item >= tiHome && item <= tiEdit) return MenuRects[item];
      return {0, 0, 0, 0};
  }
}

// Hidden items are skipped, so a press on their place counts as background. Right and bottom edges
// are exclusive, and the first match in enum order wins.
TTitleItem TTitleBar::ItemAt(int32_t x, int32_t y) const {
  for (int i = 0; i < tiCount; ++i) {
    const auto item = static_cast<TTitleItem>(i);
    const TRect r = ItemRect(item);
    if (FVisible[i] && x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom) return item;
  }
  return tiNone;
}

void TTitleBar::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  const TTitleItem item = ItemAt(X, Y);
  if (item != tiNone) {
    // The version label reacts to any mouse button, the other items only to the left one. A press
    // on an item ends here either way, so it can't start a window move.
    if (OnItemClick && (Button == mbLeft || item == tiVersion)) OnItemClick(item);
    return;
  }
  if (Button != mbLeft) return;
  if (Shift & ssDouble) {
    if (OnBackgroundDblClick) OnBackgroundDblClick();
    return;
  }
  // The window system takes over the drag from here. A maximised window is not moved, and the
  // handle is null as long as no native window exists.
  if (!FMaximized)
    if (QWindow* window = Widget()->window()->windowHandle()) window->startSystemMove();
}

void TTitleBar::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = BarColor;
  c.FillRect(ClientRect());
  c.Brush.Style = bsClear;
  c.Font.Name = "맑은 고딕";
  c.Font.PixelHeight = 12;
  c.Font.Color = TextColor;
  for (int i = tiHome; i <= tiEdit; ++i) {
    if (!FVisible[i]) continue;
    TRect r = MenuRects[i];
    c.DrawText(Captions[i], r, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  }
  const TEditorGlyph windowGlyphs[] = {egMinimize, FMaximized ? egRestore : egMaximize, egClose};
  for (int i = tiMinimize; i <= tiClose; ++i) {
    const TRect r = ItemRect(static_cast<TTitleItem>(i));
    // Centres a 12 by 12 glyph: a 21 by 20 button gives the box 4, 4, 16, 16.
    const int32_t w = r.Right - r.Left, h = r.Bottom - r.Top, d = 6;
    TBitmap32 picture(w, h, pf32bit);
    // TColor keeps red in the low byte and the bitmap keeps blue there, so the two are swapped and
    // full opacity is added. The present grey looks the same either way; another BarColor would
    // not.
    FillRect32(&picture, TRect{0, 0, w, h}, 0xFF000000u | ((BarColor & 0xFF) << 16) | (BarColor & 0xFF00) |
                                                ((BarColor >> 16) & 0xFF));
    DrawEditorGlyph(picture, TRect{w / 2 - d, h / 2 - d, w / 2 + d, h / 2 + d}, windowGlyphs[i - tiMinimize],
                    TextColor);
    c.Draw(r.Left, r.Top, picture.View());
  }
  c.Font.Name = "Arial";
  c.Font.Color = VersionColor;
  TRect v = ItemRect(tiVersion);
  c.DrawText(FVersion, v, DT_RIGHT | DT_VCENTER | DT_SINGLELINE);
}
