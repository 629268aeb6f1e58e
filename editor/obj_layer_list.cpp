/*
 * Draws a scrolling column of layer rows, each with a thumbnail, names, a lock key and a
 * visibility eye, and lets mouse, wheel and keys change them. Handlers update FRows, FCursorRow
 * and FTopRow, report through OnChange and call Redraw, which marks the picture stale; Paint then
 * has BackBuffer render it afresh. Row numbers count from 1, so row n is FRows[n - 1], while
 * OnChange speaks in object indexes, which travel with a row when it moves. A change to anything
 * drawn needs a Redraw, or the old picture is painted again.
 */
#include "editor/obj_layer_list.h"

#include "imaging/bitmap32_ops.h"
#include "platform/canvas.h"
#include "platform/drag.h"
#include "platform/keys.h"

#include "platform/resources.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <memory>

using namespace VCL_ObjLayerList;

namespace {

TLayerName CutName(const std::string& text) {
  TLayerName n{};
  SetShortStrText(n, text);
  return n;
}

// The eight icons: key base lock/unlock, key sel lock/unlock, eye base
// enable/disable, eye sel enable/disable; null when a resource is missing.
const std::array<std::shared_ptr<TBitmap32>, 8>& LayerIcons() {
  // Built once, on the first call, and then shared. The order of the names must match the slot
  // number DrawIcon computes.
  static const std::array<std::shared_ptr<TBitmap32>, 8> icons = [] {
    const char* names[8] = {"icon_key_base_lock",   "icon_key_base_unlock",  "icon_key_sel_lock",
                            "icon_key_sel_unlock",  "icon_eye_base_enable",  "icon_eye_base_disable",
                            "icon_eye_sel_enable",  "icon_eye_sel_disable"};
    std::array<std::shared_ptr<TBitmap32>, 8> out;
    for (int i = 0; i < 8; ++i) {
      TResourcePicture pic;
      // A missing picture leaves its slot null and the loop goes on, so DrawIcon falls back to a
      // drawn glyph for that slot alone.
      if (!LoadResourcePicture(RT_BITMAP, names[i], pic)) continue;
      auto b = std::make_shared<TBitmap32>(pic.Width, pic.Height, pf32bit);
      for (int32_t y = 0; y < pic.Height; ++y)
        std::memcpy(b->ScanLine(y), pic.Pixels.data() + size_t(y) * size_t(pic.Width) * 4, size_t(pic.Width) * 4);
      out[size_t(i)] = b;
    }
    return out;
  }();
  return icons;
}

// TColor has red in its low byte while the buffer has it in bits 16 to 23, so red and blue trade
// places and alpha becomes full: 0x0099FE gives 0xFFFE9900.
uint32_t Opaque(TColor c) { return 0xFF000000u | (c & 0xFF00u) | ((c & 0xFFu) << 16) | ((c >> 16) & 0xFFu); }

}  // namespace

TObjLayerList::TObjLayerList(TComponent* AOwner) : TCustomControl(AOwner) {
  DisplayDragImage = true;
  SetBounds(0, 0, 140, 232);
  FBar = new TScrollBarEx(this);
  FBar->SetKind(sbVertical);
  FBar->SetUIStyle(sbuRect);
  FBar->SetBackGround(0x707070);
  FBar->SetScrollNormal(0xE0E0E0);
  FBar->SetScrollPress(0xA0A0A0);
  FBar->SetTabStop(false);
  FBar->SetParent(this);
  // At the initial width of 140 the bar covers x 129 to 138, which leaves one pixel free at the
  // right edge, as at the top and bottom.
  FBar->SetBounds(Width() - 11, 1, 10, Height() - 2);
  FBar->OnScroll = [this](TComponent*, TScrollCode, int32_t& pos) { BarScroll(pos); };
  SetTabStop(true);
  SetWantArrows(true);
  UpdateScrollBar();
  Redraw(0);
}

TObjLayerList::~TObjLayerList() = default;

// The pointer is good only until FRows next gains or loses a row. Null covers the empty list,
// where FCursorRow is still 1.
const TLayerRow* TObjLayerList::Row(int32_t row) const {
  return row >= 1 && row <= RowCount() ? &FRows[size_t(row - 1)] : nullptr;
}

int32_t TObjLayerList::RowOfObj(int32_t objIndex) const {
  for (int32_t i = 0; i < RowCount(); ++i)
    if (FRows[size_t(i)].ObjIndex == objIndex) return i + 1;
  return -1;
}

bool TObjLayerList::Clear() {
  FRows.clear();
  FTopRow = FCursorRow = 1;
  if (OnChange) OnChange(lcClear, TLayerName{}, -1, -1, false, false);
  UpdateScrollBar();
  Redraw(0);
  return true;
}

// The new row goes in front, so the layer added last is row 1 and the others move down by one.
// FCursorRow and FTopRow keep their numbers and therefore refer to different layers afterwards.
// OnChange is not called.
bool TObjLayerList::AddLayer(int32_t objIndex, const std::string& layerName, const std::string& kindName, bool lock,
                             bool visible, const TBitmap32& thumb) {
  TLayerRow row;
  row.ObjIndex = objIndex;
  row.LayerName = CutName(layerName);
  row.KindName = CutName(kindName);
  row.Lock = lock;
  row.Visible = visible;
  row.Thumb = thumb;
  FRows.insert(FRows.begin(), std::move(row));
  UpdateScrollBar();
  Redraw(0);
  return true;
}

void TObjLayerList::SelectLayerOf(int32_t objIndex) {
  if (FRows.empty()) return;
  int32_t row = RowOfObj(objIndex);
  if (row < 0) row = RowCount();
  // Silences DoChange, so the simulated key presses move the cursor and scroll the view without
  // reporting each row passed.
  FEventsOn = false;
  for (int32_t i = 1; i < row; ++i) {
    uint16_t key = VK_DOWN;
    KeyDown(key, 0);
  }
  FEventsOn = true;
}

void TObjLayerList::Redraw(uint8_t mode) {
  if (mode > 1) return;
  // Must come before Repaint, which paints at once and would otherwise reuse the old buffer.
  FDirty = true;
  if (mode == 0) Invalidate();
  else Repaint();
}

// Tests the bands of RowPitch pixels from the top of the view; band k shows row FTopRow + k. Both
// edges count, so y equal to RowPitch belongs to the first band. Within a band a later zone test
// overrides an earlier one, and lzRow remains when none matches. Below the last row the default
// TLayerHit comes back.
TLayerHit TObjLayerList::HitTest(int32_t x, int32_t y) const {
  for (int32_t k = 0; RowPitch * k <= Height(); ++k) {
    const int32_t top = RowPitch * k;
    if (y < top || y > top + RowPitch) continue;
    TLayerZone zone = lzRow;
    if (x >= 2 && x <= 2 + IconSize && y >= top + 9 && y <= top + 9 + IconSize) zone = lzLock;
    if (x >= 2 && x <= 2 + IconSize && y >= top + 34 && y <= top + 34 + IconSize) zone = lzEye;
    if (x >= 20 && x <= 70 && y >= top + 4 && y <= top + 54) zone = lzThumb;
    if (x >= 75 && x <= 125 && y >= top + 21 && y <= top + 34) zone = lzName;
    const int32_t number = FTopRow + k;
    if (const TLayerRow* r = Row(number)) return TLayerHit{number, r->ObjIndex, zone};
  }
  return TLayerHit{};
}

void TObjLayerList::SwapRows(int32_t objA, int32_t objB) {
  const int32_t a = RowOfObj(objA), b = RowOfObj(objB);
  if (a < 0 || b < 0) return;
  std::swap(FRows[size_t(a - 1)], FRows[size_t(b - 1)]);
  Redraw(0);
}

void TObjLayerList::DeleteRow(int32_t row) {
  if (!Row(row)) return;
  FRows.erase(FRows.begin() + (row - 1));
  UpdateScrollBar();
  Redraw(0);
}

void TObjLayerList::Fire(TLayerChg change, const TLayerRow& row, int32_t src, int32_t dst) {
  if (OnChange) OnChange(change, row.LayerName, src, dst, row.Lock, row.Visible);
}

void TObjLayerList::DoChange(TLayerChg change) {
  const TLayerRow* r = Row(FCursorRow);
  // FEventsOn gates only the reports made here; Clear, MouseDown and DragDrop reach OnChange
  // without it.
  if (!FEventsOn || !r) return;
  Fire(change, *r, r->ObjIndex, -1);
}

void TObjLayerList::MoveUp() {
  if (FCursorRow < 2) return;
  if (FTopRow == FCursorRow && FTopRow > 1) --FTopRow;
  --FCursorRow;
  // Cleared before UpdateScrollBar, which returns at once while the flag is set.
  FIconPress = false;
  UpdateScrollBar();
  Redraw(0);
}

void TObjLayerList::MoveDown() {
  if (FCursorRow >= RowCount()) return;
  // Scrolls when the step would leave the rows that fit whole. With four fitting and row 1 on top,
  // going from row 4 to 5 gives 4 + 1 == 1 + 4, so row 2 becomes the top.
  if (FCursorRow + 1 == FTopRow + Height() / RowPitch) ++FTopRow;
  ++FCursorRow;
  FIconPress = false;
  UpdateScrollBar();
  Redraw(0);
}

void TObjLayerList::KeyDown(uint16_t& Key, TShiftState) {
  switch (Key) {
    case VK_UP: MoveUp(); DoChange(lcSelect); break;
    case VK_DOWN: MoveDown(); DoChange(lcSelect); break;
    case VK_HOME:
      // MoveUp does nothing on row 1, so surplus steps are harmless, and the single DoChange
      // afterwards reports just the final row.
      for (int i = 0; i < 100; ++i) MoveUp();
      DoChange(lcSelect);
      break;
    case VK_END:
      for (int i = 0; i < 100; ++i) MoveDown();
      DoChange(lcSelect);
      break;
    case VK_DELETE: {
      if (!Layer_Delete) break;
      if (FTopRow == FCursorRow && FTopRow > 1) --FTopRow;
      // Reported while the row still exists, because DoChange reads its name, flags and object
      // index from FRows.
      DoChange(lcDelete);
      // Taken before the deletion changes RowCount. With the cursor on row 3 of 3, the list
      // shrinks to 2 and the cursor follows to 2; from a middle row it keeps its number and lands
      // on the next layer.
      const bool last = FCursorRow == RowCount();
      DeleteRow(FCursorRow);
      if (last && FCursorRow > 1) --FCursorRow;
      UpdateScrollBar();
      Redraw(0);
      break;
    }
    default: break;
  }
}

bool TObjLayerList::DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint) {
  uint16_t key = WheelDelta > 0 ? VK_UP : VK_DOWN;
  KeyDown(key, Shift);
  return true;
}

void TObjLayerList::MouseDown(TMouseButton, TShiftState Shift, int32_t X, int32_t Y) {
  if (!(Shift & ssLeft)) return;
  if (CanFocus()) SetFocus();
  const TLayerHit hit = HitTest(X, Y);
  if (hit.Row < 0 || RowOfObj(hit.ObjIndex) < 0) return;
  FCursorRow = hit.Row;
  TLayerRow& row = FRows[size_t(hit.Row - 1)];
  if (hit.Zone == lzLock) row.Lock = !row.Lock;
  if (hit.Zone == lzEye) row.Visible = !row.Visible;
  FPressedZone = hit.Zone;
  FPressed = true;
  // Relies on lzName, lzLock and lzEye being adjacent in TLayerZone. While this is set,
  // UpdateScrollBar leaves the bar alone.
  FIconPress = hit.Zone >= lzName && hit.Zone <= lzEye;
  FDragObj = row.ObjIndex;
  FPressPoint = TPoint{X, Y};
  // A click on the key or eye is reported as lcSelect too, with the flags already flipped. Nothing
  // after this uses row, since a handler that adds or removes rows could leave the reference
  // dangling.
  Fire(hit.Zone == lzName ? lcRename : lcSelect, row, row.ObjIndex, -1);
  Redraw(0);
}

void TObjLayerList::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  if (!(Shift & ssLeft)) return;
  SetCursor(crDefault);
  if (FPressedZone == lzName || FPressedZone == lzLock || FPressedZone == lzEye) return;
  if (!FPressed || RowCount() < 2 || !Layer_Move) return;
  // A drag needs more than 10 pixels on either axis: 10 is still a click, 11 starts it. Clearing
  // FPressed keeps further moves of the same press from starting another.
  if (std::abs(X - FPressPoint.X) > 10 || std::abs(Y - FPressPoint.Y) > 10) {
    FPressed = false;
    BeginDrag(true, 15);
  }
}

void TObjLayerList::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) { FPressed = false; }

void TObjLayerList::DragOver(TComponent* Source, int32_t X, int32_t Y, TDragState State, bool& Accept) {
  if (OnDebug) OnDebug("Dbg::TObjLayerList," + std::string(Source ? "TObjLayerList" : "nil") + " " +
                       std::to_string(X) + "," + std::to_string(Y));
  const TLayerHit hit = HitTest(X, Y);
  // The dragged row itself is accepted here as well; DragDrop ignores a drop on it.
  Accept = hit.Row > 0 && RowOfObj(hit.ObjIndex) > 0;
  // The base would reset Accept; only an assigned OnDragOver refines it.
  if (OnDragOver) OnDragOver(this, Source, X, Y, State, Accept);
}

void TObjLayerList::DragDrop(TComponent* Source, int32_t X, int32_t Y) {
  const TLayerHit hit = HitTest(X, Y);
  if (hit.Row > 0 && hit.ObjIndex != FDragObj && RowOfObj(hit.ObjIndex) > 0 && RowOfObj(FDragObj) > 0) {
    const int32_t src = FDragObj, dst = hit.ObjIndex;
    SwapRows(src, dst);
    FCursorRow = hit.Row;
    Redraw(0);
    // The cursor is now on the dragged layer, but the name and flags reported are those of dst.
    // With objects 2, 1, 0 from the top, dropping 2 on 0 gives 0, 1, 2: the cursor is on row 3 and
    // the report describes row 1.
    Fire(lcSwap, FRows[size_t(RowOfObj(dst) - 1)], src, dst);
  }
  TCustomControl::DragDrop(Source, X, Y);
}

void TObjLayerList::Resize() {
  if (FBar) FBar->SetHeight(Height() - 2);
  UpdateScrollBar();
  Redraw(0);
  TCustomControl::Resize();
}

void TObjLayerList::UpdateScrollBar() {
  if (!FBar || FIconPress) return;
  const bool show = RowCount() * RowPitch > Height();
  FBar->SetVisible(show);
  if (!show) return;
  FBar->SetMax(RowCount());
  // Rounds to the nearest whole row, with halves going to the even number in the default rounding
  // mode: 3.5 gives 4, 2.5 gives 2.
  FBar->SetPageSize(static_cast<int32_t>(std::nearbyint(Height() / double(RowPitch))));
  FBar->SetPosition(FTopRow - 1);
}

void TObjLayerList::BarScroll(int32_t position) {
  if (CanFocus()) SetFocus();
  // The bar counts from 0 and FTopRow from 1. The inner max keeps the upper limit at 0 for an
  // empty list, as std::clamp requires limits in order.
  const int32_t p = std::clamp(position, 0, std::max(0, RowCount() - 1));
  if (p + 1 != FTopRow) {
    FTopRow = p + 1;
    Redraw(0);
  }
}

void TObjLayerList::DrawIcon(int32_t x, int32_t y, bool eye, bool selected, bool on) {
  // Eye adds 4, selected 2 and off 1, so a hidden layer's eye on the cursor row is slot 7,
  // icon_eye_sel_disable.
  const size_t slot = size_t((eye ? 4 : 0) + (selected ? 2 : 0) + (on ? 0 : 1));
  if (const auto& icon = LayerIcons()[slot]) {
    for (int32_t iy = 0; iy < icon->Height() && y + iy < FBuffer.Height(); ++iy)
      for (int32_t ix = 0; ix < icon->Width() && x + ix < FBuffer.Width(); ++ix)
        if (y + iy >= 0 && x + ix >= 0) FBuffer.Pixel(x + ix, y + iy) = icon->Pixel(ix, iy) | 0xFF000000u;
    return;
  }
  // Without the pictures: key and eye glyphs, the selected row's brighter.
  TCanvas c(FBuffer.View());
  const TColor ink = on ? (selected ? 0xFFFFFF : 0xE0E0E0) : (selected ? 0x404040 : 0x505050);
  c.Pen.Color = ink;
  c.Brush.Style = bsClear;
  if (eye) {
    c.Ellipse(TRect{x + 1, y + 4, x + 15, y + 12});
    c.Brush.Style = bsSolid;
    c.Brush.Color = ink;
    c.Ellipse(TRect{x + 6, y + 6, x + 10, y + 10});
    if (!on) {
      c.MoveTo(x + 2, y + 13);
      c.LineTo(x + 14, y + 3);
    }
  } else {
    c.Ellipse(TRect{x + 1, y + 4, x + 8, y + 11});
    c.MoveTo(x + 8, y + 7);
    c.LineTo(x + 15, y + 7);
    c.MoveTo(x + 13, y + 7);
    c.LineTo(x + 13, y + 11);
    if (on) {
      c.MoveTo(x + 11, y + 7);
      c.LineTo(x + 11, y + 10);
    }
  }
  c.Unbind();
}

void TObjLayerList::RenderRows() {
  FBuffer.SetSize(std::max(1, Width()), std::max(1, Height()));
  ResetBitmap32(&FBuffer, FBuffer.Width(), FBuffer.Height(), Opaque(Color_Base));
  if (OnDebug) OnDebug("Seq:" + std::to_string(FTopRow));
  for (int32_t number = FTopRow, k = 0; number <= RowCount(); ++number, ++k) {
    const TLayerRow& r = FRows[size_t(number - 1)];
    // A row with an empty thumbnail ends the drawing, so the rows below it are not drawn either.
    if (r.Thumb.Empty()) break;
    const int32_t y0 = 4 + RowPitch * k;
    if (y0 > Height()) break;
    const bool cursor = number == FCursorRow;
    TCanvas c(FBuffer.View());
    if (cursor) {
      c.Brush.Color = Color_Sel;
      c.FillRect(TRect{0, y0 - 3, Width(), y0 + 54});
    }
    c.Draw(20, y0, r.Thumb.View());
    if (cursor) {
      c.Brush.Color = 0x0099FE;
      c.FrameRect(TRect{20, y0, 20 + r.Thumb.Width(), y0 + r.Thumb.Height()});
      c.FrameRect(TRect{21, y0 + 1, 19 + r.Thumb.Width(), y0 + r.Thumb.Height() - 1});
    }
    c.Font.Name = "Arial";
    c.Font.Height = -10;
    c.Font.Color = 0xFFFFFF;
    c.Brush.Style = bsClear;
    c.TextOut(74, y0, ShortStrText(r.KindName));
    c.TextOut(74, y0 + 15, ShortStrText(r.LayerName));
    c.TextOut(74, y0 + 30, "Layer " + std::to_string(r.ObjIndex + 1));
    c.Pen.Color = 0x454545;
    c.MoveTo(0, y0 + 54);
    c.LineTo(Width(), y0 + 54);
    // Lets go of the buffer before DrawIcon writes to it directly or through a canvas of its own.
    c.Unbind();
    DrawIcon(2, y0 + 9, false, cursor, r.Lock);
    DrawIcon(2, y0 + 34, true, cursor, r.Visible);
  }
}

const TBitmap32& TObjLayerList::BackBuffer() {
  if (FDirty) {
    RenderRows();
    FDirty = false;
  }
  return FBuffer;
}

void TObjLayerList::Paint() { Canvas().Draw(0, 0, BackBuffer().View()); }
