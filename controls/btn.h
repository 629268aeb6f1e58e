// Picture-strip button of every window: one strip of three equal frames
// stacked vertically (1 normal, 2 hover, 3 pressed or selected), used as a
// push button, a toggle or a member of a group of which one is selected.
// It keeps its own Enabled flag, so that presses still reach it while it
// shows itself greyed.
#pragma once
#include <functional>
#include <string>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

enum TTextAlign : uint8_t { taManual, taLeft, taMiddle, taRight };
enum TBtnType : uint8_t { btToggle, btGroup, btButton };

class TBtn : public TCustomControl {
public:
  using TOnBtnClick = std::function<void(TComponent* Sender, TBtnType BtnType, bool& Action)>;
  using TOnClick = std::function<void(TComponent* Sender)>;
  using TOnFocused = std::function<void(TComponent* Sender)>;

  explicit TBtn(TComponent* AOwner);
  ~TBtn() override;

  const TBitmap32& AB_Bitmap() const { return FStrip; }
  // Copies the strip and sizes the control from it (or AB_VWidth/AB_VHeight).
  void SetAB_Bitmap(const TBitmap32& bmp);
  int32_t AB_BtnInx() const { return FBtnInx; }
  // Any value is stored; drawing limits the frame to 1..3.
  void SetAB_BtnInx(int32_t v);
  TBtnType AB_BtnType() const { return FBtnType; }
  void SetAB_BtnType(TBtnType v);
  int32_t AB_BtnGroup = 1;
  bool AB_Tracking = false;
  bool AB_Action = false;
  int32_t AB_Text_PosX() const { return FTextPosX; }
  void SetAB_Text_PosX(int32_t v);
  int32_t AB_Text_PosY() const { return FTextPosY; }
  void SetAB_Text_PosY(int32_t v);
  const std::string& AB_Text_Str() const { return FTextStr; }
  void SetAB_Text_Str(const std::string& v);
  const TFont& AB_Text_Font() const { return FTextFont; }
  void SetAB_Text_Font(const TFont& f);
  TTextAlign AB_Text_Align = taManual;
  bool AB_Text_Focus = false;
  int32_t AB_VWidth() const { return FVWidth; }
  void SetAB_VWidth(int32_t v);
  int32_t AB_VHeight() const { return FVHeight; }
  void SetAB_VHeight(int32_t v);
  TColor AB_VColor() const { return FVColor; }
  void SetAB_VColor(TColor c);
  bool FocusRect() const { return FFocusRect; }
  void SetFocusRect(bool v);
  bool InputProtect = false;
  bool Enabled() const { return FOwnEnabled; }
  void SetEnabled(bool enabled) override;

  // The frame actually drawn (1..3), hover look included.
  int32_t ShownFrame() const;
  bool Pressed() const { return FPressed; }
  bool HasFocus() const { return FFocus; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  void Click() override;
  void DoEnter() override;
  void DoExit() override;

  TOnBtnClick OnBtnClick;
  TOnClick OnClick;
  TOnClick OnClickPeek;
  TOnFocused OnFocused;

  // The face as last painted: 32-bit, the control's size.
  const TBitmap32& Face() const { return FFace; }

protected:
  void Paint() override;
  void RenderFrame();
  void FitFrame();
  void ComposeFace();

private:
  bool Inside(int32_t x, int32_t y) const;
  void SizeFromStrip();
  void ReleaseInside();
  void ResetGroup();
  int32_t FrameHeight() const;
  TBitmap32 FStrip, FFrame, FFitted, FFace;
  int32_t FFittedRow = -1, FFittedW = -1, FFittedH = -1;
  bool FStripChanged = true;
  int32_t FBtnInx = 1;
  TBtnType FBtnType = btGroup;
  int32_t FTextPosX = 3, FTextPosY = 3;
  std::string FTextStr;
  TFont FTextFont;
  int32_t FVWidth = 0, FVHeight = 0;
  TColor FVColor = clWhite;
  bool FFocusRect = true;
  bool FOwnEnabled = true;
  bool FFocus = false;
  bool FPressed = false;
  bool FHover = false;      // a click completed inside; cleared on leaving
  bool FHoverLook = false;  // a toggle on frame 1 shows frame 2 under the pointer
  int32_t FFrameBefore = 1, FFrameGiven = 1;
};
