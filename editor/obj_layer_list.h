// The page editor's layer panel: one row per object of the current page,
// frontmost first, with thumbnail, lock and eye flags and three text lines.
// It holds no document data: the editor fills it and turns its OnChange
// events into edits of the page.
#pragma once
#include "controls/scroll_bar_ex.h"
#include "document/doc_records.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"

#include <functional>
#include <string>
#include <vector>

namespace VCL_ObjLayerList {
enum TLayerChg : uint8_t { lcSelect, lcSwap, lcDelete, lcClear, lcRename };
using TLayerName = TShortStr<30>;
using TOnChange = std::function<void(TLayerChg LayerChange, const TLayerName& LayerName, int32_t LayerSrcID,
                                     int32_t LayerDstID, bool Lock, bool Visible)>;
using TOnDebug = std::function<void(const std::string& DbgStr)>;
}  // namespace VCL_ObjLayerList

enum TLayerZone : uint8_t { lzNone, lzRow, lzThumb, lzName, lzLock, lzEye };

struct TLayerHit {
  int32_t Row = -1;       // row number, 1 = top
  int32_t ObjIndex = -1;
  TLayerZone Zone = lzNone;
};

struct TLayerRow {
  int32_t ObjIndex = 0;
  VCL_ObjLayerList::TLayerName LayerName{};
  VCL_ObjLayerList::TLayerName KindName{};
  bool Lock = false;
  bool Visible = true;
  TBitmap32 Thumb;
};

class TObjLayerList final : public TCustomControl {
public:
  static constexpr int32_t RowPitch = 58;
  static constexpr int32_t IconSize = 16;

  explicit TObjLayerList(TComponent* AOwner);
  ~TObjLayerList() override;

  // Fires OnChange(lcClear, "", -1, -1, false, false) whatever the events state.
  bool Clear();
  // The new row becomes row 1; names are cut to 30 characters.
  bool AddLayer(int32_t objIndex, const std::string& layerName, const std::string& kindName, bool lock,
                bool visible, const TBitmap32& thumb);
  // Moves the cursor down by the position of the row holding objIndex (the
  // last row when none does) with events off.
  void SelectLayerOf(int32_t objIndex);
  // 0 invalidates, 1 paints at once, other values do nothing.
  void Redraw(uint8_t mode);
  TLayerHit HitTest(int32_t x, int32_t y) const;
  void SwapRows(int32_t objA, int32_t objB);
  void DeleteRow(int32_t row);

  int32_t RowCount() const { return static_cast<int32_t>(FRows.size()); }
  // Row number 1..RowCount; null for others.
  const TLayerRow* Row(int32_t row) const;
  int32_t TopRow() const { return FTopRow; }
  int32_t CursorRow() const { return FCursorRow; }
  TScrollBarEx* ScrollBar() const { return FBar; }
  // Renders the back buffer when dirty and returns it.
  const TBitmap32& BackBuffer();

  TColor Color_Base = 0x707070;
  TColor Color_Sel = 0x909090;
  bool Layer_Delete = false;
  bool Layer_Move = false;
  VCL_ObjLayerList::TOnChange OnChange;
  VCL_ObjLayerList::TOnDebug OnDebug;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void KeyDown(uint16_t& Key, TShiftState Shift) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) override;
  void DragDrop(TComponent* Source, int32_t X, int32_t Y) override;
  void Resize() override;

protected:
  void Paint() override;

private:
  void RenderRows();
  void UpdateScrollBar();
  void BarScroll(int32_t position);
  void MoveUp();
  void MoveDown();
  void DoChange(VCL_ObjLayerList::TLayerChg change);
  void Fire(VCL_ObjLayerList::TLayerChg change, const TLayerRow& row, int32_t src, int32_t dst);
  int32_t RowOfObj(int32_t objIndex) const;
  void DrawIcon(int32_t x, int32_t y, bool eye, bool selected, bool on);

  std::vector<TLayerRow> FRows;  // FRows[0] is row 1
  int32_t FTopRow = 1;
  int32_t FCursorRow = 1;
  TLayerZone FPressedZone = lzNone;
  bool FPressed = false;
  bool FIconPress = false;
  int32_t FDragObj = 0;
  TPoint FPressPoint{0, 0};
  bool FEventsOn = true;
  bool FDirty = true;
  TBitmap32 FBuffer;
  TScrollBarEx* FBar = nullptr;
};
