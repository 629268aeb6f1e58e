// The colour dialog: HSV arithmetic, positions from a colour, the hex
// field's mending, the drags' clamping and the square's pixels.
#include "app/dialogs/color_picker.h"
#include "controls/btn.h"
#include "platform/edit.h"

#include <cmath>
#include <gtest/gtest.h>

namespace {

// HuePos is the hue scaled to the bar's 182 positions and rounded: 120 * 182 / 360 = 60.67 gives
// 61. Point.X grows with the saturation and Point.Y falls as the value grows, both within 0 to
// 181.
struct TColorCase {
  TColor Color;
  int32_t H, HuePos;
  TPoint Point;
};

TEST(ColorPicker, SetColorPlacesTheBarAndThePoint) {
  SeedColorPickerRandom(7);
  TForm_cDlg_ColorPicker dlg(nullptr);
  const TColorCase cases[] = {
      {RGB(128, 128, 128), 0, 0, {0, 181 - MulDiv(181, 128, 255)}},
      {RGB(0, 0, 0), 0, 0, {0, 181}},
      {RGB(255, 255, 255), 0, 0, {0, 0}},
      {RGB(255, 0, 0), 0, 0, {181, 0}},
      {RGB(0, 255, 0), 120, 61, {181, 0}},
      {RGB(0, 0, 255), 240, 121, {181, 0}},
      {RGB(255, 0, 255), 300, 152, {181, 0}},
  };
  for (const auto& c : cases) {
    int32_t h, s, v;
    // TColor keeps red in its lowest byte, so the shifts hand over red, green and blue in that
    // order.
    RGBToHSV(c.Color & 0xFF, (c.Color >> 8) & 0xFF, (c.Color >> 16) & 0xFF, h, s, v);
    EXPECT_EQ(h, c.H) << std::hex << c.Color;
    dlg.SetColor(c.Color);
    EXPECT_EQ(dlg.HuePos, c.HuePos) << std::hex << c.Color;
    EXPECT_EQ(dlg.SVPoint.X, c.Point.X) << std::hex << c.Color;
    EXPECT_EQ(dlg.SVPoint.Y, c.Point.Y) << std::hex << c.Color;
    EXPECT_EQ(dlg.GetColor(), c.Color);
  }
  // Starting at 1 makes the expected zeros prove that HSVToRGB wrote red and blue.
  uint8_t r = 1, g = 1, b = 1;
  HSVToRGB(120, 255, 255, r, g, b);
  EXPECT_EQ(r, 0);
  EXPECT_EQ(g, 255);
  EXPECT_EQ(b, 0);
  // System colours resolve first.
  dlg.SetColor(clWindow);
  EXPECT_EQ(dlg.GetColor(), ColorToRGB(clWindow));
}

// A character that is no hex digit becomes 0 and a short entry is filled with zeros on the left.
// The text reads red first, so "FF" is 0000FF, pure blue.
TEST(ColorPicker, HexFieldIsMendedOnEnter) {
  TForm_cDlg_ColorPicker dlg(nullptr);
  struct {
    const char* Entry;
    TColor Color;
    const char* Shown;
  } cases[] = {
      {"1G2Z3F", RGB(0x10, 0x20, 0x3F), "10203F"},
      {"FF", RGB(0, 0, 255), "0000FF"},
      {"ff0000", RGB(255, 0, 0), "FF0000"},
  };
  for (const auto& c : cases) {
    dlg.editColor->SetText(c.Entry);
    char16_t enter = 13;
    dlg.editColor->KeyPress(enter);
    // The handler zeroes the key it gets by reference, which marks Enter as used up.
    EXPECT_EQ(enter, 0);
    EXPECT_EQ(dlg.GetColor(), c.Color) << c.Entry;
    EXPECT_EQ(dlg.editColor->Text(), c.Shown);
  }
  dlg.editColor->SetText("");
  char16_t enter = 13;
  dlg.editColor->KeyPress(enter);
  // An empty entry changes nothing: the red of the last case is still set.
  EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
}

TEST(ColorPicker, DragsStayOnTheEdgesAndSetTheColour) {
  TForm_cDlg_ColorPicker dlg(nullptr);
  dlg.SetColor(RGB(255, 0, 0));
  // The ImgHue handlers move the point in the square. -20 and 500 are held to 0 and 181, no
  // saturation and no value, which is black.
  dlg.ImgHueMouseDown(-20, 500);
  EXPECT_EQ(dlg.SVPoint.X, 0);
  EXPECT_EQ(dlg.SVPoint.Y, 181);
  EXPECT_EQ(dlg.GetColor(), RGB(0, 0, 0));
  dlg.ImgHueMouseMove(400, -5);
  EXPECT_EQ(dlg.SVPoint.X, 181);
  EXPECT_EQ(dlg.SVPoint.Y, 0);
  // Red returns out of black because the bar still stands at hue 0.
  EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
  dlg.ImgHueMouseUp();
  // After the release a move is ignored, so the point stays where it was.
  dlg.ImgHueMouseMove(90, 90);
  EXPECT_EQ(dlg.SVPoint.X, 181);
  dlg.ImgBarMouseDown(999);
  EXPECT_EQ(dlg.HuePos, 181);
  uint8_t r, g, b;
  // The bar's last position stops short of the full circle: 360 * 181 / 182 rounds to 358.
  HSVToRGB(MulDiv(360, 181, 182), 255, 255, r, g, b);
  EXPECT_EQ(dlg.GetColor(), RGB(r, g, b));
  dlg.ImgBarMouseMove(-30);
  EXPECT_EQ(dlg.HuePos, 0);
  EXPECT_EQ(dlg.GetColor(), RGB(255, 0, 0));
}

TEST(ColorPicker, SquarePixelsFollowTheFormulaWithinTwoLevels) {
  TForm_cDlg_ColorPicker dlg(nullptr);
  for (const TColor hueColour : {RGB(255, 0, 0), RGB(40, 200, 90), RGB(10, 60, 230)}) {
    dlg.SetColor(hueColour);
    uint8_t hc[3];
    HSVToRGB(dlg.SquareHue, 255, 255, hc[0], hc[1], hc[2]);
    // The steps end at row 169 and column 176, so the far edges are left to the corner checks
    // below.
    for (int i = 0; i < 182; i += 13)
      for (int j = 0; j < 182; j += 11) {
        const double v = 255 - MulDiv(255, i, 181), s = MulDiv(255, j, 181);
        const uint32_t px = dlg.Square().Pixel(j, i);
        const int got[3] = {int((px >> 16) & 0xFF), int((px >> 8) & 0xFF), int(px & 0xFF)};
        for (int n = 0; n < 3; ++n) {
          // For a pure red hue at i = 91, j = 88, v is 127 and s is 124: red stays 127 and green
          // falls to about 65.2.
          const double exact = v - (255 - hc[n]) * v * s / (255.0 * 255.0);
          EXPECT_LE(std::abs(got[n] - exact), 2.0) << i << "," << j << " channel " << n;
        }
      }
    // Corners: grey left column, the pure hue top right, black bottom row.
    EXPECT_EQ(dlg.Square().Pixel(0, 0) & 0xFFFFFF, 0xFFFFFFu);
    EXPECT_EQ(dlg.Square().Pixel(181, 181) & 0xFFFFFF, 0u);
    EXPECT_EQ(dlg.Square().Pixel(181, 0) & 0xFFFFFF, (uint32_t(hc[0]) << 16) | (uint32_t(hc[1]) << 8) | hc[2]);
  }
}

TEST(ColorPicker, OkAndCloseSetCancelled) {
  TForm_cDlg_ColorPicker dlg(nullptr);
  dlg.Btn_Close->MouseDown(mbLeft, ssLeft, 3, 3);
  dlg.Btn_Close->MouseUp(mbLeft, 0, 3, 3);
  EXPECT_EQ(dlg.Cancelled, 1);
  // Pressed after Close, so the 0 shows that Ok resets the flag.
  dlg.Btn_Ok->MouseDown(mbLeft, ssLeft, 5, 5);
  dlg.Btn_Ok->MouseUp(mbLeft, 0, 5, 5);
  EXPECT_EQ(dlg.Cancelled, 0);
}

}  // namespace
