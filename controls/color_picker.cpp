/*
 * Implements a colour button with two parts: a main part that clicks or stays down within a group,
 * and a strip at the right that opens a colour popup. MouseDown decides which part was hit;
 * FTracking then carries a main press through MouseMove to MouseUp, while FDropDownPressed marks a
 * press on the arrow. FState is the look and FDown the lasting group state, from which the look is
 * rebuilt after a release, a closed popup or enabling. Paint takes its layout from GlyphRect and
 * IndicatorRect and shifts it by one pixel while the main part is pushed.
 */
#include "controls/color_picker.h"

#include <algorithm>

// Prefers the spot just below the button. If that runs past the bottom, the popup is moved up to
// fit, and if it would then start above the button's top it goes wholly above the button. With a
// work area ending at 1000, a button from 950 to 972 and a popup 200 high, 1172 is too low, 800
// lies above 950, and the result is 750.
TPoint PlaceColorPopup(const TRect& work, const TRect& button, TSize popup) {
  TPoint p{button.Left - 1, button.Bottom};
  if (p.Y + popup.cy > work.Bottom) {
    p.Y = work.Bottom - popup.cy;
    if (p.Y < button.Top) p.Y = button.Top - popup.cy;
  }
  if (p.X + popup.cx > work.Right) p.X = work.Right - popup.cx;
  // The left edge is checked last, so a popup wider than the work area keeps its left side
  // visible.
  if (p.X < work.Left) p.X = work.Left;
  return p;
}

TColorPicker::TColorPicker(TComponent* AOwner) : TCustomControl(AOwner) {
  SetBounds(0, 0, 45, 22);
  SetColor(clBtnFace);
  Font.Name = "MS Shell Dlg";
  Font.Height = -11;
  // Created together with the picker, because the text, spacing and system colour setters write
  // straight into it, even before it is first shown.
  FPopup = new TColorPopup(this);
  FPopup->SetLeft(-1000);
}

TColorPicker::~TColorPicker() = default;

void TColorPicker::SetSelectionColor(TColor value) {
  if (value == FSelectionColor) return;
  FSelectionColor = value;
  Invalidate();
  // A closed popup needs no update, since SetDroppedDown hands it the current colour on opening.
  if (FDroppedDown) FPopup->SelectColor(value);
  if (OnChange) OnChange(this);
}

void TColorPicker::SetDroppedDown(bool value) {
  if (value == FDroppedDown) return;
  bool allowed = true;
  // The handler can refuse both opening and closing. It is asked before any field changes, so a
  // refusal leaves the picker as it was.
  if (OnDropChanging) OnDropChanging(this, allowed);
  if (!allowed) return;
  // Set before the popup is shown or closed, so that a nested call with the same value returns at
  // once.
  FDroppedDown = value;
  if (value) {
    FState = bsDown;
    FPopup->SelectColor(FSelectionColor);
    FPopup->ShowPopup();
  } else {
    FState = FDown ? bsExclusive : bsUp;
    FPopup->ClosePopup();
    FDropDownPressed = false;
  }
  if (OnDropChanged) OnDropChanged(this);
  Invalidate();
}

void TColorPicker::DoDefaultSelect() {
  if (OnDefaultSelect) OnDefaultSelect(this);
}

void TColorPicker::SetCustomText(const std::string& text) {
  FPopup->CustomText = text;
  FPopup->AdjustWindow();
}
void TColorPicker::SetDefaultText(const std::string& text) {
  FPopup->DefaultText = text;
  FPopup->AdjustWindow();
}
void TColorPicker::SetShowSystemColors(bool show) {
  FPopup->ShowSystemColors = show;
  FPopup->AdjustWindow();
}
void TColorPicker::SetPopupSpacing(int32_t spacing) {
  FPopup->Spacing = std::max(0, spacing);
  FPopup->Invalidate();
}

void TColorPicker::SetCaption(const std::string& caption) {
  FCaption = caption;
  Invalidate();
}

char16_t TColorPicker::Accelerator() const { return AcceleratorOf(FCaption); }

bool TColorPicker::DialogChar(char16_t key) {
  const char16_t a = Accelerator();
  // The typed key is upper-cased before it is compared with the accelerator. True is returned only
  // when the key was used, and the click does not pass through MouseUp, so SetDown is not called
  // here.
  if (!a || std::toupper(key) != a || !Enabled() || !Visible()) return false;
  Click();
  return true;
}

void TColorPicker::SetDown(bool down) {
  // A picker outside a group, with GroupIndex 0, cannot stay down.
  if (GroupIndex == 0) down = false;
  if (down == FDown) return;
  if (FDown && !AllowAllUp) {
    // The last down button of a group stays down unless all may be up.
    bool other = false;
    if (Owner())
      for (int i = 0; i < Owner()->ComponentCount(); ++i)
        if (auto* p = dynamic_cast<TColorPicker*>(Owner()->Components(i)); p && p != this && p->GroupIndex == GroupIndex && p->FDown)
          other = true;
    if (!other && !down) return;
  }
  FDown = down;
  if (down) UpdateExclusive();
  FState = down ? bsExclusive : bsUp;
  Invalidate();
}

void TColorPicker::UpdateExclusive() {
  if (GroupIndex == 0 || !Owner()) return;
  for (int i = 0; i < Owner()->ComponentCount(); ++i)
    if (auto* p = dynamic_cast<TColorPicker*>(Owner()->Components(i)); p && p != this && p->GroupIndex == GroupIndex) {
      p->FDown = false;
      p->FState = bsUp;
      // The whole group takes over AllowAllUp from the picker that went down, so its members
      // follow the same rule.
      p->AllowAllUp = AllowAllUp;
      p->Invalidate();
    }
}

void TColorPicker::SetEnabled(bool enabled) {
  TCustomControl::SetEnabled(enabled);
  // FDown survives disabling, so a group member that was down returns to bsExclusive when enabled
  // again.
  FState = !enabled ? bsDisabled : (FDown && GroupIndex != 0 ? bsExclusive : bsUp);
  Invalidate();
}

void TColorPicker::MouseEnter() {
  TCustomControl::MouseEnter();
  if (Flat && !FMouseIn && Enabled()) {
    FMouseIn = true;
    Invalidate();
  }
}

void TColorPicker::MouseLeave() {
  TCustomControl::MouseLeave();
  if (FMouseIn) {
    FMouseIn = false;
    Invalidate();
  }
}

void TColorPicker::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft || !Enabled()) return;
  // The last DropDownWidth pixels belong to the arrow: at width 45 and DropDownWidth 15, that is x
  // from 30. The popup opens on the press itself, and FTracking stays unset, so this press leads
  // to no Click in MouseUp.
  if (X >= Width() - DropDownWidth) {
    FDropDownPressed = true;
    if (!FDroppedDown) {
      Repaint();
      SetDroppedDown(true);
    }
    return;
  }
  FDropDownPressed = false;
  if (!FDown) FState = bsDown;
  FTracking = true;
  Invalidate();
}

void TColorPicker::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (Flat && Enabled() && inside != FMouseIn) {
    FMouseIn = inside;
    Invalidate();
  }
  if (!FTracking) return;
  // A member that is down looks the same inside and outside; only one that is up springs back
  // while the pointer is dragged off it.
  const TButtonState want = inside ? (FDown ? bsExclusive : bsDown) : (FDown ? bsExclusive : bsUp);
  if (want != FState) {
    FState = want;
    Invalidate();
  }
}

void TColorPicker::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  if (!FTracking || Button != mbLeft) return;
  FTracking = false;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (GroupIndex == 0) {
    FState = bsUp;
    Invalidate();
    if (inside) Click();
    return;
  }
  if (inside) SetDown(!FDown);
  // A release outside skips SetDown, so the look is rebuilt from FDown here. This comes before
  // Click, so that a handler finds the final state.
  FState = FDown ? bsExclusive : bsUp;
  Invalidate();
  if (inside) Click();
}

void TColorPicker::DblClick() {
  if (FDown) TCustomControl::DblClick();
}

// Lays out glyph and caption in the main part, without the pushed shift, and returns an empty
// rectangle for whichever is missing. The pair is centred along the layout's axis unless Margin is
// 0 or more. With 60 pixels of room, a glyph of 16, spacing 4 and text of 20, the total is 40, so
// the glyph spans 10 to 26 and the text 30 to 50.
TRect TColorPicker::GlyphRect(TRect& captionRect) const {
  const int32_t areaW = Width() - DropDownWidth, areaH = Height();
  const int32_t gw = Glyph.Empty() ? 0 : Glyph.Width() / std::max(1, NumGlyphs), gh = Glyph.Empty() ? 0 : Glyph.Height();
  // This tiny bitmap only provides a canvas on which the text can be measured.
  TBitmap32 probe(2, 2, pf32bit);
  TCanvas c(probe.View());
  c.Font = Font;
  const std::string text = StripAccelerator(FCaption);
  const TSize ts = text.empty() ? TSize{} : c.TextExtent(text);
  const bool horizontal = Layout == blGlyphLeft || Layout == blGlyphRight;
  // Spacing counts only when there are both a glyph and a caption to separate.
  const int32_t spacing = (gw && ts.cx) ? Spacing : 0;
  const int32_t totalW = horizontal ? gw + spacing + ts.cx : std::max(gw, ts.cx);
  const int32_t totalH = horizontal ? std::max(gh, ts.cy) : gh + spacing + ts.cy;
  int32_t x = Margin >= 0 && horizontal ? Margin : (areaW - totalW) / 2;
  int32_t y = Margin >= 0 && !horizontal ? Margin : (areaH - totalH) / 2;
  // For the right and bottom layouts the margin is measured from the far edge, where the glyph
  // sits.
  if (Margin >= 0 && Layout == blGlyphRight) x = areaW - Margin - totalW;
  if (Margin >= 0 && Layout == blGlyphBottom) y = areaH - Margin - totalH;
  TRect g{}, t{};
  switch (Layout) {
    case blGlyphLeft:
      g = TRect{x, (areaH - gh) / 2, x + gw, (areaH - gh) / 2 + gh};
      t = TRect{x + gw + spacing, (areaH - ts.cy) / 2, x + gw + spacing + ts.cx, (areaH - ts.cy) / 2 + ts.cy};
      break;
    case blGlyphRight:
      t = TRect{x, (areaH - ts.cy) / 2, x + ts.cx, (areaH - ts.cy) / 2 + ts.cy};
      g = TRect{x + ts.cx + spacing, (areaH - gh) / 2, x + ts.cx + spacing + gw, (areaH - gh) / 2 + gh};
      break;
    case blGlyphTop:
      g = TRect{(areaW - gw) / 2, y, (areaW - gw) / 2 + gw, y + gh};
      t = TRect{(areaW - ts.cx) / 2, y + gh + spacing, (areaW - ts.cx) / 2 + ts.cx, y + gh + spacing + ts.cy};
      break;
    case blGlyphBottom:
      t = TRect{(areaW - ts.cx) / 2, y, (areaW - ts.cx) / 2 + ts.cx, y + ts.cy};
      g = TRect{(areaW - gw) / 2, y + ts.cy + spacing, (areaW - gw) / 2 + gw, y + ts.cy + spacing + gh};
      break;
  }
  captionRect = ts.cx ? t : TRect{};
  return gw ? g : TRect{};
}

// With a caption, the colour bar is at most 6 pixels high, directly below the text, and ends 2
// pixels above the button's bottom. Without one it takes the main part, less the glyph and a gap
// of 4.
TRect TColorPicker::IndicatorRect() const {
  TRect caption;
  const TRect glyph = GlyphRect(caption);
  if (caption.Width() > 0)
    return TRect{caption.Left, caption.Bottom, caption.Right, std::min(caption.Bottom + 6, Height() - 2)};
  TRect r{2, 2, Width() - DropDownWidth - 2 - 2, Height() - 2};
  if (glyph.Width() > 0) {
    switch (Layout) {
      case blGlyphLeft: r = TRect{glyph.Right + 4, glyph.Top, r.Right, glyph.Bottom}; break;
      case blGlyphRight: r = TRect{r.Left, glyph.Top, glyph.Left - 4, glyph.Bottom}; break;
      case blGlyphTop: r.Top = glyph.Bottom + 4; break;
      case blGlyphBottom: r.Bottom = glyph.Top - 4; break;
    }
  }
  return r;
}

void TColorPicker::Paint() {
  TCanvas& c = Canvas();
  const TRect all = ClientRect();
  const TRect drop{Width() - DropDownWidth, 0, Width(), Height()};
  const TRect main{0, 0, Width() - DropDownWidth, Height()};
  const bool pushed = FState == bsDown || FState == bsExclusive;
  const bool hot = Flat && FMouseIn && Enabled();
  c.Brush.Style = bsSolid;
  c.Brush.Color = Color();
  // Transparent skips the background only on a flat button.
  if (!Transparent || !Flat) c.FillRect(all);
  const auto separator = [&] {
    const int32_t sx = Width() - DropDownWidth + (pushed && !FDropDownPressed ? 1 : 0);
    const int32_t y0 = pushed && !FDropDownPressed ? 2 : 1, y1 = Height() - (pushed && !FDropDownPressed ? 2 : 1);
    c.Pen.Color = clBtnHighlight;
    c.MoveTo(sx, y0);
    c.LineTo(sx, y1);
    c.Pen.Color = clBtnShadow;
    c.MoveTo(sx - 1, y0);
    c.LineTo(sx - 1, y1);
  };
  const uint32_t flags = BF_RECT | (Transparent ? 0 : BF_MIDDLE);
  if (!Flat || pushed || hot || FDroppedDown) {
    if (FDroppedDown) {
      c.DrawEdge(all, Flat ? BDR_RAISEDINNER : EDGE_RAISED, flags);
      c.DrawEdge(drop, Flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, flags);
    } else if (pushed && !FDropDownPressed) {
      c.DrawEdge(all, Flat ? BDR_SUNKENOUTER : EDGE_SUNKEN, flags);
      separator();
    } else {
      c.DrawEdge(all, Flat ? BDR_RAISEDINNER : EDGE_RAISED, flags);
      separator();
    }
  }
  // The dither marks a member that is down. It is painted before glyph and caption so that they
  // stay on top, and left out while a flat button is hot.
  if (FState == bsExclusive && !FDropDownPressed && (!hot || !Flat))
    c.FillRectDither(TRect{1, 1, main.Right - 1, Height() - 1}, clBtnFace, clBtnHighlight);
  const int32_t shift = pushed && !FDropDownPressed ? 1 : 0;
  TRect caption;
  const TRect glyph = GlyphRect(caption);
  if (glyph.Width() > 0) {
    const int32_t gw = Glyph.Width() / std::max(1, NumGlyphs);
    int32_t image = 0;
    // The value -1 means that there is no disabled picture; the first one is then used and greyed
    // below.
    if (!Enabled()) image = NumGlyphs > 1 ? 1 : -1;
    else if (FState == bsDown) image = NumGlyphs > 2 ? 2 : 0;
    else if (FState == bsExclusive) image = NumGlyphs > 3 ? 3 : 0;
    TBitmap32 part(gw, Glyph.Height(), pf32bit);
    for (int32_t y = 0; y < Glyph.Height(); ++y)
      for (int32_t x = 0; x < gw; ++x) {
        uint32_t px = Glyph.Pixel(std::max(0, image) * gw + x, y);
        if (image < 0) {  // greyed: a lighter grey of the picture's brightness
          const uint32_t l = (((px >> 16) & 0xFF) * 30 + ((px >> 8) & 0xFF) * 59 + (px & 0xFF) * 11) / 100;
          // Compresses brightness into the upper half: black gives 128 and white, with 255 / 2 =
          // 127, gives 255. Alpha is kept.
          const uint32_t g = 128 + l / 2;
          px = (px & 0xFF000000u) | (g << 16) | (g << 8) | g;
        }
        part.Pixel(x, y) = px;
      }
    c.Draw(glyph.Left + shift, glyph.Top + shift, part.View());
  }
  if (caption.Width() > 0) {
    c.Font = Font;
    if (!Enabled()) c.Font.Color = clGrayText;
    c.Brush.Style = bsClear;
    c.TextOut(caption.Left + shift, caption.Top + shift, StripAccelerator(FCaption));
    c.Brush.Style = bsSolid;
  }
  TRect ind = IndicatorRect();
  ind = TRect{ind.Left + shift, ind.Top + shift, ind.Right + shift, ind.Bottom + shift};
  switch (IndicatorBorder) {
    case ibNone:
      c.Brush.Color = FSelectionColor;
      c.FillRect(ind);
      break;
    case ibFlat:
      c.Pen.Color = clBtnShadow;
      c.Brush.Color = (FSelectionColor & 0xFF000000u) && FSelectionColor != clNone ? ColorToRGB(FSelectionColor) : FSelectionColor;
      c.Rectangle(ind);
      break;
    case ibSunken:
    case ibRaised: {
      c.DrawEdge(ind, IndicatorBorder == ibSunken ? BDR_SUNKENOUTER : BDR_RAISEDINNER, BF_RECT);
      const TRect in{ind.Left + 1, ind.Top + 1, ind.Right - 1, ind.Bottom - 1};
      // A value with its top byte set is not a plain RGB colour, so the pattern is drawn instead
      // of a fill. Both stay one pixel inside the edge.
      if (FSelectionColor & 0xFF000000u) NoColorPattern(c, in);
      else {
        c.Brush.Color = FSelectionColor;
        c.FillRect(in);
      }
      break;
    }
  }
  // The arrow.
  int32_t ax = Width() + (DropDownWidth + 5) / 2 - DropDownWidth - 6, ay = Height() / 2;
  if ((FDroppedDown && FDropDownPressed) || (FState == bsDown && !FDropDownPressed)) ++ax, ++ay;
  c.Pen.Style = Enabled() ? psSolid : psClear;
  c.Pen.Color = DropDownArrowColor;
  c.Brush.Color = Enabled() ? DropDownArrowColor : clBtnShadow;
  c.Polygon({{ax, ay}, {ax + 6, ay}, {ax + 3, ay + 3}});
  // The separator code sets only the pen's colour, so the clear style used for a disabled arrow
  // must not be left behind.
  c.Pen.Style = psSolid;
}
