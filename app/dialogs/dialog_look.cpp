/*
 * Gives borderless dialogs their window shape, buttons, text and position. The TBorderlessDialog
 * constructor loads the background, sizes the window to it and cuts the shape from the same
 * pixels. Each paint then draws that background and hands the canvas to PaintOver. The other
 * functions stand alone and keep no state between calls.
 */
#include "app/dialogs/dialog_look.h"

#include <algorithm>
#include <cmath>

#include "controls/btn.h"
#include "controls/skin_pictures.h"
#include "foundation/window_helpers.h"
#include "platform/application.h"

bool LoadDialogPicture(const std::string& name, TBitmap32& bmp) { return LoadSkinBitmap(name, bmp, pf32bit); }

namespace {

// Pixels left out at each end of row y by the rounded corners.
int32_t CornerInset(int32_t y, int32_t h, int32_t ew, int32_t eh) {
  // Half axes of the corner ellipse. dy is the distance from the row's middle to the ellipse's
  // centre line and stays -1 on the straight rows. With a 15 x 15 ellipse, row 0 has dy = 7 and an
  // inset of 7.5 - 2.69 = 4.81, rounded to 5; row 7 has dy = 0 and no inset.
  const double a = ew / 2.0, b = eh / 2.0;
  double dy = -1;
  if (y < b) dy = b - (y + 0.5);
  else if (y >= h - b) dy = (y + 0.5) - (h - b);
  if (dy < 0) return 0;
  const double t = std::max(0.0, 1.0 - (dy / b) * (dy / b));
  return static_cast<int32_t>(std::lround(a - a * std::sqrt(t)));
}

}  // namespace

std::vector<TRect> DialogRegion(const TBitmap32& back, int32_t ew, int32_t eh, bool useKey, TColor key) {
  std::vector<TRect> rects;
  const int32_t w = back.Width(), h = back.Height();
  // A TColor keeps red in the low byte and a pixel keeps blue there, so the two are swapped: key
  // 0xFDFEFF becomes 0xFFFFFEFD. Alpha is forced on for both sides of the comparison, leaving only
  // the colour to decide.
  const uint32_t keyPixel = 0xFF000000u | ((key & 0xFF) << 16) | (key & 0xFF00) | ((key >> 16) & 0xFF);
  for (int32_t y = 0; y < h; ++y) {
    const int32_t inset = CornerInset(y, h, ew, eh);
    int32_t x = inset;
    while (x < w - inset) {
      if (useKey && (back.Pixel(x, y) | 0xFF000000u) == keyPixel) {
        ++x;
        continue;
      }
      // The pixel at start has just failed the key test, so every run is at least one pixel wide
      // and no empty rectangle is stored.
      const int32_t start = x;
      while (x < w - inset && !(useKey && (back.Pixel(x, y) | 0xFF000000u) == keyPixel)) ++x;
      rects.push_back(TRect{start, y, x, y + 1});
    }
  }
  return rects;
}

// Yields at least one line, even for empty text, and a final break adds an empty one: "a\r\nb\n"
// gives "a", "b" and "".
std::vector<std::string> SplitLines(const std::string& text) {
  std::vector<std::string> lines;
  size_t start = 0;
  for (;;) {
    const size_t nl = text.find('\n', start);
    std::string line = text.substr(start, nl == std::string::npos ? std::string::npos : nl - start);
    if (!line.empty() && line.back() == '\r') line.pop_back();
    lines.push_back(line);
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

void DrawMemo(TCanvas& canvas, const TDlgMemo& memo) {
  canvas.Font = TFont{};
  canvas.Font.Name = "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95";  // 맑은 고딕
  canvas.Font.Height = -15;
  canvas.Font.Style = fsBold;
  canvas.Font.Color = memo.Color;
  canvas.Brush.Style = bsClear;
  const int32_t lineH = 20;
  int32_t y = memo.Bounds.Top;
  for (const std::string& line : memo.Lines) {
    // Lines starting below the memo are dropped, and the last one that starts inside is cut to the
    // memo's bottom edge.
    if (y >= memo.Bounds.Bottom) break;
    TRect r{memo.Bounds.Left, y, memo.Bounds.Right, std::min(y + lineH, memo.Bounds.Bottom)};
    canvas.DrawText(line, r, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
    y += lineH;
  }
  canvas.Brush.Style = bsSolid;
}

TBtn* MakeDialogButton(TControl* parent, const std::string& picture, int32_t x, int32_t y,
                       const std::string& caption) {
  auto* btn = new TBtn(parent);
  btn->SetParent(parent);
  btn->SetAB_BtnType(btButton);
  btn->AB_Tracking = true;
  TBitmap32 strip;
  if (LoadDialogPicture(picture, strip)) btn->SetAB_Bitmap(strip);
  btn->SetLeft(x);
  btn->SetTop(y);
  // An empty caption skips the text setup altogether, for pictures used without text.
  if (!caption.empty()) {
    TFont f;
    f.Name = "\xeb\xa7\x91\xec\x9d\x80 \xea\xb3\xa0\xeb\x94\x95";
    f.Height = -13;
    f.Style = fsBold;
    f.Color = clWhite;
    btn->SetAB_Text_Font(f);
    btn->SetAB_Text_Str(caption);
    btn->AB_Text_Align = taMiddle;
    // Centres a text height of 18 pixels: a 36-pixel button gets 9, and a button lower than 18
    // gets 0 instead of a negative offset.
    btn->SetAB_Text_PosY(std::max(0, (btn->Height() - 18) / 2));
  }
  btn->SetFocusRect(false);
  return btn;
}

void CentreOnOwner(TForm* form, TControl* owner) {
  if (!form) return;
  TControl* host = owner ? ParentFormOrSelf(owner) : nullptr;
  if (!host) host = Application.MainForm;
  TRect area;
  if (host && host->Width() > 0) {
    const TPoint o = host->ClientToScreen(TPoint{0, 0});
    area = TRect{o.X, o.Y, o.X + host->Width(), o.Y + host->Height()};
  } else {
    area = TRect{0, 0, Screen.Width(), Screen.Height()};
  }
  int32_t left = area.Left + (area.Width() - form->Width()) / 2, top = area.Top + (area.Height() - form->Height()) / 2;
  // Wholly inside the owner's screen where both fit on it, so that an owner
  // moved partly off the screen never puts the dialog's title or buttons out
  // of reach. Over an owner larger than the screen it stays centred on it,
  // never above or left of the screen and past its right or bottom edge only
  // as far as the owner itself reaches.
  const TRect work = Screen.WorkAreaRect(host);
  if (work.Width() > 0 && work.Height() > 0) {
    // Works on one axis. With a work area of 0 to 1920, a 267-wide dialog over a 400-wide owner at
    // 1700 would start at 1766 and is pulled back to 1920 - 267 = 1653. The outer max comes last,
    // so a dialog larger than the area still shows its top left corner.
    const auto place = [](int32_t at, int32_t size, int32_t from, int32_t to, int32_t ownerSize, int32_t ownerTo) {
      const bool fits = size <= to - from && ownerSize <= to - from;
      return std::max(from, std::min(at, (fits ? to : std::max(to, ownerTo)) - size));
    };
    left = place(left, form->Width(), work.Left, work.Right, area.Width(), area.Right);
    top = place(top, form->Height(), work.Top, work.Bottom, area.Height(), area.Bottom);
  }
  form->SetBounds(left, top, form->Width(), form->Height());
}

TBorderlessDialog::TBorderlessDialog(TComponent* AOwner, const std::string& backPicture, int32_t fallbackW,
                                     int32_t fallbackH, bool useKey, TColor key)
    : TForm(AOwner) {
  SetBorderStyle(bsNoneBorder);
  SetColor(clWhite);
  if (!LoadDialogPicture(backPicture, FBack)) {
    FBack = TBitmap32(fallbackW, fallbackH, pf32bit);
    for (int32_t y = 0; y < fallbackH; ++y)
      for (int32_t x = 0; x < fallbackW; ++x) FBack.Pixel(x, y) = 0xFFFFFFFFu;
  }
  SetBounds(0, 0, FBack.Width(), FBack.Height());
  // Needs the final FBack, since the shape is read from its size and pixels.
  SetWindowRegion(DialogRegion(FBack, 15, 15, useKey, key));
}

void TBorderlessDialog::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  if (Button == mbLeft) DragFormByCaption(this);
}

// PaintOver has to come second, or the background would cover what it draws.
void TBorderlessDialog::Paint() {
  Canvas().Draw(0, 0, FBack.View());
  PaintOver(Canvas());
}
