/*
 * Runs a scroll bar that is either a native child control or drawn by a renderer into a back
 * buffer. TScrollBarEx holds the master values, limits them and sends them to the side in use. In
 * the drawn styles, mouse events go to the renderer, which turns travel into a position and
 * reports it; both sides report to DoBarScroll, which stores the position and then calls the
 * consumer. Changes only mark the buffer as dirty, and the next paint renders it before copying it
 * to the screen.
 */
#include "controls/scroll_bar_ex.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "controls/skin_pictures.h"

// ---------------------------------------------------------------- renderer

TScrollBar_Render::TScrollBar_Render(TScrollBarEx* owner) : FOwner(owner) {
  TBitmap32 v, h;
  LoadSkinBitmap("SCRL_VERT", v);
  LoadSkinBitmap("SCRL_HORZ", h);
  // An empty skin is allowed: SkinThumb then returns an empty picture and no thumb is drawn.
  FSkinVert = std::move(v);
  FSkinHorz = std::move(h);
}

TScrollBar_Render::~TScrollBar_Render() = default;

void TScrollBar_Render::SetSkins(const TBitmap32& vert, const TBitmap32& horz) {
  // SkinThumb reads whole 32-bit pixels, so other formats are converted on the way in.
  FSkinVert = As32WithAlpha(vert);
  FSkinHorz = As32WithAlpha(horz);
  FOwner->Redraw(0);
}

int32_t TScrollBar_Render::TrackLength() const {
  // Measures the control and not the buffer, so a drag uses the current length even when the
  // buffer has not been resized yet.
  return FKind == sbHorizontal ? FOwner->Width() : FOwner->Height();
}

void TScrollBar_Render::ThumbGeometry(TRect& track, TRect& thumb) const {
  const TBitmap32& buf = FOwner->BackBuffer();
  track = TRect{0, 0, buf.Width(), buf.Height()};
  const int32_t len = FKind == sbHorizontal ? track.Width() : track.Height();
  // Keeps the divisor above zero when the maximum is 0 or less.
  const double r = std::max(static_cast<double>(FMax), 0.0001);
  // Maximum 200, page 50 and position 100 on a track of 120 give s = 60 and t = 30, a thumb from
  // 60 to 90.
  const int32_t s = std::max(0, static_cast<int32_t>(std::trunc(FPosition / r * len)));
  // A small page would give a thumb too short to see or grab, so 15 pixels is the least length.
  const int32_t t = std::max(static_cast<int32_t>(std::trunc(FPageSize / r * len)), 15);
  if (FKind == sbHorizontal) {
    thumb = TRect{s, track.Top, s + t, track.Bottom};
    // The least length can push the thumb past the end. Position 199 of 200 with page 1 on 120
    // pixels gives 119 to 134, which is moved back to 105 to 120.
    if (thumb.Right > track.Right) thumb = TRect{track.Right - t, track.Top, track.Right, track.Bottom};
  } else {
    thumb = TRect{track.Left, s, track.Right, s + t};
    if (thumb.Bottom > track.Bottom) thumb = TRect{track.Left, track.Bottom - t, track.Right, track.Bottom};
  }
}

void TScrollBar_Render::Render() {
  if (!FOwner->Visible()) return;
  TBitmap32& buf = FOwner->BackBuffer();
  if (buf.Empty()) return;
  TRect track, thumb;
  ThumbGeometry(track, thumb);
  const int32_t len = FKind == sbHorizontal ? track.Width() : track.Height();
  if (len == 0) return;
  TCanvas& c = FOwner->BufferCanvas();
  // Bound for one render only, since Resize and Paint can change the buffer's size between
  // renders.
  c.Bind(buf.View());
  bool defaultDraw = true;
  if (FOwner->OnCustomDraw) {
    // With a handler the flag starts as false, so the built-in drawing is skipped unless the
    // handler turns it on.
    defaultDraw = false;
    FOwner->OnCustomDraw(FOwner, track, thumb, defaultDraw);
  }
  if (defaultDraw) {
    c.Brush.Style = bsSolid;
    if (!FTransparent) {
      c.Brush.Color = FBackGround;
      c.FillRect(track);
    }
    if (FStyle == 2) {
      // DrawSkinThumb opens a second canvas on the same buffer. The background fill has to be
      // finished first, or it could land on top of the thumb.
      c.Flush();
      DrawSkinThumb(thumb);
    } else {
      DrawRectThumb(c, thumb);
    }
  }
  c.Unbind();
}

void TScrollBar_Render::DrawRectThumb(TCanvas& c, const TRect& thumb) {
  c.Brush.Color = FPressed ? FScrollPress : FScrollNormal;
  c.FillRect(thumb);
}

// Builds a thumb of the wanted length from pieces of the skin. Two pixels at each end are kept as
// caps, skin pixel 2 is repeated between them, and skin pixels 2 to 10 are laid over the middle as
// a grip. Positions are counted along and across the bar, so one path serves both directions.
TBitmap32 TScrollBar_Render::SkinThumb(int32_t length) const {
  const bool horz = FKind == sbHorizontal;
  // Taken as a copy, so darkening for a press does not change the stored skin.
  TBitmap32 skin = horz ? FSkinHorz : FSkinVert;
  if (skin.Empty()) return TBitmap32();
  if (FPressed) {
    uint8_t* p = skin.Bits();
    // Takes 20 from each byte and stops at 0 instead of wrapping round: 200 becomes 180, 15
    // becomes 0.
    for (size_t i = 0; i < skin.ByteSize(); ++i) p[i] = p[i] > 20 ? static_cast<uint8_t>(p[i] - 20) : 0;
  }
  // The length is not capped above: a long track gets a long thumb.
  const int32_t along = std::max(3, length);
  const int32_t across = std::max(3, horz ? skin.Height() : skin.Width());
  const int32_t skinAlong = horz ? skin.Width() : skin.Height();
  const int32_t skinAcross = horz ? skin.Height() : skin.Width();
  TBitmap32 out(horz ? along : across, horz ? across : along, pf32bit);
  auto src = [&](int32_t a, int32_t c) -> uint32_t {
    // A skin smaller than the fixed offsets repeats its edge pixel instead of being read out of
    // range.
    a = std::clamp(a, 0, skinAlong - 1);
    c = std::clamp(c, 0, skinAcross - 1);
    return horz ? skin.Pixel(a, c) : skin.Pixel(c, a);
  };
  auto put = [&](int32_t a, int32_t c, uint32_t v) {
    if (a < 0 || a >= along) return;
    if (horz) out.Pixel(a, c) = v; else out.Pixel(c, a) = v;
  };
  for (int32_t c = 0; c < across; ++c) {
    put(0, c, src(0, c));
    put(1, c, src(1, c));
    for (int32_t a = 2; a <= along - 3; ++a) put(a, c, src(2, c));
    // At length 3 this replaces pixel 1 of the front cap, so the end cap wins where the two meet.
    put(along - 2, c, src(skinAlong - 2, c));
    put(along - 1, c, src(skinAlong - 1, c));
    // Length 14 is the first with room for the grip: it starts at 2 and ends at 10, clear of both
    // caps. At length 30 it covers 10 to 18.
    if (along > 13) {
      const int32_t start = (along - 9) / 2;
      for (int32_t i = 0; i < 9; ++i) put(start + i, c, src(2 + i, c));
    }
  }
  return out;
}

void TScrollBar_Render::DrawSkinThumb(const TRect& thumb) {
  const int32_t length = FKind == sbHorizontal ? thumb.Width() : thumb.Height();
  TBitmap32 out = SkinThumb(length);
  if (out.Empty()) return;
  TBitmap32& buf = FOwner->BackBuffer();
  TCanvas c(buf.View());
  c.Draw(thumb.Left, thumb.Top, out.View());
}

// Works from the start of the drag and the whole travel, not from the last move, so rounding
// losses do not add up on the way.
int32_t TScrollBar_Render::DragPosition(int32_t startPosition, int32_t travel) const {
  const int32_t len = TrackLength();
  if (len <= 0) return startPosition;
  // Maximum 200, track 120 and a travel of 30 from position 40 give 200 * 30 / 120 + 40 = 90.
  int32_t p = static_cast<int32_t>(std::trunc(std::max(static_cast<double>(FMax), 0.001) * travel / len + startPosition));
  if (p < 0) p = 0;
  // The position is the start of the page, so with page 50 of 200 it ends at 150.
  if (p + FPageSize >= FMax) p = FMax - FPageSize;
  return p;
}

void TScrollBar_Render::Report(int32_t pos) {
  // The handler gets a local copy to write to, because DoBarScroll puts the accepted position back
  // into its argument.
  int32_t p = pos;
  if (OnScroll) OnScroll(FOwner, scTrack, p);
}

void TScrollBar_Render::MouseDown(int32_t X, int32_t Y) {
  if (!FOwner->Visible() || !FEnabled) return;
  const TBitmap32& buf = FOwner->BackBuffer();
  const int32_t w = std::max(buf.Width(), FOwner->Width()), h = std::max(buf.Height(), FOwner->Height());
  if (X < 0 || Y < 0 || X > w || Y > h) return;
  FPressed = true;
  // These two values are the fixed origin for the moves that follow. A press anywhere on the bar
  // starts a drag, and the thumb does not jump to the pointer.
  FPressCoord = FKind == sbHorizontal ? X : Y;
  FPressPosition = FPosition;
  FOwner->Redraw(0);
  // Reported even though nothing has moved, so the consumer hears of the press as well; MouseUp
  // does the same.
  Report(FPosition);
}

void TScrollBar_Render::MouseMove(int32_t X, int32_t Y) {
  if (!FOwner->Visible() || !FEnabled || !FPressed) return;
  const int32_t travel = (FKind == sbHorizontal ? X : Y) - FPressCoord;
  const int32_t p = DragPosition(FPressPosition, travel);
  if (p == FPosition) return;
  // Stored before reporting. The bar sends the position back through SetPosition, which then finds
  // it equal and stops there.
  FPosition = p;
  FOwner->Redraw(0);
  Report(FPosition);
}

void TScrollBar_Render::MouseUp(int32_t, int32_t) {
  if (!FOwner->Visible() || !FEnabled) return;
  FPressed = false;
  FOwner->Redraw(0);
  Report(FPosition);
}

void TScrollBar_Render::SetStyle(int32_t style) {
  if (style == FStyle) return;
  FStyle = style;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetTransparent(bool v) {
  if (v == FTransparent) return;
  FTransparent = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetEnabled(bool v) {
  FEnabled = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetKind(TScrollBarKind v) {
  if (v == FKind) return;
  // Set before the bar is told, because the bar's SendState can call this setter again and the
  // equality test then ends the round.
  FKind = v;
  if (FOwner->Kind() != v) FOwner->SetKind(v);
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetMax(int32_t v) {
  FMax = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetPageSize(int32_t v) {
  if (v == FPageSize) return;
  FPageSize = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetPosition(int32_t v) {
  if (v < 0) v = 0;
  if (v + FPageSize >= FMax) v = FMax - FPageSize;
  // Needed a second time, because a page larger than the maximum makes the difference negative:
  // maximum 10 and page 30 give -20, which becomes 0.
  if (v < 0) v = 0;
  if (v == FPosition) return;
  FPosition = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetBackGround(TColor v) {
  FBackGround = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetScrollNormal(TColor v) {
  FScrollNormal = v;
  FOwner->Redraw(0);
}
void TScrollBar_Render::SetScrollPress(TColor v) {
  FScrollPress = v;
  FOwner->Redraw(0);
}

// ---------------------------------------------------------------- bar

TScrollBarEx::TScrollBarEx(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(Left(), Top(), 121, 17);
  FBuffer = TBitmap32(Width(), Height(), pf32bit);
  FNative = new TScrollBar(this);
  FNative->SetAlign(alClient);
  FNative->SetKind(FKind);
  FNative->SetParams(FPosition, 0, FMax);
  FNative->SetPageSize(FPageSize);
  FNative->SetPosition(FPosition);
  FNative->SetVisible(false);
  // Both sides report to the same method, so the consumer gets the same event in every style.
  FNative->OnScroll = [this](TComponent* s, TScrollCode code, int32_t& pos) { DoBarScroll(s, code, pos); };
  FRender = std::make_unique<TScrollBar_Render>(this);
  FRender->SetKind(FKind);
  FRender->SetMax(FMax);
  FRender->SetPosition(FPosition);
  FRender->SetPageSize(FPageSize);
  FRender->SetTransparent(FTransparent);
  FRender->SetBackGround(FBackGround);
  FRender->SetScrollNormal(FScrollNormal);
  FRender->SetScrollPress(FScrollPress);
  FRender->OnScroll = [this](TComponent* s, TScrollCode code, int32_t& pos) { DoBarScroll(s, code, pos); };
}

TScrollBarEx::~TScrollBarEx() {
  BeginDestroy();
  // The renderer keeps a pointer to this bar, so it goes while the bar's members still exist. The
  // canvas is released from the buffer for the same reason, as members are destroyed after this
  // body.
  FRender.reset();
  FBufferCanvas.Unbind();
}

// Copies the master values to the side in use. The other side can hold old values until SetUIStyle
// switches to it.
void TScrollBarEx::SendState() {
  if (FUIStyle == sbuNative) {
    FNative->SetEnabled(FOwnEnabled);
    FNative->SetKind(FKind);
    FNative->SetParams(FPosition, 0, FMax);
    FNative->SetPageSize(FPageSize);
    FNative->SetPosition(FPosition);
    FNative->SetSmallChange(FSmallChange);
  } else {
    FRender->SetEnabled(FOwnEnabled);
    FRender->SetKind(FKind);
    // Maximum and page go before the position, which the renderer limits by its own copies. Going
    // from maximum 100 to 500, a position of 400 sent first would be cut to the old range.
    FRender->SetMax(FMax);
    FRender->SetPageSize(FPageSize);
    FRender->SetPosition(FPosition);
    FRender->SetBackGround(FBackGround);
    FRender->SetScrollNormal(FScrollNormal);
    FRender->SetScrollPress(FScrollPress);
  }
  FRender->SetTransparent(FTransparent);
}

void TScrollBarEx::SetEnabled(bool enabled) {
  // Own flag: the control stays enabled underneath and keeps the mouse.
  FOwnEnabled = enabled;
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetUIStyle(TsbrUIStyle style) {
  FUIStyle = style;
  if (style == sbuNative) {
    if (!FNative->Parent()) FNative->SetParent(this);
    FNative->SetVisible(true);
    // Brings the child back over the bar after a drawn style has moved its top to -10000.
    AlignControls();
  } else {
    FNative->SetVisible(false);
    FNative->SetTop(-10000);
    // Render draws the skin thumb for 2 and a plain rectangle for any other value.
    FRender->SetStyle(style == sbuBmpLT ? 2 : 1);
    if (style == sbuBmpLT) {
      // Only the thickness follows the skin; the length of the bar stays as it is.
      if (FKind == sbHorizontal && !FRender->SkinHorz().Empty()) SetHeight(FRender->SkinHorz().Height());
      if (FKind == sbVertical && !FRender->SkinVert().Empty()) SetWidth(FRender->SkinVert().Width());
    }
  }
  // The newly shown side gets the current values, not what it last saw.
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetTransparent(bool v) {
  FTransparent = v;
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetSkinThick(int32_t v) {
  FSkinThick = v;
  Redraw(0);
}

void TScrollBarEx::SetKind(TScrollBarKind v) {
  if (v == FKind) return;
  FKind = v;
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetMax(int32_t v) {
  FMax = v;
  // Keep PageSize and Position inside the new range.
  FPageSize = std::clamp(FPageSize, 0, std::max(0, FMax));
  FPosition = std::clamp(FPosition, 0, std::max(0, FMax - FPageSize));
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetPageSize(int32_t v) {
  FPageSize = std::clamp(v, 0, std::max(0, FMax));
  FPosition = std::clamp(FPosition, 0, std::max(0, FMax - FPageSize));
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetPosition(int32_t v) {
  const int32_t hi = FMax - FPageSize;
  // std::clamp needs its bounds in order, so a negative upper end is handled apart and gives 0.
  FPosition = hi < 0 ? 0 : std::clamp(v, 0, hi);
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetSmallChange(int32_t v) {
  FSmallChange = v;
  // The renderer takes no small step. In a drawn style the value waits in the field until
  // SendState passes it to the native bar.
  if (FUIStyle == sbuNative) FNative->SetSmallChange(v);
  Redraw(0);
}

void TScrollBarEx::SetBackGround(TColor v) {
  FBackGround = v;
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetScrollNormal(TColor v) {
  FScrollNormal = v;
  SendState();
  Redraw(0);
}

void TScrollBarEx::SetScrollPress(TColor v) {
  FScrollPress = v;
  SendState();
  Redraw(0);
}

// Mode 0 asks for a later paint and mode 1 paints at once; any other value only marks the buffer
// as dirty.
void TScrollBarEx::Redraw(int32_t mode) {
  FDirty = true;
  if (mode == 0) Invalidate();
  else if (mode == 1) Repaint();
}

void TScrollBarEx::DoBarScroll(TComponent*, TScrollCode ScrollCode, int32_t& ScrollPos) {
  // Limits the position and sends it to the side in use before OnScroll runs, so a handler that
  // reads the bar finds the new value.
  SetPosition(ScrollPos);
  // Consumers get the position the bar took.
  ScrollPos = FPosition;
  if (OnScroll) OnScroll(this, ScrollCode, ScrollPos);
}

void TScrollBarEx::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FOwnEnabled && FUIStyle != sbuNative) FRender->MouseDown(X, Y);
  TCustomControl::MouseDown(Button, Shift, X, Y);
}

void TScrollBarEx::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (FOwnEnabled && FUIStyle != sbuNative) FRender->MouseMove(X, Y);
  TCustomControl::MouseMove(Shift, X, Y);
}

void TScrollBarEx::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (FOwnEnabled && FUIStyle != sbuNative) FRender->MouseUp(X, Y);
  TCustomControl::MouseUp(Button, Shift, X, Y);
}

void TScrollBarEx::DoEnter() {
  Invalidate();
  TCustomControl::DoEnter();
}

void TScrollBarEx::DoExit() {
  Invalidate();
  TCustomControl::DoExit();
}

void TScrollBarEx::Resize() {
  // The native style does not draw from the buffer, so its size may lag there; Paint corrects it
  // after a change of style.
  if (FUIStyle != sbuNative && (FBuffer.Width() != Width() || FBuffer.Height() != Height()))
    FBuffer.SetSize(Width(), Height());
  TCustomControl::Resize();
  // SetBounds in the constructor comes before the renderer is made, hence the test.
  if (FRender) Redraw(1);
}

void TScrollBarEx::Paint() {
  if (FUIStyle == sbuNative) return;  // the native bar paints itself
  // The render draws nothing while the bar is hidden: a paint then (a resize
  // before it is shown) leaves the picture to be drawn when it shows.
  if (FDirty && Visible()) {
    // ThumbGeometry takes the track from the buffer, so the size has to be right before Render is
    // called.
    if (FBuffer.Width() != Width() || FBuffer.Height() != Height()) FBuffer.SetSize(Width(), Height());
    FRender->Render();
    FDirty = false;
  }
  Canvas().Draw(0, 0, FBuffer.View());
}
