// Round dial for an angle: a background disc, a small button picture that
// runs on a circle at the current angle (clockwise from 3 o'clock), and the
// angle written in the middle. Dragging with the left button turns it in
// steps of AngleSnap. Keeps its own Enabled flag.
#pragma once
#include <functional>
#include <string>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TKnob : public TCustomControl {
public:
  using TOnChange = std::function<void(TComponent* Sender, int32_t Angle)>;
  using TOnDebug = std::function<void(TComponent* Sender, const std::string& Str)>;

  explicit TKnob(TComponent* AOwner);
  ~TKnob() override;

  const TBitmap32& KnobBack() const { return FBack; }
  void SetKnobBack(const TBitmap32& bmp);
  const TBitmap32& KnobBtn() const { return FBtn; }
  void SetKnobBtn(const TBitmap32& bmp);
  TColor KnobTxtColor = clSilver;
  int32_t KnobRadius = 19;
  int32_t Angle() const { return FAngle; }
  // Stores Value mod 360 (sign kept); fires nothing.
  void SetAngle(int32_t v);
  int32_t AngleSnap() const { return FAngleSnap; }
  // Stores Value mod 360; a step that is 0 after that is refused.
  void SetAngleSnap(int32_t v);
  bool Enabled() const { return FOwnEnabled; }
  void SetEnabled(bool enabled) override;

  // Clockwise degrees from 3 o'clock of a pointer, before snapping.
  int32_t PointerAngle(int32_t x, int32_t y) const;
  int32_t SnapAngle(int32_t p) const;
  int32_t FrameIndex() const { return FFrame; }
  bool Pressed() const { return FPressed; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void DoEnter() override;
  void DoExit() override;

  TOnChange OnChange;
  TOnDebug OnDebug;
  // What Paint composed last.
  const TBitmap32& Face() const { return FFace; }

protected:
  void Paint() override;

private:
  TBitmap32 FBack, FBtn, FFrameBuf, FFace;
  int32_t FAngle = 0;
  int32_t FAngleSnap = 10;
  int32_t FFrame = 1;
  bool FPressed = false;
  bool FOwnEnabled = true;
};
