// Fully drawn spin box of a floating-point value (an object's outline
// width): a number field, two small arrow boxes with auto-repeat (5 ms to
// the first step, then every 200 ms) and one OnChange at the release. The
// text stays as typed; the value follows each readable change, clamped, and
// the field shows the display format again at Enter and on leaving it.
#pragma once
#include <functional>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TEdit;
class TTimer;

class TSpinNum final : public TCustomControl {
public:
  enum TChangeByType : uint8_t { cbByPress, cbByEnter };
  using TSpinNumChange = std::function<void(int32_t Inx, double Value)>;

  explicit TSpinNum(TComponent* AOwner);
  ~TSpinNum() override;

  int32_t Inx = 0;
  double Max() const { return FMax; }
  void SetMax(double v);
  double Min() const { return FMin; }
  void SetMin(double v);
  double Value() const { return FValue; }
  void SetValue(double v);
  double Delta() const { return FDelta; }
  void SetDelta(double v);
  bool SkipOnChg = false;
  TChangeByType ChangeByType = cbByPress;
  TColor clTextBack = 0xF7E7CA, clOutLine = 0xEBC884, clBack = 0xFFFFFF, clBtnBack = 0xFFFFFF,
         clBtnNormal = 0xEBC784, clBtnPress = 0xD59409;
  TSpinNumChange OnChange;

  // The value in the display format: whole numbers from a Delta of 1, else "%4.1f".
  std::string DisplayText() const;
  TEdit* Edit() const { return FEdit; }
  TTimer* Timer() const { return FTimer; }
  // 0 none, 1 up, 2 down.
  int32_t PressedButton() const { return FPressed; }
  TRect UpBox() const { return FUp; }
  TRect DownBox() const { return FDown; }
  const TBitmap32& BackBuffer() const { return FBack; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  void TimerTick();
  void TextChanged();
  void ShowValue();
  void MakeArrows();
  double FMin = 1.0, FMax = 100.0, FValue = 1.0, FDelta = 1.0;
  int32_t FPressed = 0;
  bool FEnter = false;
  bool FWriting = false;
  TRect FBox, FUp, FDown;
  TBitmap32 FArrows[4];  // up, up pressed, down, down pressed
  TBitmap32 FBack;
  TEdit* FEdit = nullptr;
  TTimer* FTimer = nullptr;
};
