// Check box or radio button drawn from a vertical strip of one picture per
// state, with its caption to the right. Radio buttons of one group number
// on one form exclude each other; buttons can share the strip of another
// button through BtnBitmapSrc.
#pragma once
#include <functional>
#include <string>

#include "imaging/bitmap32.h"
#include "platform/component_ref.h"
#include "platform/controls.h"

enum TBtnXPState : uint8_t { bxUnChk, bxUnChkMoving, bxUnChkDown, bxChk, bxChkMoving, bxChkDown, bxDisable };
enum TBtnXPStyle : uint8_t { bsCheck, bsRadio };

class TBtnXP : public TCustomControl {
public:
  using TOnFocused = std::function<void(TComponent* Sender)>;
  using TOnSelect = std::function<void(TComponent* Sender, bool& Action)>;
  using TOnSelectDone = std::function<void(TComponent* Sender)>;

  explicit TBtnXP(TComponent* AOwner);
  ~TBtnXP() override;

  TBtnXPStyle BtnStyle = bsCheck;
  const TBitmap32& BtnBitmap() const { return FBitmap; }
  void SetBtnBitmap(const TBitmap32& bmp);
  TBtnXP* BtnBitmapSrc() const { return FBitmapSrc.Get(); }
  void SetBtnBitmapSrc(TBtnXP* src);
  TBtnXPState BtnState() const { return FState; }
  void SetBtnState(TBtnXPState s);
  int32_t BtnGroup = 0;
  bool BtnEnable() const { return FEnable; }
  void SetBtnEnable(bool v);
  int32_t BtnImgCnt() const { return FImgCnt; }
  // Refused below 1 (the value is kept).
  void SetBtnImgCnt(int32_t v);
  TColor BtnBackColor() const { return FBackColor; }
  void SetBtnBackColor(TColor c);
  const TFont& BtnFont() const { return FFont; }
  void SetBtnFont(const TFont& f);
  bool Checked() const { return FChecked; }
  void SetChecked(bool v);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& v);
  bool FocusRect() const { return FFocusRect; }
  void SetFocusRect(bool v);

  // The strip in use: the source button's while it lives, else the own one.
  const TBitmap32& Strip() const;
  int32_t FrameHeight() const;
  int32_t CaptionWidth() const;
  bool HasFocus() const { return FFocus; }

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyUp(uint16_t& Key, TShiftState Shift) override;
  void Click() override {}
  void DoEnter() override;
  void DoExit() override;

  TOnFocused OnFocused;
  TOnSelect OnSelect;
  TOnSelectDone OnSelectDone;

  // What Paint composed last: 32-bit, the control's size.
  const TBitmap32& Face() const { return FFace; }

protected:
  void Paint() override;

private:
  void UpdateSize();
  void CheckedFromState();
  TBitmap32 FBitmap, FFace;
  TComponentRef<TBtnXP> FBitmapSrc;
  TBtnXPState FState = bxUnChk;
  bool FEnable = true;
  int32_t FImgCnt = 6;
  TColor FBackColor = 0xFFFFFF;
  TFont FFont;
  bool FChecked = false;
  std::string FCaption;
  bool FFocusRect = true;
  bool FFocus = false;
  bool FPressed = false;
  bool FAction = false;
};
