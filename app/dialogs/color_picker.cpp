/*
 * Turns mouse positions, typed hex digits and colour values into one chosen colour and shows it in
 * every view. FR, FG and FB hold the choice, while HuePos and SVPoint hold the marker positions.
 * SetColor goes from colour to positions; SquarePoint and BarPoint go from positions to colour.
 * All three end in Redraw, which rebuilds both pictures, the swatch and the hex text, so the views
 * cannot drift apart. The two bitmaps and the child controls have to exist before the first
 * SetColor, because Redraw touches them all.
 */
#include "app/dialogs/color_picker.h"

#include <algorithm>
#include <chrono>
#include <cstdlib>
#include <random>
#include <string>

#include "controls/btn.h"
#include "controls/obj_panel.h"
#include "controls/skin_pictures.h"
#include "platform/edit.h"

namespace {

// One generator is shared by all dialogs and created at the first call. Reseeding through
// SeedColorPickerRandom therefore replaces the clock seed and makes the start colours repeatable.
std::minstd_rand& Random() {
  static std::minstd_rand gen(static_cast<uint32_t>(std::chrono::steady_clock::now().time_since_epoch().count()));
  return gen;
}

// Bitmap pixels are opaque with red in bits 16-23, the reverse of TColor, which keeps red in the
// low byte. (0x26, 0x15, 0x5C) gives 0xFF26155C.
uint32_t Pixel(uint8_t r, uint8_t g, uint8_t b) {
  return 0xFF000000u | (uint32_t(r) << 16) | (uint32_t(g) << 8) | b;
}

// Alpha-draws the whole marker with its top-left at (x, y).
void DrawMarker(TBitmap32& dst, const TBitmap32& marker, int32_t x, int32_t y) {
  if (!marker.Empty()) DrawPartAlpha(dst, x, y, marker, TRect{0, 0, marker.Width(), marker.Height()});
}

}  // namespace

// The 64-bit product cannot overflow, and a zero divisor yields -1. Half the divisor is added to
// absolute values and the sign is put back last: MulDiv(-5, 1, 2) computes (5 + 1) / 2 = 3 and
// returns -3.
int32_t MulDiv(int32_t a, int32_t b, int32_t c) {
  if (c == 0) return -1;
  const int64_t p = int64_t(a) * b;
  const int64_t q = (std::llabs(p) + std::llabs(int64_t(c)) / 2) / std::llabs(int64_t(c));
  return static_cast<int32_t>(((p < 0) != (c < 0)) ? -q : q);
}

void SeedColorPickerRandom(uint32_t seed) { Random().seed(seed); }

void MaxMin3(uint8_t r, uint8_t g, uint8_t b, uint8_t& max, uint8_t& min) {
  max = std::max({r, g, b});
  min = std::min({r, g, b});
}

// The largest channel selects a 120-degree base and the difference of the other two shifts it.
// (38, 21, 92) has v = 92 and d = 71, so s = 71 * 255 / 92 = 196 and h = 17 * 60 / 71 + 240 = 254.
void RGBToHSV(uint8_t r, uint8_t g, uint8_t b, int32_t& h, int32_t& s, int32_t& v) {
  uint8_t mx, mn;
  MaxMin3(r, g, b, mx, mn);
  v = mx;
  const int32_t d = mx - mn;
  s = v == 0 ? 0 : d * 255 / v;
  h = 0;
  // Greys leave here with hue 0. s is zero exactly when d is zero, so this also guards the
  // divisions by d below.
  if (s == 0) return;
  if (r == v) h = (g - b) * 60 / d;
  else if (g == v) h = (b - r) * 60 / d + 120;
  else if (b == v) h = (r - g) * 60 / d + 240;
  // Negative when red leads and blue exceeds green: (255, 0, 128) gives -30, which becomes 330.
  if (h < 0) h += 360;
}

void HSVToRGB(int32_t h, int32_t s, int32_t v, uint8_t& r, uint8_t& g, uint8_t& b) {
  if (s == 0) {
    r = g = b = static_cast<uint8_t>(v);
    return;
  }
  // 360 is the same hue as 0, but would otherwise land in sector 6 and set nothing.
  if (h == 360) h = 0;
  const int32_t f = h % 60, sector = h / 60;
  // p is the weakest channel, q falls and t rises across the 60-degree sector; 15300 is 255 * 60.
  // Truncation makes the round trip inexact: (254, 196, 92) returns (38, 22, 92), not the (38, 21,
  // 92) it came from, which is why SetColor keeps the given channels.
  const int32_t p = v - (v * s) / 255;
  const int32_t q = v - (v * s * f) / 15300;
  const int32_t t = v - (v * s * (60 - f)) / 15300;
  const auto set = [&](int32_t R, int32_t G, int32_t B) {
    r = static_cast<uint8_t>(R);
    g = static_cast<uint8_t>(G);
    b = static_cast<uint8_t>(B);
  };
  switch (sector) {
    case 0: set(v, t, p); break;
    case 1: set(q, v, p); break;
    case 2: set(p, v, t); break;
    case 3: set(p, q, v); break;
    case 4: set(t, p, v); break;
    case 5: set(v, p, q); break;
    default: break;
  }
}

void TDlgImage::Paint() {
  if (!Picture.Empty()) Canvas().Draw(0, 0, Picture.View());
}

TForm_cDlg_ColorPicker::TForm_cDlg_ColorPicker(TComponent* AOwner)
    : TBorderlessDialog(AOwner, "DLG_ColorPicker_Back", 267, 385, true, 0xFDFEFF) {
  SetCaption("Color picker v 1.3");
  SetFormStyle(fsStayOnTop);
  // The result is not checked: a missing picture leaves FMarker empty and DrawMarker then draws
  // nothing.
  LoadDialogPicture("DLG_Marker", FMarker);
  FSquare = TBitmap32(182, 182, pf32bit);
  FBar = TBitmap32(1, 182, pf32bit);

  ImgHue = new TDlgImage(this);
  ImgHue->SetParent(this);
  ImgHue->SetBounds(32, 73, 182, 182);
  // Only the left button starts a drag, while releasing any button ends it.
  ImgHue->OnMouseDown = [this](TComponent*, TMouseButton b, TShiftState, int32_t x, int32_t y) {
    if (b == mbLeft) ImgHueMouseDown(x, y);
  };
  ImgHue->OnMouseMove = [this](TComponent*, TShiftState, int32_t x, int32_t y) { ImgHueMouseMove(x, y); };
  ImgHue->OnMouseUp = [this](TComponent*, TMouseButton, TShiftState, int32_t, int32_t) { ImgHueMouseUp(); };
  ImgBar = new TDlgImage(this);
  ImgBar->SetParent(this);
  ImgBar->SetBounds(222, 73, 16, 182);
  ImgBar->OnMouseDown = [this](TComponent*, TMouseButton b, TShiftState, int32_t, int32_t y) {
    if (b == mbLeft) ImgBarMouseDown(y);
  };
  ImgBar->OnMouseMove = [this](TComponent*, TShiftState, int32_t, int32_t y) { ImgBarMouseMove(y); };
  ImgBar->OnMouseUp = [this](TComponent*, TMouseButton, TShiftState, int32_t, int32_t) { ImgBarMouseUp(); };

  editColor = new TEdit(this);
  editColor->SetParent(this);
  editColor->SetBorderStyle(bsNoneBorder);
  editColor->SetColor(0xF7F5F4);
  TFont f;
  f.Name = "Arial";
  f.Height = -19;
  f.Color = 0x303030;
  editColor->SetFont(f);
  editColor->SetMaxLength(6);
  editColor->SetBounds(141, 264, 84, 22);
  editColor->SetText("26155C");
  editColor->OnKeyPress = [this](TComponent*, char16_t& key) {
    if (key != 13) return;
    key = 0;
    ApplyHexField();
  };

  Obj_Color = new TObjPanel(this);
  Obj_Color->SetParent(this);
  Obj_Color->SetBounds(31, 262, 60, 27);
  // The swatch reads the channels at paint time and frames them with one black pixel, so a new
  // colour needs only an Invalidate.
  Obj_Color->OnDraw = [this](TComponent*, TBitmap32& back) {
    const uint32_t px = Pixel(FR, FG, FB);
    for (int32_t y = 0; y < back.Height(); ++y)
      for (int32_t x = 0; x < back.Width(); ++x) {
        const bool edge = x == 0 || y == 0 || x == back.Width() - 1 || y == back.Height() - 1;
        back.Pixel(x, y) = edge ? 0xFF000000u : px;
      }
  };

  Btn_Ok = MakeDialogButton(this, "DLG_Btn_Ok", 101, 320, "\xed\x99\x95\xec\x9d\xb8");  // 확인
  Btn_Ok->OnClick = [this](TComponent*) {
    Cancelled = 0;
    Close();
  };
  Btn_Close = MakeDialogButton(this, "DLG_Btn_Close", 238, 13, "");
  Btn_Close->OnClick = [this](TComponent*) {
    Cancelled = 1;
    Close();
  };

  // Both bounds are inclusive, so a channel of 255 is never drawn.
  std::uniform_int_distribution<int> channel(0, 254);
  const uint8_t r = static_cast<uint8_t>(channel(Random())), g = static_cast<uint8_t>(channel(Random())),
                b = static_cast<uint8_t>(channel(Random()));
  SetColor(RGB(r, g, b));
  // Filled after SetColor because only the mouse paths read it. Both ends are exact: pixel 0 gives
  // 0 and pixel 181 gives 255.
  for (int32_t i = 0; i < 182; ++i) Levels[i] = static_cast<uint8_t>(MulDiv(255, i, 181));
  SquareHue = -1;
  Redraw();
}

void TForm_cDlg_ColorPicker::SetColor(TColor color) {
  const TColor c = ColorToRGB(color);
  FR = c & 0xFF;
  FG = (c >> 8) & 0xFF;
  FB = (c >> 16) & 0xFF;
  int32_t h, s, v;
  RGBToHSV(FR, FG, FB, h, s, v);
  HuePos = MulDiv(182, h, 360);
  // Brightness runs upwards, hence the subtraction: s = 196 and v = 92 give the point (139, 116).
  SVPoint = TPoint{MulDiv(181, s, 255), 181 - MulDiv(181, v, 255)};
  SquareHue = -1;
  Redraw();
}

TColor TForm_cDlg_ColorPicker::GetColor() const { return RGB(FR, FG, FB); }

void TForm_cDlg_ColorPicker::DrawSquare(int32_t barPos) {
  const int32_t hue = MulDiv(360, barPos, 182);
  // Moving inside the square leaves the hue alone, so the 182 x 182 pixels are computed again only
  // for a new hue or after SquareHue was set to -1.
  if (hue == SquareHue) return;
  SquareHue = hue;
  uint8_t hc[3];
  HSVToRGB(hue, 255, 255, hc[0], hc[1], hc[2]);
  const int32_t w = FSquare.Width(), h = FSquare.Height();
  std::vector<int32_t> col(static_cast<size_t>(std::max(w, h)));
  for (int32_t j = 0; j < static_cast<int32_t>(col.size()); ++j) col[j] = MulDiv(255, j, w - 1);
  for (int32_t i = 0; i < h; ++i) {
    const int32_t v = 255 - col[i];
    // (255 - hue channel) * v / 255 for each channel, in 16.16 fixed point.
    int32_t k[3];
    // Each channel becomes v - (255 - hue channel) * v * s / 255 / 255. The product of two 16.16
    // factors has 32 fraction bits and needs 64-bit arithmetic; adding 1 << 31 rounds it. For pure
    // red at v = 255 and s = 128, green is 255 - 128 = 127.
    for (int n = 0; n < 3; ++n) k[n] = (255 - hc[n]) * v * 257;
    for (int32_t j = 0; j < w; ++j) {
      const int32_t s = col[j] * 257;
      uint8_t out[3];
      for (int n = 0; n < 3; ++n)
        out[n] = static_cast<uint8_t>(v - static_cast<int32_t>((int64_t(k[n]) * s + (int64_t(1) << 31)) >> 32));
      FSquare.Pixel(j, i) = Pixel(out[0], out[1], out[2]);
    }
  }
}

void TForm_cDlg_ColorPicker::DrawHueBar() {
  for (int32_t r = 0; r < 182; ++r) {
    uint8_t R, G, B;
    HSVToRGB(MulDiv(360, r, 182), 255, 255, R, G, B);
    FBar.Pixel(0, r) = Pixel(R, G, B);
  }
}

void TForm_cDlg_ColorPicker::Redraw() {
  if (!ImgHue) return;
  DrawSquare(HuePos);
  // The marker goes on a separate bitmap because FSquare is reused while the hue stays the same;
  // drawn into FSquare, old markers would pile up.
  TBitmap32 square = FSquare;
  DrawMarker(square, FMarker, SVPoint.X - 7, SVPoint.Y - 7);
  ImgHue->Picture = std::move(square);
  ImgHue->Invalidate();

  DrawHueBar();
  TBitmap32 bar(ImgBar->Width(), 182, pf32bit);
  for (int32_t y = 0; y < 182; ++y)
    for (int32_t x = 0; x < bar.Width(); ++x) bar.Pixel(x, y) = FBar.Pixel(0, y);
  DrawMarker(bar, FMarker, 1, HuePos - 7);
  ImgBar->Picture = std::move(bar);
  ImgBar->Invalidate();

  Obj_Color->SetColor(GetColor());
  Obj_Color->Invalidate();
  static const char* const hex = "0123456789ABCDEF";
  std::string text;
  for (uint8_t c : {FR, FG, FB}) {
    text += hex[c >> 4];
    text += hex[c & 15];
  }
  editColor->SetText(text);
}

// Clamping keeps a drag that leaves the square within the Levels indices. The channels are set
// directly instead of through SetColor, which would derive hue 0 from a grey and throw the bar
// marker to the top.
void TForm_cDlg_ColorPicker::SquarePoint(int32_t x, int32_t y) {
  x = std::clamp(x, 0, ImgHue->Width() - 1);
  y = std::clamp(y, 0, ImgHue->Height() - 1);
  SVPoint = TPoint{x, y};
  HSVToRGB(MulDiv(360, HuePos, 182), Levels[x], 255 - Levels[y], FR, FG, FB);
  Redraw();
}

// Only the hue changes; saturation and brightness are read back from SVPoint, so the square's
// marker stays where it is.
void TForm_cDlg_ColorPicker::BarPoint(int32_t y) {
  y = std::clamp(y, 0, ImgBar->Height() - 1);
  HuePos = y;
  HSVToRGB(MulDiv(360, y, 182), Levels[SVPoint.X], 255 - Levels[SVPoint.Y], FR, FG, FB);
  Redraw();
}

void TForm_cDlg_ColorPicker::ImgHueMouseDown(int32_t x, int32_t y) {
  FSquareDrag = true;
  SquarePoint(x, y);
}
void TForm_cDlg_ColorPicker::ImgHueMouseMove(int32_t x, int32_t y) {
  if (FSquareDrag) SquarePoint(x, y);
}
void TForm_cDlg_ColorPicker::ImgHueMouseUp() { FSquareDrag = false; }
void TForm_cDlg_ColorPicker::ImgBarMouseDown(int32_t y) {
  FBarDrag = true;
  BarPoint(y);
}
void TForm_cDlg_ColorPicker::ImgBarMouseMove(int32_t y) {
  if (FBarDrag) BarPoint(y);
}
void TForm_cDlg_ColorPicker::ImgBarMouseUp() { FBarDrag = false; }

void TForm_cDlg_ColorPicker::ApplyHexField() {
  std::string text = editColor->Text();
  // An empty field names no colour.
  if (text.empty()) return;
  for (char& c : text)
    if (!std::isxdigit(static_cast<unsigned char>(c))) c = '0';
  // Bytes that are not hex digits have become zeros, so "12G4" reads as "1204". Short input counts
  // from the right: "FF" is blue, and the Redraw inside SetColor rewrites it as "0000FF".
  editColor->SetText(text);
  const uint32_t n = static_cast<uint32_t>(std::stoul(text, nullptr, 16));
  SetColor(RGB((n >> 16) & 0xFF, (n >> 8) & 0xFF, n & 0xFF));
}

void TForm_cDlg_ColorPicker::PaintOver(TCanvas& canvas) {
  canvas.Font = TFont{};
  canvas.Font.Name = "Tahoma";
  canvas.Font.Height = -13;
  canvas.Font.Style = fsBold;
  canvas.Font.Color = 0x404040;
  // A clear brush lets the background picture show between the letters; the solid style is put
  // back at the end for whatever draws next.
  canvas.Brush.Style = bsClear;
  canvas.TextOut(20, 16, "Color picker");
  canvas.Font.Style = 0;
  canvas.Font.Height = -19;
  canvas.Font.Name = "Arial";
  canvas.TextOut(128, 264, "#");
  canvas.Brush.Style = bsSolid;
}
