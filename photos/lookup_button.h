// The print-size picker: a 33 x 15 button showing the current item of a
// list, and the grid of all items that drops over it when pressed, placed so
// that the current item's cell lies over the button. Usable without the
// photo info bar.
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "photos/img_db.h"
#include "platform/controls.h"
#include "platform/popup.h"

enum TLookUpState : uint8_t { lsNormal, lsMousePos, lsPressed, lsDisable };

namespace VCL_LookUpBtn {
using TOnChange = std::function<void(TComponent* Sender, int32_t LookUpInx, const std::string& LookUpText)>;
}

constexpr int32_t LookUpCellW = 33, LookUpCellH = 15;

// One picker cell of 33 x 15 at XY: grey when disabled or blank, else the
// mode's fill and outline, the text centred in Arial 8, and a 2-pixel frame
// (red for lsMousePos, black for lsPressed).
void DrawLookUpCell(TCanvas& Canvas, TBrowserMode Mode, TPoint XY, const std::string& Text, TLookUpState State);

class TLookUpBtn;

class TPopUpWin final : public TPopupWindow {
public:
  explicit TPopUpWin(TLookUpBtn* AOwner);
  // Drops the grid so that cell Index lies over the button.
  void ShowAt(int32_t Index);
  int32_t LookUpInx() const { return FLookUpInx; }
  void SetLookUpInx(int32_t v);
  TLookUpState LookUpState() const { return FLookUpState; }
  void SetLookUpState(TLookUpState v);
  int32_t LookUpColumn() const { return FLookUpColumn; }
  void SetLookUpColumn(int32_t v);
  // The grid's size for the button's list.
  TSize GridSize() const;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  TLookUpBtn* FButton;
  int32_t FLookUpInx = 0;
  TLookUpState FLookUpState = lsNormal;
  int32_t FLookUpColumn = 2;
};

class TLookUpBtn final : public TCustomControl {
public:
  explicit TLookUpBtn(TComponent* AOwner);
  ~TLookUpBtn() override;

  TBrowserMode BrowserMode() const { return FBrowserMode; }
  void SetBrowserMode(TBrowserMode v);
  const std::vector<std::string>& LookUpList() const { return FList; }
  void SetLookUpList(const std::vector<std::string>& List);
  const std::string& LookUpTxt() const { return FLookUpTxt; }
  // The first item equal without regard to case; none: item 0 and "??".
  void SetLookUpTxt(const std::string& Text);
  int32_t LookUpInx() const { return FLookUpInx; }
  void SetLookUpInx(int32_t v);
  TLookUpState LookUpState() const { return FLookUpState; }
  void SetLookUpState(TLookUpState v);
  int32_t LookUpColumn() const { return FLookUpColumn; }
  void SetLookUpColumn(int32_t v);
  bool InputProtect = false;
  VCL_LookUpBtn::TOnChange OnChange;

  // The item at an index, " " past the list's end.
  std::string ItemText(int32_t Index) const;
  // The text the face shows ("??" after an unknown text).
  std::string FaceText() const;
  TPopUpWin* PopUp() const { return FPopUp; }
  void DoChange();

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  friend class TPopUpWin;
  void Picked(int32_t Index);
  TBrowserMode FBrowserMode = bmOrder;
  std::vector<std::string> FList{" "};
  std::string FLookUpTxt;
  int32_t FLookUpInx = 0;
  TLookUpState FLookUpState = lsNormal;
  int32_t FLookUpColumn = 2;
  TPopUpWin* FPopUp = nullptr;
  bool FForceChange = true;
  int32_t FLastInx = 1;
  bool FReleasedInside = false;
  bool FUnknown = false;
};
