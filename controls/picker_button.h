// The shared button of the drop-down pickers (list and colour): a three-frame
// strip (normal, over, pressed) that sizes the control, the hover and press
// rules, and the placement of their pop-ups.
#pragma once
#include <cstdint>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TPickerButton : public TCustomControl {
public:
  explicit TPickerButton(TComponent* AOwner);

  const TBitmap32& BtnBmp() const { return FStrip; }
  void SetBtnBmp(const TBitmap32& bmp);
  // 0 normal, 1 over, 2 pressed; normal also clears the pressed flag.
  uint8_t StateValue() const { return FState; }
  void SetStateValue(uint8_t state);
  bool PressedFlag() const { return FPressed; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  // The face as last painted (32-bit, the control's size).
  const TBitmap32& Face() const { return FBack; }

protected:
  void Paint() override;
  // Draws the selection over the frame.
  virtual void DrawContent(TBitmap32& back) = 0;
  // Places and shows the pop-up (after a press).
  virtual void OpenPopup() = 0;
  void Changed();

private:
  TBitmap32 FStrip, FBack;
  uint8_t FState = 0;
  bool FPressed = false;
  bool FReleasedInside = false;
};

// Pop-up placement: work is the work area of the control's screen, control
// its rectangle in screen coordinates. The list opens below, above it near
// the bottom (50 pixels kept free), at y = top + 10 beside the control when
// neither fits, and left of it on a single monitor near the right edge.
TPoint PlacePickerList(const TRect& work, int monitorCount, const TRect& control, TSize list);
// The colour grid: below, above near the bottom, right-aligned near the right edge.
TPoint PlacePickerColor(const TRect& work, const TRect& control, TSize grid);
