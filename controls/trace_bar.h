// Picture sliders composed with alpha from 32-bit pictures: TTraceBarBase,
// the page view's zoom slider (title, bar, thumb, percentage, fit button),
// and TTraceBarEx, the photo tools' value slider (step buttons that repeat
// while held, a value bubble while dragging). Both map values with the same
// single-precision, truncating arithmetic.
#pragma once
#include <functional>
#include <string>

#include "imaging/bitmap32.h"
#include "platform/controls.h"
#include "platform/timer.h"

// Flags for TTBOptions, combined by or; TTraceBarBase starts with title and value, 1 | 2 = 3, and
// without the fit button.
enum TTBOption : uint8_t { tboShowBack = 1, tboShowValue = 2, tboShowFit = 4 };
using TTBOptions = uint8_t;
using TOnDebug = std::function<void(TComponent* Sender, const std::string& Msg)>;

// Values <-> thumb positions, shared by both sliders.
struct TTraceMapping {
  // With Max below Min, XToValue and SnapValue can return nothing but Min.
  int32_t Min = 0, Max = 100;
  int32_t XMin = 0, XMax = 100;  // thumb centre x at Min and at Max
  // Pixel length of the bar; ValueToBarWidth runs from 0 at Min to this at Max.
  int32_t BarWidth = 0;
  // Anything below 1 counts as 1.
  int32_t Snap = 1;
  int32_t ValueToX(int32_t v) const;
  int32_t ValueToBarWidth(int32_t v) const;
  int32_t XToValue(int32_t x) const;
  int32_t SnapValue(int32_t v) const;
};

// A press on title or fit takes effect on release, one on thumb or bar starts a drag. FHit and
// FPressed carry that state between the mouse methods, and Compose reads both to choose the
// frames.
class TTraceBarBase : public TCustomControl {
public:
  using TOnChange = std::function<void(TComponent* Sender, int32_t Value)>;
  explicit TTraceBarBase(TComponent* AOwner);
  ~TTraceBarBase() override;

  const TBitmap32& BmpBack() const { return FBmpBack; }
  void SetBmpBack(const TBitmap32& bmp);
  // BmpBack becomes the control's size, cut from bitmap at (x, y).
  void CopyBack(const TBitmap32& bitmap, int32_t x, int32_t y);
  int32_t Min() const { return FMin; }
  void SetMin(int32_t v);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t v);
  int32_t Value() const { return FValue; }
  // Clamped into Min..Max; no OnChange follows, so a handler can call it without starting a loop.
  void SetValue(int32_t v);
  int32_t ValueSnap() const { return FValueSnap; }
  // Refused below 1.
  void SetValueSnap(int32_t v);
  // CtlXmin and CtlXmax are the thumb's centre at Min and at Max. Assigning them does not repaint
  // by itself.
  int32_t CtlXmin = 82, CtlXmax = 191, CtlY = 5;
  TTBOptions Options() const { return FOptions; }
  void SetOptions(TTBOptions o);
  // Replaces the pictures (tests and forms); made 32-bit.
  void SetPictures(const TBitmap32& bar, const TBitmap32& ctl, const TBitmap32& fit, const TBitmap32& title);

  int32_t ValueToX(int32_t v) const { return Mapping().ValueToX(v); }
  int32_t ValueToBarWidth(int32_t v) const { return Mapping().ValueToBarWidth(v); }
  int32_t XToValue(int32_t x) const { return Mapping().XToValue(x); }
  int32_t SnapValue(int32_t v) const { return Mapping().SnapValue(v); }
  // 0 none, 1 thumb, 2 bar, 3 title, 4 fit.
  int32_t HitTest(int32_t x, int32_t y) const;
  // The part last pressed, kept after the release; a press on the bar reads as 1.
  int32_t HitPart() const { return FHit; }
  bool Pressed() const { return FPressed; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  // The picture as of the last Paint, which may lag behind the current value.
  const TBitmap32& BackBuffer() const { return FBuffer; }
  // Also raised by SetMin and SetMax when they move the value; title and fit send 0.
  TOnChange OnChange;
  TOnDebug OnDebug;

  static constexpr int32_t BarX = 79, BarY = 10, TitleX = 0, TitleY = 5, TextX = 200, TextY = 5, FitX = 234, FitY = 0;

protected:
  void Paint() override;

private:
  TTraceMapping Mapping() const;
  void Compose();
  void Trace(const char* msg);
  void Change(int32_t v);
  TBitmap32 FBmpBack, FBar, FCtl, FFit, FTitle, FBuffer;
  // SetMin, SetMax and SetValue keep FMin <= FValue <= FMax, and SetValueSnap keeps the step at 1
  // or more.
  int32_t FMin = 50, FMax = 400, FValue = 100, FValueSnap = 4;
  TTBOptions FOptions = tboShowBack | tboShowValue;
  int32_t FHit = 0;
  bool FPressed = false;
};

// HitTest and hovering can yield tbbBar, but a press on the bar turns into tbbCtl at once.
enum TTraceBarBtn : uint8_t { tbbNone, tbbLeft, tbbRight, tbbCtl, tbbBar };

// FActive is the part under the pointer between presses and the part first hit during one. FTimer
// runs from a press on a part to the release and drives RepeatTick, which moves the value for the
// step buttons.
class TTraceBarEx : public TCustomControl {
public:
  using TOnChange = std::function<void(TComponent* Sender, int32_t Value, bool MouseDown)>;
  using TOnHintText = std::function<void(TComponent* Sender, int32_t Value, std::string& HintStr)>;
  explicit TTraceBarEx(TComponent* AOwner);
  ~TTraceBarEx() override;

  const TBitmap32& BmpBack() const { return FBmpBack; }
  void SetBmpBack(const TBitmap32& bmp);
  void SetBmpBar(const TBitmap32& bmp);
  void SetBmpLeft(const TBitmap32& bmp);
  void SetBmpRight(const TBitmap32& bmp);
  void SetBmpCtl(const TBitmap32& bmp);
  void SetBmpHint(const TBitmap32& bmp);
  const TBitmap32& BmpBar() const { return FBmpBar; }
  const TBitmap32& BmpCtl() const { return FBmpCtl; }
  int32_t Min() const { return FMin; }
  void SetMin(int32_t v);
  int32_t Max() const { return FMax; }
  void SetMax(int32_t v);
  int32_t Value() const { return FValue; }
  void SetValue(int32_t v);
  int32_t ValueSnap() const { return FValueSnap; }
  void SetValueSnap(int32_t v);  // refused below 1
  TTraceBarBtn ActiveBtn() const { return FActive; }
  int32_t BmpBarX = 30, BmpBarY = 13, BmpBarLeftX = 7, BmpBarLeftY = 7, BmpBarRightX = 180, BmpBarRightY = 7;
  // By default the value 50 in 0..100 puts the thumb's centre at 50 * 135 / 100 + 30 = 97.5, cut
  // to 97.
  int32_t BmpCtlXmin = 30, BmpCtlXmax = 165, BmpCtlY = 9, BmpHintY = 10;
  bool HintShow = true;

  int32_t ValueToX(int32_t v) const { return Mapping().ValueToX(v); }
  int32_t ValueToBarWidth(int32_t v) const { return Mapping().ValueToBarWidth(v); }
  int32_t XToValue(int32_t x) const { return Mapping().XToValue(x); }
  int32_t SnapValue(int32_t v) const { return Mapping().SnapValue(v); }
  TTraceBarBtn HitTest(int32_t x, int32_t y) const;
  bool Pressed() const { return FPressed; }
  // One auto-repeat step (the timer's handler).
  void RepeatTick();
  TTimer& RepeatTimer() { return *FTimer; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

  const TBitmap32& BackBuffer() const { return FBuffer; }
  // MouseDown is true during a press and false in the closing call on release, so slow work can
  // wait for the latter.
  TOnChange OnChange;
  // HintStr arrives holding the value as decimal text and may be changed or emptied.
  TOnHintText OnHintText;
  TOnDebug OnDebug;

protected:
  void Paint() override;

private:
  TTraceMapping Mapping() const;
  void Compose();
  void Trace(const char* msg);
  void Step(int32_t delta);
  TBitmap32 FBmpBack, FBmpBar, FBmpLeft, FBmpRight, FBmpCtl, FBmpHint, FBuffer;
  int32_t FMin = 0, FMax = 100, FValue = 50, FValueSnap = 1;
  TTraceBarBtn FActive = tbbNone;
  bool FPressed = false;
  TTimer* FTimer = nullptr;
  // Ticks since the press; it sets both the pace and the step size in RepeatTick.
  int32_t FTickCount = 0;
};
