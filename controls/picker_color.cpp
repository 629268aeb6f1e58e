/*
 * Lets the user choose one of 112 fixed colours from a grid that drops down from a button. Opening
 * copies the button's index into the grid; moves over the grid change only the grid's own index,
 * and a left press inside writes it back and fires OnChange if it differs. The selection is kept
 * as a palette index, so a colour set by value becomes its nearest entry. The grid picture is
 * drawn once and copied for each paint.
 */
#include "controls/picker_color.h"

#include <cmath>

#include "controls/skin_pictures.h"
#include "platform/application.h"

// The index is row * 16 + column of the grid, so reordering moves cells and changes what a stored
// index means. Some colours occur twice: 0x241CED is at 16 and 64, and a search for it returns 16.
const std::array<TColor, 112> PickerPalette = {
    0x0000FF, 0x00FFFF, 0x00FF00, 0xFFFF00, 0xFF0000, 0xFF00FF, 0xFFFFFF, 0xEBEBEB,
    0xE1E1E1, 0xD7D7D7, 0xCCCCCC, 0xC2C2C2, 0xB7B7B7, 0xACACAC, 0xA0A0A0, 0x959595,
    0x241CED, 0x00F2FF, 0x51A600, 0xEFAE00, 0x92312E, 0x8C00EC, 0x898989, 0x7D7D7D,
    0x707070, 0x626262, 0x555555, 0x464646, 0x363636, 0x262626, 0x111111, 0x000000,
    0x7A97F7, 0x81ADF9, 0x8AC6FD, 0x9AF7FF, 0x9BDFC4, 0x9CD3A2, 0x9DCA82, 0xC8CD7B,
    0xF6CF6E, 0xD8A77E, 0xCA9384, 0xBE8288, 0xBE87A1, 0xBF8DBC, 0xC29AF4, 0x9D98F6,
    0x4F6CF2, 0x558EF6, 0x5CAFFB, 0x67F4FF, 0x72D3AC, 0x76C57C, 0x78B83B, 0xB4BB1A,
    0xF3BF00, 0xCA8C43, 0xB97455, 0xA85C60, 0xA85F85, 0xA863A7, 0xA96EF0, 0x7D6DF2,
    0x241CED, 0x2265F2, 0x1D94F7, 0x00F2FF, 0x3FC78D, 0x4AB539, 0x51A600, 0x9DA900,
    0xEFAE00, 0xBC7200, 0xA65400, 0x92312E, 0x912D66, 0x8F2792, 0x8C00EC, 0x5B14ED,
    0x0F0B9E, 0x0D41A0, 0x0962A3, 0x00A0AB, 0x278559, 0x307B1A, 0x367200, 0x6B7400,
    0xA37600, 0x804B00, 0x713400, 0x64141B, 0x620E44, 0x600463, 0x5D009E, 0x39009E,
    0x000079, 0x002E7B, 0x00497D, 0x007B82, 0x186640, 0x205E00, 0x265800, 0x525900,
    0x7F5B00, 0x633600, 0x572100, 0x4C000D, 0x4B0032, 0x49004B, 0x46007B, 0x26007A,
};

int32_t NearestPaletteIndex(TColor color) {
  const TColor c = ColorToRGB(color);
  const int r = c & 0xFF, g = (c >> 8) & 0xFF, b = (c >> 16) & 0xFF;
  // The start value, about 4072, lies above the largest possible distance of about 441.7, so entry
  // 0 is always taken first and later ones must be strictly nearer.
  float best = std::sqrt(16581375.0f);
  int32_t index = 0;
  for (int32_t i = 0; i < 112; ++i) {
    const TColor p = PickerPalette[i];
    const int dr = r - int(p & 0xFF), dg = g - int((p >> 8) & 0xFF), db = b - int((p >> 16) & 0xFF);
    const float d = std::sqrt(static_cast<float>(dr * dr + dg * dg + db * db));
    if (d < best) {
      best = d;
      index = i;
    }
  }
  return index;
}

namespace {

// TColor keeps red in the low byte, the bitmap keeps it in bits 16 to 23: 0x241CED becomes
// 0xFFED1C24, with full alpha.
uint32_t Px(TColor c) { return 0xFF000000u | ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

// Right and bottom are exclusive. The rectangle is clipped to the bitmap, so one that reaches
// outside is cut and an inverted one draws nothing.
void Fill(TBitmap32& b, int32_t l, int32_t t, int32_t r, int32_t bo, uint32_t px) {
  for (int32_t y = std::max(0, t); y < std::min(b.Height(), bo); ++y)
    for (int32_t x = std::max(0, l); x < std::min(b.Width(), r); ++x) b.Pixel(x, y) = px;
}

void Frame(TBitmap32& b, int32_t l, int32_t t, int32_t r, int32_t bo, uint32_t px) {
  Fill(b, l, t, r, t + 1, px);
  Fill(b, l, bo - 1, r, bo, px);
  Fill(b, l, t, l + 1, bo, px);
  Fill(b, r - 1, t, r, bo, px);
}

}  // namespace

// ----------------------------------------------------------------- TpcColor

TpcColor::TpcColor(TPickerColor* owner) : TPopupWindow(owner), FOwner(owner) {
  // Cells are 13 pixels wide but 12 apart, so neighbours share a border line: 16 * 12 + 1 = 193
  // and 7 * 12 + 1 = 85.
  FPalette = TBitmap32(193, 85, pf32bit);
  Fill(FPalette, 0, 0, 193, 85, 0xFF000000u);
  for (int32_t j = 0; j < 7; ++j)
    for (int32_t k = 0; k < 16; ++k) {
      Frame(FPalette, 12 * k, 12 * j, 12 * k + 13, 12 * j + 13, 0xFF000000u);
      Fill(FPalette, 12 * k + 1, 12 * j + 1, 12 * k + 12, 12 * j + 12, Px(PickerPalette[j * 16 + k]));
    }
  SetBounds(0, 0, 193, 85);
  OnClosePopup = [this](TComponent*) {
    // Going through the normal state also clears the button's pressed flag, so later moves over it
    // count as hovering again.
    if (FOwner) FOwner->SetState(TPickerColor::pcsNormal);
  };
}

void TpcColor::SetSelIndex(int32_t index) {
  if (FSelIndex == index) return;
  FSelIndex = index;
  Invalidate();
}

void TpcColor::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseMove(Shift, X, Y);
  // The last column and row are only the closing border. X = 192 would give column 16, which is
  // the first cell of the next row.
  if (X < 0 || Y < 0 || X > FPalette.Width() - 2 || Y > FPalette.Height() - 2 || X > 255 || Y > 255) return;
  // X = 30, Y = 50 gives column 2 in row 4, so index 66.
  const int32_t cell = (Y / 12) * 16 + X / 12;
  if (cell <= 111) SetSelIndex(cell);
}

void TpcColor::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TPopupWindow::MouseDown(Button, Shift, X, Y);
  if (Button != mbLeft) return;
  const bool inside = X >= 0 && Y >= 0 && X < Width() && Y < Height();
  ClosePopup();
  if (inside) {
    // Compared before SetSelIndex makes the two indexes equal. OnChange comes after it, so a
    // handler reads the new selection.
    const bool changed = FSelIndex != FOwner->SelIndex();
    FOwner->SetSelIndex(FSelIndex);
    if (changed && FOwner->OnChange) FOwner->OnChange(this, FOwner->SelIndex(), FOwner->GetSelColor());
  }
  FOwner->SetState(TPickerColor::pcsNormal);
}

void TpcColor::RenderTo(TBitmap32& bmp) const {
  // The white frame goes on a copy, so FPalette keeps no mark of an earlier selection.
  bmp = FPalette;
  if (FSelIndex >= 0 && FSelIndex <= 111) {
    const int32_t col = FSelIndex % 16, row = FSelIndex / 16;
    Frame(bmp, 12 * col, 12 * row, 12 * col + 13, 12 * row + 13, 0xFFFFFFFFu);
  }
}

void TpcColor::Paint() {
  TBitmap32 bmp;
  RenderTo(bmp);
  Canvas().Draw(0, 0, bmp.View());
}

// ------------------------------------------------------------- TPickerColor

TPickerColor::TPickerColor(TComponent* AOwner) : TPickerButton(AOwner) {
  FGrid = new TpcColor(this);
  SetStyle(pcsTextLarge);
}

TPickerColor::~TPickerColor() = default;

void TPickerColor::SetSelIndex(int32_t value) {
  // OnChange is not fired here; a press in the grid does that.
  FSelIndex = value < 0 || value > 111 ? 111 : value;
  Changed();
}

TColor TPickerColor::GetSelColor() const { return FSelIndex >= 0 && FSelIndex <= 111 ? PickerPalette[FSelIndex] : 0; }

void TPickerColor::SetSelColor(TColor value) { SetSelIndex(NearestPaletteIndex(value)); }

void TPickerColor::SetStyle(TPickerStyle style) {
  // Both tables are indexed by TPickerStyle and have to follow the order of its values.
  static const char* const names[] = {"PickerColor_TextL",  "PickerColor_TextS",  "PickerColor_TextS2",
                                      "PickerColor_SolidL", "PickerColor_SolidS", "PickerColor_GuideS"};
  static const int32_t widths[] = {57, 45, 45, 57, 38, 38};
  FStyle = style;
  TBitmap32 strip;
  // A loaded strip sizes the button through SetBtnBmp; the width table serves only when there is
  // no picture.
  if (LoadSkinBitmap(names[style], strip)) SetBtnBmp(strip);
  else SetBounds(Left(), Top(), widths[style], 25);
  Changed();
}

void TPickerColor::DrawContent(TBitmap32& back) {
  const uint32_t c = Px(FSelIndex <= 111 ? PickerPalette[FSelIndex] : 0);
  switch (FStyle) {
    case pcsTextLarge:
    case pcsTextSmall:
    case pcsTextSmall2: Fill(back, 8, 17, 22, 20, c); break;
    case pcsSolidLarge: Fill(back, 6, 6, 34, 19, c); break;
    case pcsSolidSmall: Fill(back, 6, 6, 19, 19, c); break;
    case pcsGuideSmall:
      // Three nested one-pixel frames form a ring three pixels thick, from 5 to 19 in both
      // directions.
      for (int32_t i = 0; i < 3; ++i) Frame(back, 5 + i, 5 + i, 20 - i, 20 - i, c);
      break;
  }
}

void TPickerColor::OpenPopup() {
  FGrid->State = pcsPressed;
  // Replaces a highlight left by an earlier opening that ended without a choice.
  FGrid->SetSelIndex(FSelIndex);
  const TPoint o = ClientToScreen(TPoint{0, 0});
  const TRect control{o.X, o.Y, o.X + Width(), o.Y + Height()};
  const TPoint at = PlacePickerColor(Screen.WorkAreaRect(this), control, TSize{193, 85});
  FGrid->Invalidate();
  FGrid->PopupAt(at);
}
