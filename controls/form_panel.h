// The frame of a borderless window: a thin border in Color around an inner
// area in ColorBack; the first child is kept inside the border, and dragging
// the edges and corners resizes the form that holds the panel.
#pragma once
#include <functional>
#include <string>

#include "platform/panel.h"

using TOnState = std::function<void(bool Downed, bool Resizing)>;
using TFormPanelOnDebug = std::function<void(const std::string& Msg)>;

// 1..8 clockwise from the top-left corner, 9 the centre, 0 outside; a fixed
// 15-pixel band, edges included.
uint8_t FormPanelZone(int32_t x, int32_t y, int32_t width, int32_t height);
TCursor FormPanelCursor(uint8_t zone);
// The target's bounds for a drag of (dx, dy) in zone 1..8 from the bounds at
// the press; never below the minimum size, with the opposite edge kept.
TRect FormPanelBounds(uint8_t zone, const TRect& atPress, int32_t dx, int32_t dy, int32_t minWidth,
                      int32_t minHeight);

class TFormPanel : public TCustomPanel {
public:
  // A form without constraints is never made smaller than this.
  static constexpr int32_t DefaultMinSide = 45;

  explicit TFormPanel(TComponent* AOwner);

  int32_t Margin() const { return FMargin; }
  void SetMargin(int32_t v);
  TColor ColorBack() const { return FColorBack; }
  void SetColorBack(TColor v) { FColorBack = v; }
  TOnState OnState;
  TFormPanelOnDebug OnDebug;  // stored only

  // The nearest form within 11 parent steps, or none.
  TForm* TargetForm() const;
  // Puts the first child inside the border (resizes and new children do this).
  void PlaceFirstChild();

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void Resize() override;

protected:
  void Paint() override;

private:
  int32_t FMargin = 3;
  TColor FColorBack = 0xE1E1E1;
  uint8_t FZone = 0;
  TForm* FTarget = nullptr;
  TRect FTargetAtPress;
  TPoint FPressPt;
  TPoint FCurPt;
  bool FPressed = false;
  TControl* FPlacedChild = nullptr;
};
