// The drop-down of TColorPicker: 160 colour cells (8 x 20), optional default
// and custom text rows, 25 optional system-colour cells, and in custom mode
// a comb panel of 127 colour combs, 17 grey combs and an intensity bar.
// Indexes: 0..159 grid, 160..184 system colours, -1 none, -2 the custom
// row, -3 the default row.
#pragma once
#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "platform/popup.h"


// The "no colour" face of a cell: white with two grey quarters.
void NoColorPattern(TCanvas& c, const TRect& r);
// Accelerators in texts: "&x" marks x, "&&" is a plain "&". The letter comes
// back upper case, 0 when the text has none.
char16_t AcceleratorOf(const std::string& text);
std::string StripAccelerator(const std::string& text);
class TColorPicker;

struct TColorCell {
  const char* Name;
  TColor Color;
};
extern const std::array<TColorCell, 185> ColorCells;

struct TComb {
  int32_t X = 0, Y = 0;
  TColor Color = 0;
};

class TColorPopup final : public TPopupWindow {
public:
  static constexpr int32_t CellSize = 18;
  static constexpr int32_t Edge = 2;  // SM_CXEDGE
  static constexpr int32_t Columns = 8, Rows = 20, SysRows = 4;
  static constexpr int32_t Levels = 7;

  explicit TColorPopup(TColorPicker* owner);

  // Layout from the texts, the spacing and the system-colour switch.
  void AdjustWindow();
  int32_t CellAt(int32_t x, int32_t y) const;
  int32_t CellIndex(int32_t column, int32_t row) const;
  TRect CellRect(int32_t index) const;
  void BuildCombs();
  void SelectColor(TColor color);
  void ShowPopup();
  // Cancel: nothing applied.
  void EndSelection(bool cancel);
  // The next hover for an arrow key (VK_LEFT .. VK_DOWN) from index.
  int32_t NavigateFrom(int32_t index, uint16_t key) const;
  // The hint text the pointer at (x, y) would show ("" for none).
  std::string HintAt(int32_t x, int32_t y) const;
  // Intensity from a point on the bar (tracking mode 3).
  void SetIntensity(float value);

  // Settings taken from the picker.
  std::string DefaultText, CustomText;
  int32_t Spacing = 8;
  bool ShowSystemColors = false;

  int32_t Selected = -1;
  int32_t Hover = -1;
  int32_t CombSize = 66;
  int32_t CombRadius = 11;
  float Intensity = 1.0f;
  int32_t CombSelection = 0;  // 0 none, k > 0 colour comb k - 1, v < 0 grey comb -1 - v
  int32_t TrackingMode = 0;   // 1 colour combs, 2 grey row, 3 intensity bar
  bool CustomMode = false;
  TRect DefaultRect, CustomRect, PreviewRect, CombRect, GreyRect, BarRect;
  int32_t NormalHeight = 0;
  const std::vector<TComb>& ColorCombs() const { return FColorCombs; }
  const std::vector<TComb>& GreyCombs() const { return FGreyCombs; }
  // The colour of the chosen comb (clNone when none).
  TColor ChosenCombColor() const;
  // The popped window's height: the normal one, or with the comb panel.
  int32_t ShownHeight() const;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  // Alt with a letter: the default row's accelerator chooses it and closes,
  // the custom row's selects that row and opens the comb panel. False when
  // the key is neither row's.
  bool SysKeyDown(uint16_t key);

protected:
  void Paint() override;

private:
  void TrackCombs(int32_t x, int32_t y);
  int32_t GreyCombAt(int32_t x, int32_t y) const;
  int32_t ColorCombAt(int32_t x, int32_t y) const;
  TPoint ColorCombCentre(const TComb& c) const;
  TPoint GreyCombCentre(const TComb& c) const;
  void PaintCell(TCanvas& c, int32_t index);
  void PaintRow(TCanvas& c, const TRect& r, const std::string& text, int32_t index);
  void PaintCombPanel(TCanvas& c);
  TColorPicker* FOwner;
  std::vector<TComb> FColorCombs, FGreyCombs;
  float FCentre[3] = {1, 1, 1};
  bool FLeftDown = false;
};
