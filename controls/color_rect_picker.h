// A flat grid of colour swatches: swatch 0 shows the selected colour, the
// others a fixed palette of 40 whose first entry is the no-colour marker
// $FF000000. Clicking a swatch selects its colour and reports it.
#pragma once
#include <array>
#include <functional>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TColorRectPicker final : public TCustomControl {
public:
  using TOnColorSelect = std::function<void(TComponent* Sender, TColor Color)>;
  static constexpr TColor NoColor = 0xFF000000u;
  static const std::array<TColor, 40> Palette;

  explicit TColorRectPicker(TComponent* AOwner);

  TColor BackGround() const { return FBackGround; }
  void SetBackGround(TColor c);
  int32_t ColorWidth() const { return FColorWidth; }
  void SetColorWidth(int32_t v);
  int32_t ColorHeight() const { return FColorHeight; }
  void SetColorHeight(int32_t v);
  int32_t ColorCount() const { return FColorCount; }
  void SetColorCount(int32_t v);
  // The last swatch shown, 0..40.
  int32_t ColorTotal() const { return FColorTotal; }
  void SetColorTotal(int32_t v);
  TColor ColorSelected() const { return FColors[0]; }
  // Values from $FF000000 up become the marker; no event.
  void SetColorSelected(TColor value);
  TColor Colors(int32_t index) const { return FColors.at(static_cast<size_t>(index)); }
  // The swatch under a point, -1 outside the grid.
  int32_t SwatchAt(int32_t x, int32_t y) const;
  int32_t PressedSwatch() const { return FPressedIndex; }

  TOnColorSelect OnColorSelect;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void DoExit() override;

  const TBitmap32& BackBuffer() const { return FBack; }

protected:
  void Paint() override;

private:
  std::array<TColor, 41> FColors{};
  TColor FBackGround = 0xC0C0C0;
  int32_t FColorWidth = 13, FColorHeight = 13, FColorCount = 15, FColorTotal = 40;
  bool FPressed = false;
  int32_t FPressedIndex = -1;
  TBitmap32 FBack;
};
