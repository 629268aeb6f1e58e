// The scrolling panel of small pictures (clip art, frames, backgrounds,
// layouts) that the customer drags onto the page: items in rows wrapping at
// the control's width under optional group titles, filtered by name, tag
// and unique hint, scrolled by its own bar, the wheel, pan gestures and
// touch panning; a press selects, a move past the margin starts a drag, a
// double click reports the item.
#pragma once
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "controls/scroll_bar_ex.h"
#include "foundation/geometry.h"
#include "foundation/gesture_recognizer.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"

// One item of the chain (insertion order).
struct TImg_Data {
  uint8_t Kind = 0;   // 1 picture, 2 group title, 0 the empty head
  std::string Name;   // category matched by ilFilter
  int32_t Id = -1;
  std::string Title;  // caption under a picture, or the group title's text
  std::string Hint;   // the value (file name, URL, value word)
  int32_t X = -1000;  // content position; (-1000, -1000) while filtered out
  int32_t Y = -1000;
  TBitmap32 Bitmap;
  int32_t Tag = 0;    // matched by ilFilterCnt
  TImg_Data* Prev = nullptr;
  TImg_Data* Next = nullptr;
};

struct TImgListView {
  int32_t ContentHeight = 0;
  int32_t ViewHeight = 0;
  int32_t ViewWidth = 0;
  int32_t BarWidth = 10;
  int32_t ScrollTop = 0;
  bool Focused = false;
  TBitmap32 Buffer;
  bool Dirty = true;
};

class TImgList : public TCustomControl {
public:
  using TImg_DbgMsg = std::function<void(TComponent* Sender, const std::string& Info)>;
  using TImg_OnSelect = std::function<void(TComponent* Sender)>;

  // Pictures larger than this a side are scaled into it; the chain holds at most MaxItems.
  static constexpr int32_t MaxPictureSide = 1024;
  static constexpr int32_t MaxItems = 10000;

  explicit TImgList(TComponent* AOwner);
  ~TImgList() override;

  // 1 when added, 0 when refused (the list is full).
  int32_t AddItem(uint8_t Kind, const std::string& Name, int32_t Tag, const TBitmap32* Bitmap,
                  const std::string& Hint, const std::string& Title, int32_t Id);
  TImg_Data* GetSelItem() const { return FSelected; }
  TImg_Data* FirstItem() const { return FHead->Kind ? FHead : nullptr; }
  int32_t ItemCount() const { return FCount; }
  // 0 invalidates without a new layout, 1 paints at once, 2 invalidates.
  void Redraw(int32_t Mode);
  // Lays out and draws into the back buffer (when dirty).
  void Render();
  // The view after any pending layout.
  const TImgListView& View();
  TImgList* SetScrollTop(int32_t value);
  void DoBarScroll(TComponent* Sender, TScrollCode ScrollCode, int32_t& ScrollPos);
  // A decoded-to-be gesture message in screen coordinates (the recogniser's output).
  void GestureInput(const TGestureInfo& Info);

  int32_t ilOfs_iX() const { return FOfs_iX; }
  void SetilOfs_iX(int32_t v) { SetInt(FOfs_iX, v); }
  int32_t ilOfs_iY() const { return FOfs_iY; }
  void SetilOfs_iY(int32_t v) { SetInt(FOfs_iY, v); }
  int32_t ilOfs_dX() const { return FOfs_dX; }
  void SetilOfs_dX(int32_t v) { SetInt(FOfs_dX, v); }
  int32_t ilOfs_dY() const { return FOfs_dY; }
  void SetilOfs_dY(int32_t v) { SetInt(FOfs_dY, v); }
  int32_t ilOfs_dT() const { return FOfs_dT; }
  void SetilOfs_dT(int32_t v) { SetInt(FOfs_dT, v); }
  TColor ilColor() const { return FColor; }
  void SetilColor(TColor v);
  bool ilTitleTShow() const { return FTitleTShow; }
  void SetilTitleTShow(bool v) { SetBool(FTitleTShow, v); }
  TColor ilTitleTColor() const { return FTitleTColor; }
  void SetilTitleTColor(TColor v) { SetColorValue(FTitleTColor, v); }
  bool ilTitleLShow() const { return FTitleLShow; }
  void SetilTitleLShow(bool v) { SetBool(FTitleLShow, v); }
  TColor ilTitleLColor() const { return FTitleLColor; }
  void SetilTitleLColor(TColor v) { SetColorValue(FTitleLColor, v); }
  bool ilItemTShow() const { return FItemTShow; }
  void SetilItemTShow(bool v) { SetBool(FItemTShow, v); }
  TColor ilItemTColor() const { return FItemTColor; }
  void SetilItemTColor(TColor v) { SetColorValue(FItemTColor, v); }
  int32_t ilDragMargin() const { return FDragMargin; }
  void SetilDragMargin(int32_t v) { SetInt(FDragMargin, v); }
  const std::string& ilFilter() const { return FFilter; }
  void SetilFilter(const std::string& v);
  const std::string& ilFilterSkip() const { return FFilterSkip; }
  void SetilFilterSkip(const std::string& v);
  int32_t ilFilterCnt() const { return FFilterCnt; }
  void SetilFilterCnt(int32_t v);
  bool ilFilterUnique() const { return FFilterUnique; }
  void SetilFilterUnique(bool v) { SetBool(FFilterUnique, v); }
  std::string ilRootID;
  TScrollBarEx* ilScrollBar() const { return FBar; }
  TsbrUIStyle UIScrollBar() const { return FBar->UIStyle(); }
  void SetUIScrollBar(TsbrUIStyle v) { FBar->SetUIStyle(v); }
  TUIDevice UIDevice() const { return FUIDevice; }
  void SetUIDevice(TUIDevice v) { FUIDevice = v; }

  TImg_DbgMsg OnDbgMsg;
  TImg_OnSelect OnSelect;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void TouchInput(const TTouchMessage& Message) override;
  void DoEnter() override;
  void DoExit() override;
  void Resize() override;

protected:
  void Paint() override;

private:
  void RenderFrame(TCanvas& c);
  void Layout();
  void UpdateScrollBar();
  void Changed();
  void Trace(const std::string& s);
  void ApplyWheel(int32_t base, int32_t delta);
  TImg_Data* ItemAt(int32_t x, int32_t y);
  void EnsureLayout();
  int32_t TitleSpace() const { return FTitleLShow ? FOfs_dT : 0; }
  void SetInt(int32_t& field, int32_t v);
  void SetBool(bool& field, bool v);
  void SetColorValue(TColor& field, TColor v);

  TImg_Data* FHead;
  TImg_Data* FTail;
  int32_t FCount = 0;
  int32_t FRowHeight = 1;
  TImg_Data* FSelected = nullptr;
  TImg_Data* FFirstVisible = nullptr;
  bool FPressed = false;
  TPoint FPressPt;
  // Touch panning (udTouch) and pan gestures.
  int32_t FTouchTop = 0;
  TPoint FTouchPt;
  TPoint FTouchLast;
  TPoint FTouchSum;
  int32_t FTouchMoves = 0;
  bool FPanning = false;
  int32_t FGestureTop = 0;
  int32_t FGestureY = 0;
  TGestureRecognizer FRecognizer;

  TImgListView FView;
  // The frame is drawn on this top-down copy of the buffer's size (a canvas
  // takes it as it is) and then written into the buffer's rows.
  std::vector<uint32_t> FFrame;
  bool FLayoutDirty = true;
  bool FRelayoutPosted = false;
  TScrollBarEx* FBar;
  int32_t FOfs_iX = 10, FOfs_iY = 10, FOfs_dX = 15, FOfs_dY = 15, FOfs_dT = 13;
  TColor FColor = 0xFFFFFF;
  bool FTitleTShow = true;
  TColor FTitleTColor = clBlack;
  bool FTitleLShow = true;
  TColor FTitleLColor = 0xC0C0C0;
  bool FItemTShow = true;
  TColor FItemTColor = 0x808080;
  int32_t FDragMargin = 20;
  std::string FFilter;
  std::string FFilterSkip;
  int32_t FFilterCnt = -1;
  bool FFilterUnique = false;
  TUIDevice FUIDevice = udMouse;
};
