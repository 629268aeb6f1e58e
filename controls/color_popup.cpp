/*
 * Lays out, paints and runs the pop-up in which a colour is picked. AdjustWindow turns the texts
 * and settings into rectangles that painting and hit testing share, so it has to run again after
 * one of those settings changes. Mouse and keyboard input moves Hover, then sets Selected and, in
 * custom mode, CombSelection; EndSelection turns these into a call on the owner and asks it to
 * close the drop-down. The comb lists act as a cache: a new intensity empties the colour combs,
 * and painting, tracking and SelectColor rebuild them when they find a list empty.
 */
#include "controls/color_popup.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdio>

#include "controls/color_picker.h"
#include "platform/application.h"

namespace {

// The high byte 0xFF marks a system colour and the low bits carry its number, so 5 gives
// 0xFF000005. SelectColor recognises system colours by the same pattern.
constexpr TColor Sys(uint32_t n) { return 0xFF000000u + n; }

// In the default rounding mode ties go to the even neighbour: 8.5 gives 8 and 9.5 gives 10.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

TFont GuiFont() {
  TFont f;
  f.Name = "MS Shell Dlg";
  f.Height = -11;
  f.Color = clBtnText;
  return f;
}

// Right and bottom are exclusive, so rectangles that share an edge, such as CombRect and BarRect,
// cannot both claim a point.
bool In(const TRect& r, int32_t x, int32_t y) { return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom; }

// White with its top-left and bottom-right quarters in $CFCFCF.

}  // namespace

void NoColorPattern(TCanvas& c, const TRect& r) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = clWhite;
  c.FillRect(r);
  // Integer midpoints: the 10 x 10 inside of a cell splits into 5 x 5 quarters, and with an odd
  // size the bottom-right quarter is the larger one.
  const int32_t mx = (r.Left + r.Right) / 2, my = (r.Top + r.Bottom) / 2;
  c.Brush.Color = 0xCFCFCF;
  c.FillRect(TRect{r.Left, r.Top, mx, my});
  c.FillRect(TRect{mx, my, r.Right, r.Bottom});
}

// Built by code that runs during static initialisation, so initialisers of globals in other source
// files must not rely on it being filled already.
const std::array<TColorCell, 185> ColorCells = [] {
  // Values hold blue, green, red from the high byte down: 0xF5DE93 is red 147, green 222, blue
  // 245. The order is the cell index, eight to a row.
  static const TColor grid[160] = {
      0xFF000000, 0xF5DE93, 0xEDC74A, 0xE4B100, 0xBE8C00, 0xA17A03, 0x856706, 0x635115,
      0xF8E9DB, 0xE7CFB1, 0xD3AC78, 0xBF893F, 0xA86600, 0x905208, 0x793D11, 0x5C281A,
      0xEDDFE4, 0xE0C9D0, 0xD0A8B0, 0xBF8691, 0xAE6571, 0x9D4352, 0x8D2232, 0x740318,
      0xEBE0F9, 0xCDB5E2, 0xB08ACA, 0x925FB3, 0x74349B, 0x633079, 0x4D2A55, 0x3A2437,
      0xE4E0F7, 0xD1C9FA, 0xB4A7F4, 0x9684EF, 0x7862E9, 0x6952C5, 0x5B42A0, 0x482F75,
      0xDACDFC, 0xC29AF9, 0xAA68F7, 0x9135F4, 0x7902F1, 0x6601CB, 0x5401A6, 0x410080,
      0xC9D9FD, 0x98B4FC, 0x6C8CFA, 0x3C5AFA, 0x0910E2, 0x0F10BC, 0x141095, 0x180E67,
      0xBFE9FF, 0x91CBFB, 0x63AEF8, 0x3590F4, 0x397BCD, 0x3665A7, 0x334F80, 0x30395A,
      0xBEF5FF, 0x82F4FF, 0x53F3FF, 0x00F1FF, 0x4CD0EE, 0x40ADCA, 0x348AA6, 0x25617A,
      0xD1EACC, 0xA3CD88, 0x76B144, 0x489400, 0x468400, 0x3C6D08, 0x32550F, 0x253A15,
      0xD5F8ED, 0x9DE9CD, 0x66D9AC, 0x2ECA8C, 0x31AE68, 0x349143, 0x37751F, 0x295712,
      0xEFECCA, 0xD6D787, 0xBDC343, 0xA4AE00, 0x858300, 0x6D6D00, 0x545600, 0x383C0E,
      0xAAC9BB, 0x8FB1A1, 0x7A9E8C, 0x5C8469, 0x43684A, 0x335632, 0x22401B, 0x13280B,
      0xD6D5CA, 0xC1BEAE, 0xABA792, 0x969076, 0x80795A, 0x6B623E, 0x554B22, 0x3B300B,
      0xC9AFB8, 0xB698A3, 0xA4818D, 0x916A78, 0x7E5263, 0x6B3B4E, 0x592438, 0x410C21,
      0xC2ACA7, 0xAD9691, 0x98817B, 0x836B65, 0x6D564E, 0x584038, 0x432B22, 0x2E150C,
      0xBCAECE, 0xA797BC, 0x9180A9, 0x7C6997, 0x665184, 0x513A72, 0x3B235F, 0x220C45,
      0xBBB9E4, 0xA6A1D5, 0x9289C6, 0x7D71B7, 0x6858A9, 0x53409A, 0x3F288B, 0x270F74,
      0xAFD0E5, 0x97B7D4, 0x809FC3, 0x6886B2, 0x506EA1, 0x385590, 0x213D7F, 0x09246E,
      0xFFFFFF, 0xD6D6D6, 0xC5C5C5, 0xB2B2B2, 0x999999, 0x7C7C7C, 0x646464, 0x000000,
  };
  static const char* const sys[25] = {
      "system color: scroll bar", "system color: background", "system color: active caption",
      "system color: inactive caption", "system color: menu", "system color: window", "system color: window frame",
      "system color: menu text", "system color: window text", "system color: caption text",
      "system color: active border", "system color: inactive border", "system color: application workspace",
      "system color: highlight", "system color: highlight text", "system color: button face",
      "system color: button shadow", "system color: gray text", "system color: button text",
      "system color: inactive caption text", "system color: button highlight", "system color: 3D dark shadow",
      "system color: 3D light", "system color: info text", "system color: info background"};
  // Static because the cells keep bare pointers to these names, which must outlive the lambda.
  // "Color160" with its terminator takes 9 of the 10 bytes.
  static char names[160][10];
  std::array<TColorCell, 185> cells{};
  for (int i = 0; i < 160; ++i) {
    std::snprintf(names[i], sizeof names[i], "Color%03d", i + 1);
    cells[i] = TColorCell{names[i], grid[i]};
  }
  // Cell 160 + n must stay system colour n, since SelectColor computes the cell from the colour's
  // number without searching. The names therefore have to keep the same order.
  for (int n = 0; n < 25; ++n) cells[160 + n] = TColorCell{sys[n], Sys(n)};
  return cells;
}();

TColorPopup::TColorPopup(TColorPicker* owner) : TPopupWindow(owner), FOwner(owner) {
  SetColor(clBtnFace);
  // The owner's state is tested first, so a close that arrives when the owner no longer counts as
  // dropped down does nothing.
  OnClosePopup = [this](TComponent*) {
    // Pressed outside or the application lost the focus: nothing applied.
    if (FOwner && FOwner->DroppedDown()) FOwner->SetDroppedDown(false);
  };
  AdjustWindow();
}

// Stacks the parts from the top down, with height as the running position: default row, grid,
// system cells, custom row, comb panel. With no texts, no system colours and a spacing of 8 the
// window is 8 * 18 + 4 + 16 = 164 wide and 20 * 18 + 8 = 368 high.
void TColorPopup::AdjustWindow() {
  const int32_t c = CellSize, e = Edge, s = std::max(0, Spacing);
  int32_t w = 0, h = 0;
  if (!DefaultText.empty() || !CustomText.empty()) {
    // Text is measured on a small scratch bitmap, so the layout does not need the window's own
    // canvas. Both rows get the height of the taller text.
    TBitmap32 probe(4, 4, pf32bit);
    TCanvas cv(probe.View());
    cv.Font = GuiFont();
    const TSize a = cv.TextExtent(StripAccelerator(DefaultText)), b = cv.TextExtent(StripAccelerator(CustomText));
    w = std::max(a.cx, b.cx) + 2 * e;
    h = std::max(a.cy, b.cy) + 4 * e + 2;
  }
  int32_t width = Columns * c + 2 * e + 2 * s, height = Rows * c + 4 * e;
  // With 8 columns of 18 this gives 144 * 7 / 16 = 63, and the next line gives 63 / 6 + 0.5 = 11.
  CombSize = static_cast<int32_t>(std::trunc(Columns * c * 7 / 16.0));
  CombRadius = RoundHalfEven(CombSize / double(Levels - 1) + 0.5);
  DefaultRect = CustomRect = PreviewRect = TRect{};
  if (!DefaultText.empty()) {
    width = std::max(width, w);
    DefaultRect = TRect{e + s, 2 * e, width - s - e, 2 * e + h};
    height += h + 2 * e;
  }
  if (ShowSystemColors) height += SysRows * c + 2 * e;
  if (!CustomText.empty()) {
    width = std::max(width, w);
    CustomRect = TRect{e + s, height, width - e - s, height + h};
    const int32_t px = CustomRect.Right - c - e, py = CustomRect.Top + (h - c) / 2;
    PreviewRect = TRect{px + e + 1, py + e + 1, px + c - e - 1, py + c - e - 1};
    height += h + 2 * e;
  }
  // The comb panel's rectangles begin at this height, so they lie outside the window until
  // ShownHeight lets it grow.
  NormalHeight = height;
  const int32_t r = CombRadius;
  CombRect = TRect{e + s, height, e + s + 2 * CombSize, height + 2 * CombSize};
  // Starts 4 pixels inside CombRect, so the two overlap there; TrackCombs tests the grey row first
  // and gives it that strip.
  GreyRect = TRect{CombRect.Left, CombRect.Bottom - 4, RoundHalfEven(std::cos(M_PI / 6) * 17 * r / 2) + 6 * r,
                   CombRect.Bottom + 2 * r};
  BarRect = TRect{CombRect.Right, CombRect.Top + r, CombRect.Right + 20, CombRect.Bottom - r};
  SetBounds(Left(), Top(), width, height);
}

int32_t TColorPopup::CellIndex(int32_t column, int32_t row) const {
  if (column < 0 || column >= Columns) return -1;
  if (row >= 0 && row < Rows) return row * Columns + column;
  if (ShowSystemColors && row >= Rows && row < Rows + SysRows) {
    const int32_t i = 160 + (row - Rows) * Columns + column;
    // Four system rows have room for 32 cells but there are 25 colours, so the last row holds a
    // single cell and the rest of it yields -1.
    return i < 185 ? i : -1;
  }
  return -1;
}

// Shifts the point into grid coordinates and divides by the cell size. With a spacing of 8 and no
// default row, (30, 50) becomes (22, 45), which is column 1, row 2, cell 17. The text rows are
// tested first because they lie outside the grid's numbering.
int32_t TColorPopup::CellAt(int32_t x, int32_t y) const {
  if (!CustomText.empty() && In(CustomRect, x, y)) return -2;
  if (!DefaultText.empty() && In(DefaultRect, x, y)) return -3;
  if (!DefaultText.empty()) y -= DefaultRect.Height();
  const int32_t s = std::max(0, Spacing);
  if (x <= s) return -1;
  x -= s;
  y -= Edge * 5 / 2;
  // Negative values must leave here: integer division rounds towards zero, so -1 / 18 would count
  // as row 0.
  if (x < 0 || y < 0) return -1;
  // The system cells sit 6 pixels lower than the row height alone would put them. Shifted y values
  // 360 to 365 fall in that gap, drop back below row 20 and belong to no cell.
  if (ShowSystemColors && y / CellSize >= Rows) {
    y -= 3 * Edge;
    if (y / CellSize < Rows) return -1;
  }
  return CellIndex(x / CellSize, y / CellSize);
}

// Takes cell indexes 0 to 184 only; the text rows have their own rectangles. With a spacing of 8
// and no default row, index 170 is row 21, column 2, so its corner is at left 46, top 21 * 18 + 4
// + 6 = 388.
TRect TColorPopup::CellRect(int32_t index) const {
  const int32_t c = CellSize, e = Edge, s = std::max(0, Spacing);
  int32_t row, col, extra = 0;
  if (index >= 160) {
    row = Rows + (index - 160) / Columns;
    col = (index - 160) % Columns;
    extra = 3 * e;
  } else {
    row = index / Columns;
    col = index % Columns;
  }
  int32_t top = row * c + 2 * e + extra;
  if (!DefaultText.empty()) top += DefaultRect.Bottom - 2 * e;
  const int32_t left = col * c + e + s;
  return TRect{left, top, left + c, top + c};
}

// Fills both comb lists with positions relative to their panel areas. The colour combs are the
// centre plus six sectors; ring j adds j combs to a sector, so seven levels give 1 + 6 * (1 + 2 +
// 3 + 4 + 5 + 6) = 127. The order matters, because CombSelection stores positions in these lists.
void TColorPopup::BuildCombs() {
  const int32_t L = std::max(1, Levels);
  FColorCombs.clear();
  FColorCombs.reserve(L * (L - 1) / 2 * 6 + 1);
  const auto colour = [](const float* rgb) {
    return RGB(static_cast<uint8_t>(RoundHalfEven(255 * rgb[0])), static_cast<uint8_t>(RoundHalfEven(255 * rgb[1])),
               static_cast<uint8_t>(RoundHalfEven(255 * rgb[2])));
  };
  FColorCombs.push_back(TComb{0, 0, colour(FCentre)});
  const double D = std::cos(M_PI / 6) * 2 * CombSize;
  double corner[6][2];
  // Corner 0 points right and the next ones follow clockwise on screen, since y grows downwards;
  // cornerColour uses the same order.
  for (int k = 0; k < 6; ++k) {
    const double a = (90 - 60 * k) * M_PI / 180;
    corner[k][0] = std::sin(a) / 2 * D;
    corner[k][1] = std::cos(a) / 2 * D;
  }
  // The corners darken with the intensity as the centre does, so that the
  // whole comb goes black at intensity 0.
  static const float cornerColour[6][3] = {{1, 0, 1}, {1, 0, 0}, {1, 1, 0}, {0, 1, 0}, {0, 1, 1}, {0, 0, 1}};
  if (L > 1)
    for (int k = 0; k < 6; ++k) {
      const int b = (k + 1) % 6;
      // p1 and p2 walk from the centre towards two neighbouring corners, with c1 and c2 as the
      // colours at those points. Each ring is interpolated between them.
      double p1[2] = {0, 0}, p2[2] = {0, 0};
      float c1[3], c2[3];
      for (int n = 0; n < 3; ++n) c1[n] = c2[n] = FCentre[n];
      for (int j = 0; j < L; ++j) {
        if (j >= 1)
          for (int m = 0; m < j; ++m) {
            float col[3];
            for (int n = 0; n < 3; ++n) col[n] = c1[n] + (c2[n] - c1[n]) / j * m;
            FColorCombs.push_back(TComb{RoundHalfEven(p1[0] + (p2[0] - p1[0]) / j * m),
                                        RoundHalfEven(p1[1] + (p2[1] - p1[1]) / j * m), colour(col)});
          }
        // Advances after the ring is added, so ring 0 adds nothing and ring j lies j steps out.
        for (int n = 0; n < 2; ++n) {
          p1[n] += corner[k][n] / (L - 1);
          p2[n] += corner[b][n] / (L - 1);
        }
        // After L - 1 steps the colours reach the corner colour times the intensity. At intensity
        // 0.5 corner 0 is (0.5, 0, 0.5), so its green falls from the centre's 0.5 by 0.5 / 6 per
        // ring.
        for (int n = 0; n < 3; ++n) {
          c1[n] += (cornerColour[k][n] * Intensity - FCentre[n]) / (L - 1);
          c2[n] += (cornerColour[b][n] * Intensity - FCentre[n]) / (L - 1);
        }
      }
    }
  const int32_t r = CombRadius;
  const int32_t dx = RoundHalfEven(std::cos(M_PI / 6) * r / 2);
  // White and black are the large combs at the ends; the 15 between them run from 225 down to 15
  // in steps of 15.
  FGreyCombs.assign(17, TComb{});
  FGreyCombs[0] = TComb{r, r, 0xFFFFFF};
  for (int i = 1; i <= 15; ++i) {
    const int k = i - 1;
    const uint8_t g = static_cast<uint8_t>(15 * (16 - i));
    int32_t y = RoundHalfEven((r / 4) * 3);
    // Every second small comb sits lower, which makes two interlocking rows: with a radius of 11
    // their y values are 6 and 14.
    if (k % 2) y += RoundHalfEven((std::sin(M_PI / 6) + 1) * r / 2);
    FGreyCombs[i] = TComb{RoundHalfEven(k * dx + 3 * r), y, RGB(g, g, g)};
  }
  FGreyCombs[16] = TComb{RoundHalfEven(16 * dx + 3 * r + r), r, 0};
}

// Reads from the current lists, so a colour comb number yields clNone between a change of
// intensity and the next rebuild. Paint therefore rebuilds before asking for the preview colour.
TColor TColorPopup::ChosenCombColor() const {
  if (CombSelection > 0 && CombSelection <= static_cast<int32_t>(FColorCombs.size()))
    return FColorCombs[CombSelection - 1].Color;
  if (CombSelection < 0 && -1 - CombSelection < static_cast<int32_t>(FGreyCombs.size()))
    return FGreyCombs[-1 - CombSelection].Color;
  return clNone;
}

// Values outside 0 to 1 are clamped, which lets a drag run past either end of the bar. The grey
// combs do not depend on the intensity and are kept.
void TColorPopup::SetIntensity(float value) {
  Intensity = std::clamp(value, 0.0f, 1.0f);
  for (float& c : FCentre) c = Intensity;
  FColorCombs.clear();  // rebuilt at the next paint; the chosen comb keeps its number
}

// Finds the cell or comb that shows a colour, trying system cells by number, then the grid, the
// system cells by value, the grey combs and the colour combs. The first match wins, and a colour
// found nowhere leaves nothing selected.
void TColorPopup::SelectColor(TColor color) {
  if (color == clNone) {
    Selected = -1;
    return;
  }
  if (color == clDefault) {
    Selected = -3;
    return;
  }
  // Tested before any comparison by value, so a system colour selects its own cell even when a
  // grid cell currently looks the same.
  const bool system = (color & 0xFF000000u) == 0xFF000000u && (color & 0xFFFFFF) < 25;
  if (ShowSystemColors && system) {
    Selected = 160 + static_cast<int32_t>(color & 0xFFFFFF);
    return;
  }
  const TColor rgb = ColorToRGB(color);
  for (int i = 0; i < 160; ++i)
    if (ColorToRGB(ColorCells[i].Color) == rgb) {
      Selected = i;
      return;
    }
  if (ShowSystemColors && !system)
    for (int i = 160; i < 185; ++i)
      if (ColorToRGB(ColorCells[i].Color) == rgb) {
        Selected = i;
        return;
      }
  // Combs exist at the current intensity only, so a colour that would appear at another intensity
  // is not found.
  if (FColorCombs.empty() || FGreyCombs.empty()) BuildCombs();
  for (size_t i = 0; i < FGreyCombs.size(); ++i)
    if (FGreyCombs[i].Color == rgb) {
      Selected = -2;
      CombSelection = -1 - static_cast<int32_t>(i);
      return;
    }
  for (size_t i = 0; i < FColorCombs.size(); ++i)
    if (FColorCombs[i].Color == rgb) {
      Selected = -2;
      CombSelection = static_cast<int32_t>(i) + 1;
      return;
    }
  Selected = -1;
  CombSelection = 0;
}

int32_t TColorPopup::ShownHeight() const {
  return CustomMode && !CustomText.empty() ? GreyRect.Bottom + 2 * Edge : NormalHeight;
}

// Also called while the pop-up is open: when custom mode is switched on, the taller window has to
// be placed afresh in the work area.
void TColorPopup::ShowPopup() {
  const TRect work = Screen.WorkAreaRect(FOwner);
  const TPoint o = FOwner->ClientToScreen(TPoint{0, 0});
  const TRect button{o.X, o.Y, o.X + FOwner->Width(), o.Y + FOwner->Height()};
  const TPoint at = PlaceColorPopup(work, button, TSize{Width(), ShownHeight()});
  SetBounds(at.X, at.Y, Width(), ShownHeight());
  Hover = -1;
  PopupAt(at);
}

// Hands the result to the owner before closing. With nothing selected, a present default row
// counts as the choice and without one the colour stays as it was; the custom row without a chosen
// comb also just closes.
void TColorPopup::EndSelection(bool cancel) {
  if (!cancel) {
    if (Selected >= 0 && Selected < 185) FOwner->SetSelectionColor(ColorCells[Selected].Color);
    else if (Selected == -2) {
      if (ChosenCombColor() != clNone) FOwner->SetSelectionColor(ChosenCombColor());
    } else if (Selected == -3 || !DefaultText.empty()) {
      FOwner->DoDefaultSelect();
    }
  }
  FOwner->SetDroppedDown(false);
}

// The arrow keys walk a closed ring: cells 0 to last, the custom row, the default row, then cell 0
// again, skipping rows without text. With system colours hidden, Down from 155 would reach 163,
// past 159, and so goes to the custom row if there is one.
int32_t TColorPopup::NavigateFrom(int32_t index, uint16_t key) const {
  const bool hasDefault = !DefaultText.empty(), hasCustom = !CustomText.empty();
  const int32_t last = ShowSystemColors ? 184 : 159;
  const auto fromFirst = [&] { return hasDefault ? -3 : hasCustom ? -2 : last; };
  if (index == -1) return 0;
  switch (key) {
    case VK_LEFT:
      if (index == -3) return hasCustom ? -2 : last;
      if (index == -2) return last;
      return index == 0 ? fromFirst() : index - 1;
    case VK_UP:
      if (index == -3) return hasCustom ? -2 : last;
      if (index == -2) return last;
      return index < Columns ? fromFirst() : index - Columns;
    case VK_RIGHT:
      if (index == -3) return 0;
      if (index == -2) return hasDefault ? -3 : 0;
      return index < last ? index + 1 : (hasCustom ? -2 : hasDefault ? -3 : 0);
    case VK_DOWN:
      if (index == -3) return 0;
      if (index == -2) return hasDefault ? -3 : 0;
      return index + Columns <= last ? index + Columns : (hasCustom ? -2 : hasDefault ? -3 : 0);
    default: return index;
  }
}

// A doubled "&" is skipped as a pair and a lone one at the end marks nothing. "A&&B&c" gives 'C'.
char16_t AcceleratorOf(const std::string& text) {
  for (size_t i = 0; i + 1 < text.size(); ++i) {
    if (text[i] != '&') continue;
    if (text[i + 1] == '&') {
      ++i;
      continue;
    }
    // The cast matters because toupper is undefined for negative values, which a plain char can
    // hold.
    return static_cast<char16_t>(std::toupper(static_cast<unsigned char>(text[i + 1])));
  }
  return 0;
}

// "A&&B&c" becomes "A&Bc"; a single "&" at the end is dropped.
std::string StripAccelerator(const std::string& text) {
  std::string out;
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '&') {
      if (i + 1 < text.size() && text[i + 1] == '&') out += '&', ++i;
      continue;
    }
    out += text[i];
  }
  return out;
}

bool TColorPopup::SysKeyDown(uint16_t key) {
  // Letter and digit keys are their upper-case characters.
  const bool letter = (key >= 'A' && key <= 'Z') || (key >= '0' && key <= '9');
  const auto matches = [&](const std::string& text) { return letter && AcceleratorOf(text) == key; };
  if (!DefaultText.empty() && matches(DefaultText)) {
    Selected = -3;
    EndSelection(false);
    return true;
  }
  // The default row is tested earlier, so it wins when both texts use the same letter. Once the
  // custom row is selected, its letter is no longer handled here.
  if (Selected != -2 && !CustomText.empty() && matches(CustomText)) {
    Selected = -2;
    if (!CustomMode) {
      CustomMode = true;
      ShowPopup();
    }
    Invalidate();
    return true;
  }
  return false;
}

// Handled keys are set to 0 through the reference, before EndSelection runs, so that the caller
// sees them as used up.
void TColorPopup::KeyDown(uint16_t& Key, TShiftState Shift) {
  if ((Shift & ssAlt) && SysKeyDown(Key)) {
    Key = 0;
    return;
  }
  // Arrows continue from the hovered item, or from the selected one when nothing is hovered: with
  // cell 20 selected, Down moves to 28.
  const int32_t from = Hover != -1 ? Hover : Selected;
  switch (Key) {
    case VK_RETURN:
    case VK_SPACE:
      // Takes over the hover even when it is -1, in which case EndSelection falls back to the
      // default row or leaves the colour alone.
      Selected = Hover;
      Key = 0;
      EndSelection(false);
      return;
    case VK_ESCAPE:
      Key = 0;
      EndSelection(true);
      return;
    case VK_LEFT:
    case VK_UP:
    case VK_RIGHT:
    case VK_DOWN:
      Hover = NavigateFrom(from, Key);
      Key = 0;
      Invalidate();
      return;
    default: TPopupWindow::KeyDown(Key, Shift);
  }
}

TPoint TColorPopup::ColorCombCentre(const TComb& c) const {
  return TPoint{CombRect.Left + CombSize + c.X, CombRect.Top + CombSize + c.Y};
}

TPoint TColorPopup::GreyCombCentre(const TComb& c) const {
  return TPoint{CombRect.Left + c.X, CombRect.Top + CombRect.Height() - 4 + c.Y};
}

int32_t TColorPopup::GreyCombAt(int32_t x, int32_t y) const {
  for (size_t i = 0; i < FGreyCombs.size(); ++i) {
    const TPoint p = GreyCombCentre(FGreyCombs[i]);
    // The two end combs are drawn at twice the size of the others, so their hit circle is larger
    // too.
    const int32_t r = (i == 0 || i == 16) ? CombRadius : CombRadius / 2;
    const int32_t dx = x - p.X, dy = y - p.Y;
    if (dx * dx + dy * dy <= r * r) return static_cast<int32_t>(i);
  }
  return -1;
}

int32_t TColorPopup::ColorCombAt(int32_t x, int32_t y) const {
  const int32_t r = CombRadius / 2;
  for (size_t i = 0; i < FColorCombs.size(); ++i) {
    const TPoint p = ColorCombCentre(FColorCombs[i]);
    const int32_t dx = x - p.X, dy = y - p.Y;
    // Centres lie about 9 pixels apart and the radius is 11 / 2 = 5, so neighbouring circles
    // overlap slightly and the lower index wins.
    if (dx * dx + dy * dy <= r * r) return static_cast<int32_t>(i);
  }
  return -1;
}

// The area where a drag starts fixes TrackingMode until the button is released, so a drag begun on
// the colour combs does not jump to the bar or the grey row. Outside its area the comb choice is
// cleared.
void TColorPopup::TrackCombs(int32_t x, int32_t y) {
  if (FColorCombs.empty() || FGreyCombs.empty()) BuildCombs();
  // Once the bar is held only x is checked, so the pointer may go above or below it and the
  // intensity stays at its limit. On a bar 104 pixels high, a point 26 below the top gives 1 - 26
  // / 104 = 0.75.
  if ((TrackingMode == 0 && In(BarRect, x, y)) || (TrackingMode == 3 && x >= BarRect.Left && x < BarRect.Right)) {
    TrackingMode = 3;
    SetIntensity(1.0f - float(y - BarRect.Top) / float(BarRect.Bottom - BarRect.Top));
    Invalidate();
    return;
  }
  if ((TrackingMode == 0 || TrackingMode == 2) && In(GreyRect, x, y)) {
    TrackingMode = 2;
    const int32_t g = GreyCombAt(x, y);
    CombSelection = g >= 0 ? -1 - g : 0;
    Invalidate();
    return;
  }
  if ((TrackingMode == 0 || TrackingMode == 1) && In(CombRect, x, y)) {
    TrackingMode = 1;
    const int32_t k = ColorCombAt(x, y);
    CombSelection = k >= 0 ? k + 1 : 0;
    Invalidate();
    return;
  }
  CombSelection = 0;
  Invalidate();
}

void TColorPopup::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseMove(Shift, X, Y);
  const int32_t was = Hover;
  Hover = CellAt(X, Y);
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (Hover == -1 && inside && (Shift & ssLeft) && CustomMode) TrackCombs(X, Y);
  // Repaints only when the hovered item changes; TrackCombs asks for its own repaints.
  if (Hover != was) Invalidate();
  if (FOwner->ShowHint() && inside) {
    const std::string hint = HintAt(X, Y);
    if (hint.empty()) {
      HideHintText();
    } else {
      // Cells and rows keep their hint while the pointer stays on them; the
      // bar, the combs and the rest ask again at every move.
      TRect area{X, Y, X + 1, Y + 1};
      if (Hover >= 0) area = CellRect(Hover);
      else if (Hover == -3) area = DefaultRect;
      else if (Hover == -2) area = CustomRect;
      const TPoint tl = ClientToScreen(TPoint{area.Left, area.Top}), br = ClientToScreen(TPoint{area.Right, area.Bottom});
      const bool bar = CustomMode && In(BarRect, X, Y);
      const TPoint at = ClientToScreen(bar ? TPoint{BarRect.Right, Y - 8} : TPoint{X, Y + 20});
      ShowHintText(at, hint, this, TRect{tl.X, tl.Y, br.X, br.Y}, 5000);
    }
  }
}

void TColorPopup::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  if (!inside) {
    // A press outside the window cancels and returns before FLeftDown is set.
    EndSelection(true);
    return;
  }
  FLeftDown = true;
  Hover = CellAt(X, Y);
  if (Hover == -1 && CustomMode) TrackCombs(X, Y);
  Invalidate();
}

void TColorPopup::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseUp(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  FLeftDown = false;
  // Kept in a local because the mode must be cleared for the next drag, while the test below still
  // needs to know which area this one used.
  const int32_t mode = TrackingMode;
  TrackingMode = 0;
  const int32_t index = CellAt(X, Y);
  if (index != -1) {
    Selected = index;
    // The first click on the custom row opens the comb panel and leaves the pop-up open.
    if (index == -2 && !CustomMode) {
      CustomMode = true;
      ShowPopup();
      return;
    }
  } else if (CustomMode && CombSelection != 0) {
    Selected = -2;
  }
  // Releasing on a cell, the default row or a chosen comb finishes. After a drag on the bar (mode
  // 3) the pop-up stays open, so the intensity can be set before or after picking a comb.
  if ((index >= 0 && index < 185) || index == -3 || (CustomMode && (mode == 1 || mode == 2) && CombSelection != 0))
    EndSelection(false);
  else
    Invalidate();
}

// Cells answer with their names and text rows ask OnHint, falling back to the owner's Hint. Bar
// and combs describe their value, and everything else asks OnHint with -1.
std::string TColorPopup::HintAt(int32_t x, int32_t y) const {
  const int32_t index = CellAt(x, y);
  if (index >= 0) return ColorCells[index].Name;
  std::string text;
  if (index == -3 || index == -2) {
    if (FOwner->OnHint) FOwner->OnHint(FOwner, index, text);
    return text.empty() ? FOwner->Hint() : text;
  }
  char buf[64];
  if (CustomMode && In(BarRect, x, y)) {
    std::snprintf(buf, sizeof buf, "Intensity: %d%%", RoundHalfEven(Intensity * 100));
    return buf;
  }
  TColor c = clNone;
  // While the button is down the chosen comb is reported. Otherwise the comb under the pointer is
  // looked up, and an empty comb list simply finds none.
  if (CustomMode && FLeftDown && CombSelection != 0) c = ChosenCombColor();
  else if (CustomMode && In(GreyRect, x, y) && GreyCombAt(x, y) >= 0) c = FGreyCombs[GreyCombAt(x, y)].Color;
  else if (CustomMode && In(CombRect, x, y) && ColorCombAt(x, y) >= 0) c = FColorCombs[ColorCombAt(x, y)].Color;
  if (c != clNone) {
    std::snprintf(buf, sizeof buf, "red: %d, green: %d, blue: %d", int(c & 0xFF), int((c >> 8) & 0xFF),
                  int((c >> 16) & 0xFF));
    return buf;
  }
  if (FOwner->OnHint) FOwner->OnHint(FOwner, -1, text);
  return text;
}

void TColorPopup::PaintCell(TCanvas& c, int32_t index) {
  const TRect r = CellRect(index);
  const bool sel = index == Selected, hot = index == Hover;
  c.Brush.Style = bsSolid;
  // The hover takes precedence over the selected cell's light background, but a selected cell
  // keeps its sunken edge.
  c.Brush.Color = sel && !hot ? clBtnHighlight : clBtnFace;
  c.FillRect(r);
  if (sel || (hot && FLeftDown)) c.DrawEdge(r, BDR_SUNKENOUTER, BF_RECT);
  else if (hot) c.DrawEdge(r, BDR_RAISEDINNER, BF_RECT);
  // Three pixels on each side leave a 12 x 12 frame in an 18-pixel cell, with 10 x 10 for the
  // colour.
  const int32_t in = Edge + 1;
  const TRect sq{r.Left + in, r.Top + in, r.Right - in, r.Bottom - in};
  c.Brush.Color = 0x808080;
  c.FrameRect(sq);
  const TRect inner{sq.Left + 1, sq.Top + 1, sq.Right - 1, sq.Bottom - 1};
  if (index == 0) NoColorPattern(c, inner);
  else {
    c.Brush.Color = ColorCells[index].Color;
    c.FillRect(inner);
  }
}

void TColorPopup::PaintRow(TCanvas& c, const TRect& r, const std::string& text, int32_t index) {
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBtnFace;
  c.FillRect(r);
  const bool sel = index == Selected, hot = index == Hover;
  const TRect in1{r.Left + 1, r.Top + 1, r.Right - 1, r.Bottom - 1};
  c.Brush.Color = sel && !hot ? clBtnHighlight : clBtnFace;
  c.FillRect(in1);
  if (sel || (hot && FLeftDown)) c.DrawEdge(in1, BDR_SUNKENOUTER, BF_RECT);
  else if (hot) c.DrawEdge(in1, BDR_RAISEDINNER, BF_RECT);
  if (index == -3) {
    c.Brush.Color = clBtnShadow;
    c.FrameRect(TRect{r.Left + Edge + 1, r.Top + Edge + 1, r.Right - Edge - 1, r.Bottom - Edge - 1});
  }
  c.Font = GuiFont();
  // A clear brush keeps the text from painting a background box over the row.
  c.Brush.Style = bsClear;
  const std::string shown = StripAccelerator(text);
  TRect t = r;
  c.DrawText(shown, t, DT_CENTER | DT_VCENTER | DT_SINGLELINE);
  c.Brush.Style = bsSolid;
  // The accelerator letter is underlined, as the system draws a prefixed text.
  if (AcceleratorOf(text) != 0) {
    // Counts shown characters up to the mark, with "&&" as one: "A&&B&c" gives 3, the place of 'c'
    // in "A&Bc".
    size_t at = 0;  // the marked letter's byte position in the shown text
    for (size_t i = 0; i + 1 < text.size(); ++i) {
      if (text[i] == '&' && text[i + 1] == '&') {
        ++at, ++i;
      } else if (text[i] == '&') {
        break;
      } else {
        ++at;
      }
    }
    const TSize all = c.TextExtent(shown);
    const int32_t x = r.Left + (r.Width() - all.cx) / 2 + c.TextWidth(shown.substr(0, at));
    const int32_t y = r.Top + (r.Height() - all.cy) / 2 + all.cy - 2;
    c.Pen.Color = clBtnText;
    c.Pen.Width = 1;
    c.MoveTo(x, y);
    c.LineTo(x + c.TextWidth(shown.substr(at, 1)), y);
  }
}

void TColorPopup::PaintCombPanel(TCanvas& c) {
  if (FColorCombs.empty() || FGreyCombs.empty()) BuildCombs();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBtnFace;
  c.FillRect(TRect{0, CombRect.Top, Width(), GreyRect.Bottom + 2 * Edge});
  // Size is the full width across opposite corners. The pen is switched off for the fill and back
  // on afterwards, since the bar lines below need it.
  const auto hexagon = [&](TPoint centre, int32_t size, TColor colour) {
    std::vector<TPoint> pts;
    for (int k = 0; k < 6; ++k) {
      const double a = (90 - 60 * k) * M_PI / 180;
      pts.push_back(TPoint{centre.X + RoundHalfEven(size * std::cos(a) / 2), centre.Y + RoundHalfEven(size * std::sin(a) / 2)});
    }
    c.Pen.Style = psClear;
    c.Brush.Color = colour;
    c.Polygon(pts);
    c.Pen.Style = psSolid;
    return pts;
  };
  // Takes the points by copy because it appends the first one again to close the line.
  const auto outline = [&](std::vector<TPoint> pts) {
    c.Pen.Color = clWhite;
    c.Pen.Width = 2;
    // XOR with white inverts what lies beneath, so the outline shows on light and dark combs
    // alike. The mode must go back to pmCopy or the bar would be drawn inverted.
    c.Pen.Mode = pmXor;
    pts.push_back(pts.front());
    c.Polyline(pts);
    c.Pen.Mode = pmCopy;
    c.Pen.Width = 1;
  };
  const int32_t r = CombRadius;
  for (size_t i = 0; i < FColorCombs.size(); ++i) {
    const auto pts = hexagon(ColorCombCentre(FColorCombs[i]), r, FColorCombs[i].Color);
    if (CombSelection == static_cast<int32_t>(i) + 1) outline(pts);
  }
  for (size_t i = 0; i < FGreyCombs.size(); ++i) {
    const int32_t size = (i == 0 || i == 16) ? 2 * r : r;
    const auto pts = hexagon(GreyCombCentre(FGreyCombs[i]), size, FGreyCombs[i].Color);
    if (CombSelection == -1 - static_cast<int32_t>(i)) outline(pts);
  }
  const int32_t H = BarRect.Height() - 1;
  for (int32_t n = 0; n <= H; ++n) {
    // Runs from 255 at the top to 0 at the bottom; max keeps a bar one pixel high from dividing by
    // zero.
    const uint8_t g = static_cast<uint8_t>(RoundHalfEven((H - n) * 255.0 / std::max(1, H)));
    c.Pen.Color = RGB(g, g, g);
    c.MoveTo(BarRect.Left, BarRect.Top + n);
    c.LineTo(BarRect.Left + 10, BarRect.Top + n);
  }
  // Maps the intensity back to a height, 1 at the top and 0 at the bottom, matching the direction
  // TrackCombs uses.
  const int32_t mx = BarRect.Left + 11, my = BarRect.Top + RoundHalfEven((1 - Intensity) * H);
  c.Pen.Color = clBlack;
  c.Brush.Color = clBlack;
  c.Polygon({{mx, my}, {mx + 5, my - 3}, {mx + 5, my + 3}});
}

void TColorPopup::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Style = bsSolid;
  c.Brush.Color = clBtnFace;
  c.FillRect(ClientRect());
  if (FColorCombs.empty() || FGreyCombs.empty()) BuildCombs();
  if (!DefaultText.empty()) PaintRow(c, DefaultRect, DefaultText, -3);
  for (int32_t i = 0; i < 160; ++i) PaintCell(c, i);
  if (ShowSystemColors) {
    const int32_t y = Edge + Rows * CellSize + (DefaultText.empty() ? 0 : DefaultRect.Bottom);
    c.DrawEdge(TRect{Edge + Spacing, y, Width() - Edge - Spacing, y + 2}, EDGE_ETCHED, BF_TOP);
    for (int32_t i = 160; i < 185; ++i) PaintCell(c, i);
  }
  if (!CustomText.empty()) {
    const int32_t y = CustomRect.Top - 2 * Edge;
    c.DrawEdge(TRect{CustomRect.Left, y, CustomRect.Right, y + 2}, EDGE_ETCHED, BF_TOP);
    PaintRow(c, CustomRect, CustomText, -2);
    const TColor chosen = ChosenCombColor();
    c.Brush.Style = bsSolid;
    if (chosen != clNone) {
      c.Brush.Color = chosen;
      c.FillRect(PreviewRect);
      c.Brush.Color = 0x808080;
    } else {
      c.Brush.Color = clBtnShadow;
    }
    c.FrameRect(PreviewRect);
    if (CustomMode) PaintCombPanel(c);
  }
  // Drawn last because the comb panel fills the full window width and would cover the border.
  c.DrawEdge(ClientRect(), EDGE_RAISED, BF_RECT);
}
