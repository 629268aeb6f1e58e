// The program's colour chooser: a saturation/value square beside a hue
// bar, a six-digit hexadecimal field and a swatch. All colour arithmetic is
// integer arithmetic on 8-bit channels, hue in degrees.
#pragma once
#include <array>
#include <cstdint>

#include "app/dialogs/dialog_look.h"

class TBtn;
class TEdit;
class TObjPanel;

// The largest and the smallest of three bytes.
void MaxMin3(uint8_t r, uint8_t g, uint8_t b, uint8_t& max, uint8_t& min);
// H 0..359, S and V 0..255, divisions truncating.
void RGBToHSV(uint8_t r, uint8_t g, uint8_t b, int32_t& h, int32_t& s, int32_t& v);
// A sector above 5 (H above 360) leaves the outputs unchanged.
void HSVToRGB(int32_t h, int32_t s, int32_t v, uint8_t& r, uint8_t& g, uint8_t& b);
// The system's MulDiv: a * b / c rounded half away from zero.
int32_t MulDiv(int32_t a, int32_t b, int32_t c);
// The start colour is random; tests seed the generator.
void SeedColorPickerRandom(uint32_t seed);

// A picture the dialog draws into, with the mouse events of a control.
class TDlgImage final : public TCustomControl {
public:
  explicit TDlgImage(TComponent* AOwner) : TCustomControl(AOwner) {}
  TBitmap32 Picture;

protected:
  void Paint() override;
};

class TForm_cDlg_ColorPicker final : public TBorderlessDialog {
public:
  explicit TForm_cDlg_ColorPicker(TComponent* AOwner);

  void SetColor(TColor color);
  TColor GetColor() const;
  uint8_t Cancelled = 0;

  TDlgImage* ImgHue = nullptr;
  TDlgImage* ImgBar = nullptr;
  TEdit* editColor = nullptr;
  TObjPanel* Obj_Color = nullptr;
  TBtn* Btn_Ok = nullptr;
  TBtn* Btn_Close = nullptr;

  int32_t HuePos = 0;
  TPoint SVPoint;
  int32_t SquareHue = -1;
  // The level table T[i] = MulDiv(255, i, 181).
  std::array<uint8_t, 182> Levels{};
  // The square as drawn for SquareHue (182 x 182) and the hue bar (1 x 182).
  const TBitmap32& Square() const { return FSquare; }
  const TBitmap32& Bar() const { return FBar; }

  void DrawSquare(int32_t barPos);
  void DrawHueBar();
  void Redraw();
  // Mouse handlers of the square and the bar (client coordinates of each).
  void ImgHueMouseDown(int32_t x, int32_t y);
  void ImgHueMouseMove(int32_t x, int32_t y);
  void ImgHueMouseUp();
  void ImgBarMouseDown(int32_t y);
  void ImgBarMouseMove(int32_t y);
  void ImgBarMouseUp();
  // Enter in the hexadecimal field.
  void ApplyHexField();

protected:
  void PaintOver(TCanvas& canvas) override;

private:
  void SquarePoint(int32_t x, int32_t y);
  void BarPoint(int32_t y);
  uint8_t FR = 0, FG = 0, FB = 0;
  bool FSquareDrag = false, FBarDrag = false;
  TBitmap32 FSquare, FBar, FMarker;
};
