/*
 * Shows a scrollable list of pictures in wrapped rows, with optional title rows, filters,
 * selection, and wheel, touch and drag input. The items form a linked list from FHead, and FView
 * holds the sizes, scroll position and finished frame. Changes mark the layout or the frame dirty;
 * EnsureLayout then places the items and sets the scroll bar, and Paint has Render redraw the
 * buffer when needed. Scrolling alone leaves the item positions valid and only renews the frame.
 */
#include "controls/img_list.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <set>

#include "foundation/text_routines.h"
#include "imaging/resample.h"
#include "platform/application.h"
#include "platform/canvas.h"
#include "platform/pixel_view.h"

namespace {

constexpr TColor SelectionColor = 0xDE7636;

bool SameName(const std::string& a, const std::string& b) { return a.size() == b.size() && UpperCase(a) == UpperCase(b); }

// Layout gives filtered items these coordinates, and drawing and hit testing skip them.
bool Hidden(const TImg_Data* d) { return d->X == -1000 && d->Y == -1000; }

}  // namespace

TImgList::TImgList(TComponent* AOwner) : TCustomControl(AOwner) {
  // The list always has a head node; Kind 0 in it means the list is empty, so loops and tests need
  // no null check on FHead.
  FHead = FTail = new TImg_Data;
  SetColor(FColor);
  FBar = new TScrollBarEx(this);
  FBar->SetKind(sbVertical);
  FBar->SetUIStyle(sbuRect);
  FBar->SetTabStop(false);
  FBar->SetBackGround(FColor);
  FBar->SetVisible(false);
  FBar->SetParent(this);
  FBar->SetBounds(Width() - FView.BarWidth, 0, FView.BarWidth, Height());
  FBar->OnScroll = [this](TComponent* s, TScrollCode code, int32_t& pos) { DoBarScroll(s, code, pos); };
  SetTabStop(true);
  SetAcceptTouch(true);
  OnDragOver = [](TComponent*, TComponent*, int32_t, int32_t, TDragState, bool& accept) { accept = true; };
  FRecognizer.OnGesture = [this](const TGestureInfo& g) { GestureInput(g); };
  FView.ViewWidth = Width();
  FView.ViewHeight = Height();
  Redraw(2);
}

TImgList::~TImgList() {
  BeginDestroy();
  for (TImg_Data* d = FHead; d;) {
    // The link is read before the node that holds it is freed.
    TImg_Data* next = d->Next;
    delete d;
    d = next;
  }
}

int32_t TImgList::AddItem(uint8_t Kind, const std::string& Name, int32_t Tag, const TBitmap32* Bitmap,
                          const std::string& Hint, const std::string& Title, int32_t Id) {
  // Returns 0 when the list is full and 1 when the item was added.
  if (FCount >= MaxItems) return 0;
  TImg_Data* d = FHead;
  // The first item fills the existing head; later ones are appended behind FTail. Kind must not be
  // 0, or the head would count as free again and be overwritten.
  if (FHead->Kind != 0) {
    d = new TImg_Data;
    d->Prev = FTail;
    FTail->Next = d;
    FTail = d;
  }
  d->Kind = Kind;
  d->Name = Name;
  d->Tag = Tag;
  d->Hint = Hint;
  d->Title = Trim(Title);
  d->Id = Id;
  if (Bitmap && !Bitmap->Empty()) {
    // A picture too large on either side is scaled down from a copy, which leaves the caller's
    // bitmap alone.
    if (Bitmap->Width() > MaxPictureSide || Bitmap->Height() > MaxPictureSide) {
      TBitmap32 copy = *Bitmap;
      ResampleBitmapFit(&copy, &d->Bitmap, MaxPictureSide, rkBilinear);
    } else {
      d->Bitmap = *Bitmap;
    }
  }
  // One height serves all rows: that of the tallest picture added so far, and at least 1.
  FRowHeight = std::max({FRowHeight, d->Bitmap.Height(), 1});
  ++FCount;
  Changed();
  return 1;
}

void TImgList::Changed() {
  FLayoutDirty = true;
  FView.Dirty = true;
  // One layout for a burst of changes (filling a palette adds thousands).
  if (!FRelayoutPosted) {
    FRelayoutPosted = true;
    Application.PostCall(this, [this] {
      // Cleared before the layout, so a change made from here on can post a new call.
      FRelayoutPosted = false;
      EnsureLayout();
    });
  }
  Invalidate();
}

void TImgList::EnsureLayout() {
  if (!FLayoutDirty && FView.ViewWidth == Width() && FView.ViewHeight == Height()) return;
  // A new size alone also forces a full layout, because the row breaks depend on the width.
  FLayoutDirty = true;
  Layout();
  UpdateScrollBar();
}

const TImgListView& TImgList::View() {
  EnsureLayout();
  return FView;
}

void TImgList::Redraw(int32_t Mode) {
  FView.Dirty = true;
  if (Mode == 0) {
    // Mode 0 reuses the finished frame if its size still fits. Mode 1 lays out and paints at once,
    // and other values lay out now and paint later.
    FView.Dirty = false;
    Invalidate();
    return;
  }
  FLayoutDirty = true;
  EnsureLayout();
  if (Mode == 1)
    Repaint();
  else
    Invalidate();
}

void TImgList::SetInt(int32_t& field, int32_t v) {
  field = v;
  Changed();
}
void TImgList::SetBool(bool& field, bool v) {
  field = v;
  Changed();
}
void TImgList::SetColorValue(TColor& field, TColor v) {
  field = v;
  Changed();
}

void TImgList::SetilColor(TColor v) {
  FColor = v;
  SetColor(v);
  FBar->SetBackGround(v);
  Changed();
}

void TImgList::SetilFilter(const std::string& v) {
  const std::string t = Trim(v);
  // An unchanged filter returns here, which keeps the scroll position; a new one starts at the
  // top.
  if (t == FFilter) return;
  FFilter = t;
  FView.ScrollTop = 0;
  Changed();
}

void TImgList::SetilFilterSkip(const std::string& v) {
  const std::string t = Trim(v);
  if (t == FFilterSkip) return;
  FFilterSkip = t;
  FView.ScrollTop = 0;
  Changed();
}

void TImgList::SetilFilterCnt(int32_t v) {
  if (v == FFilterCnt) return;
  FFilterCnt = v;
  FView.ScrollTop = 0;
  Changed();
}

TImgList* TImgList::SetScrollTop(int32_t value) {
  // The content height must be current before UpdateScrollBar compares it with the view.
  EnsureLayout();
  FView.ScrollTop = value;
  FView.Dirty = true;
  UpdateScrollBar();
  Invalidate();
  return this;
}

void TImgList::Layout() {
  // Works in two stages. Item positions are computed only when the layout is dirty, while the
  // first visible item is searched on each call, since it also depends on ScrollTop.
  FView.ViewWidth = Width();
  FView.ViewHeight = Height();
  if (FLayoutDirty) {
    FLayoutDirty = false;
    FView.ContentHeight = 0;
    if (FHead->Kind != 0) {
      const int32_t T = TitleSpace(), R = FRowHeight;
      int32_t X = FOfs_iX, Y = FOfs_iY;
      auto nameOk = [&](const TImg_Data* d) { return FFilter.empty() || SameName(d->Name, FFilter); };
      auto tagOk = [&](const TImg_Data* d) { return FFilterCnt == -1 || d->Tag == FFilterCnt; };
      std::set<std::string> seen;
      TImg_Data* h = FHead;
      h->X = X;
      h->Y = Y;
      seen.insert(h->Hint);
      // A head that the name filter hides must not claim its hint, or a later matching item with
      // the same hint would be dropped as a duplicate.
      if (FFilterUnique && !FFilter.empty() && !SameName(h->Name, FFilter)) seen.clear();
      if (h->Kind == 2) {
        Y += T;
      } else if (!nameOk(h) || !tagOk(h)) {
        h->X = h->Y = -1000;
      } else {
        X += h->Bitmap.Width() + FOfs_dX;
      }
      for (TImg_Data* d = h->Next; d; d = d->Next) {
        // Hidden until it passes the filters; title rows must match them as well.
        d->X = d->Y = -1000;
        if (!nameOk(d) || !tagOk(d)) continue;
        if (d->Kind == 2) {
          X = FOfs_iX;
          // Leaves the current row: its height, then T for this title, and a second T if the items
          // show titles beneath them.
          Y += R + (FItemTShow ? 2 * T : T);
          d->X = X;
          d->Y = Y;
          Y += FOfs_dT;
          continue;
        }
        // Tested after the filters, so only matching items claim a hint and the first of each hint
        // is kept.
        if (FFilterUnique && !seen.insert(d->Hint).second) continue;
        // With a view of 100, FOfs_iX and FOfs_dX of 4 and pictures 32 wide, items land at 4 and
        // 40. The third would need 76 + 36 = 112, so it starts a new row at 4.
        if (X + d->Bitmap.Width() + FOfs_dX > FView.ViewWidth) {
          X = FOfs_iX;
          Y += R + FOfs_dY + (FItemTShow ? T : 0);
        }
        d->X = X;
        d->Y = Y;
        X += d->Bitmap.Width() + FOfs_dX;
      }
      // Y is the top of the last row, so its height, title space and gap are added.
      FView.ContentHeight = R + Y + T + FOfs_dY;
    }
  }
  // The first item that meets the visible band.
  FFirstVisible = nullptr;
  if (FHead->Kind == 0) return;
  const int32_t T = TitleSpace();
  const int32_t top = FView.ScrollTop, bottom = FView.ScrollTop + FView.ViewHeight;
  for (TImg_Data* d = FHead; d; d = d->Next) {
    if (Hidden(d)) continue;
    int32_t h;
    if (d->Kind == 2) {
      if (d != FHead) continue;
      h = 1 + T;
    } else {
      h = d->Bitmap.Height() + T;
    }
    if (d->Y + h > top && d->Y < bottom) {
      FFirstVisible = d;
      break;
    }
  }
}

void TImgList::UpdateScrollBar() {
  if (FView.ViewHeight < FView.ContentHeight) {
    FBar->SetBounds(Width() - FView.BarWidth, 0, FView.BarWidth, Height());
    FBar->SetMax(FView.ContentHeight);
    FBar->SetPageSize(FView.ViewHeight);
    FBar->SetPosition(FView.ScrollTop);
    FBar->SetVisible(true);
  } else {
    FBar->SetVisible(false);
    // Content that fits is shown from the top, whatever position was set before.
    FView.ScrollTop = 0;
  }
}

void TImgList::Render() {
  if (!FView.Dirty && FView.Buffer.Width() == Width() && FView.Buffer.Height() == Height()) return;
  FView.Dirty = false;
  if (FView.Buffer.Width() != Width() || FView.Buffer.Height() != Height()) FView.Buffer.SetSize(Width(), Height());
  EnsureLayout();
  // Run again because UpdateScrollBar may have reset ScrollTop and because a pure scroll skips the
  // layout in EnsureLayout; both change the first visible item.
  Layout();
  if (FView.Buffer.Empty()) return;
  const int32_t fw = FView.Buffer.Width(), fh = FView.Buffer.Height();
  FFrame.resize(static_cast<size_t>(fw) * fh);
  TPixelView frame;
  frame.Bits = reinterpret_cast<uint8_t*>(FFrame.data());
  frame.Width = fw;
  frame.Height = fh;
  frame.Stride = fw * 4;
  // The frame is drawn top-down with packed rows, then copied row by row through ScanLine, so the
  // buffer's own row order does not matter.
  frame.RowOrder = TPixelRowOrder::roTopDown;
  {
    TCanvas c(frame);
    RenderFrame(c);
  }
  if (FView.Buffer.PixelFormat() != pf32bit) FView.Buffer.SetPixelFormat(pf32bit);
  for (int32_t y = 0; y < fh; ++y)
    std::memcpy(FView.Buffer.ScanLine(y), &FFrame[static_cast<size_t>(y) * fw], static_cast<size_t>(fw) * 4);
}

void TImgList::RenderFrame(TCanvas& c) {
  c.Brush.Color = FColor;
  c.Brush.Style = bsSolid;
  c.FillRect(TRect{0, 0, Width(), Height()});
  c.Brush.Style = bsClear;
  const int32_t top = FView.ScrollTop, bottom = top + FView.ViewHeight;
  const int32_t barWidth = FBar->Visible() ? FBar->Width() : 0;
  for (TImg_Data* d = FFirstVisible; d; d = d->Next) {
    if (Hidden(d)) continue;
    // Y does not decrease along the visible items, so the first one below the view ends the
    // drawing.
    if (d->Y >= bottom) break;
    const int32_t x = d->X, y = d->Y - top;
    if (d->Kind == 2) {
      // A title equal to FFilterSkip, compared with case, ends the drawing: neither it nor
      // anything after it is shown.
      if (!FFilterSkip.empty() && d->Title == FFilterSkip) break;
      if (!FTitleLShow) continue;
      int32_t lineFrom = x;
      if (FTitleTShow) {
        c.Font.Color = FTitleTColor;
        const TSize ext = c.TextExtent(d->Title);
        c.TextOut(x, y - ext.cy / 2, d->Title);
        // The line starts 4 pixels after the text: a title 40 wide at x = 4 gives 48. An empty
        // title leaves no gap.
        lineFrom = x + ext.cx + (d->Title.empty() ? 0 : 4);
      }
      c.Pen.Color = FTitleLColor;
      c.Pen.Width = 1;
      c.MoveTo(lineFrom, y);
      c.LineTo(Width() - x - barWidth, y);
      continue;
    }
    if (!d->Bitmap.Empty()) c.Draw(x, y, d->Bitmap.View());
    if (d == FSelected) {
      c.Brush.Color = SelectionColor;
      const int32_t w = d->Bitmap.Width(), h = d->Bitmap.Height();
      // Two one-pixel frames lie just outside the picture, so the selection covers none of it.
      c.FrameRect(TRect{x - 1, y - 1, x + w + 1, y + h + 1});
      c.FrameRect(TRect{x - 2, y - 2, x + w + 2, y + h + 2});
      c.Brush.Style = bsClear;
    }
    if (FItemTShow && !d->Title.empty()) {
      c.Font.Color = FItemTColor;
      c.TextOut(x, y + d->Bitmap.Height(), d->Title);
    }
  }
}

void TImgList::Paint() {
  Render();
  if (!FView.Buffer.Empty()) Canvas().Draw(0, 0, FView.Buffer.View());
}

void TImgList::Resize() {
  TCustomControl::Resize();
  Changed();
}

void TImgList::Trace(const std::string& s) {
  if (OnDbgMsg) OnDbgMsg(this, s);
}

void TImgList::DoBarScroll(TComponent*, TScrollCode, int32_t& ScrollPos) {
  int32_t pos = ScrollPos;
  // Never true for the bar's own positions; kept as written.
  if (FBar->Max() < FBar->PageSize() + pos) pos = FBar->Max() - FBar->PageSize() + 1;
  FView.ScrollTop = pos;
  Trace("Scroll : " + std::to_string(pos));
  FView.Dirty = true;
  Invalidate();
  if (CanFocus()) SetFocus();
}

void TImgList::ApplyWheel(int32_t base, int32_t delta) {
  EnsureLayout();
  // Also ensures that the upper limit of the clamp below is positive.
  if (FView.ContentHeight <= FView.ViewHeight) return;
  // Half the delta in pixels, with positive values scrolling up: 120 moves the view up by 60.
  // Callers choose the base, so a pan can be measured from where it began.
  int32_t top = base - static_cast<int32_t>(std::nearbyint(delta / 2.0));
  top = std::clamp(top, 0, FView.ContentHeight - FView.ViewHeight);
  FView.ScrollTop = top;
  FView.Dirty = true;
  UpdateScrollBar();
  Invalidate();
}

bool TImgList::DoMouseWheel(TShiftState, int32_t WheelDelta, TPoint) {
  ApplyWheel(FView.ScrollTop, WheelDelta);
  return true;
}

TImg_Data* TImgList::ItemAt(int32_t x, int32_t y) {
  EnsureLayout();
  if (FHead->Kind == 0) return nullptr;
  const int32_t T = TitleSpace();
  for (TImg_Data* d = FHead; d; d = d->Next) {
    if (d->Kind != 1 || Hidden(d)) continue;
    // x and y are content coordinates, so callers add ScrollTop. The area includes the title space
    // below the picture, and the first match in list order wins.
    if (x >= d->X && x <= d->X + d->Bitmap.Width() && y >= d->Y && y <= d->Y + d->Bitmap.Height() + T) return d;
  }
  return nullptr;
}

void TImgList::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseDown(Button, Shift, X, Y);
  EnsureLayout();
  if (CanFocus()) SetFocus();
  FTouchTop = FView.ScrollTop;
  FTouchPt = FTouchLast = TPoint{X, Y};
  FTouchSum = TPoint{};
  FTouchMoves = 0;
  FPanning = FUIDevice == udTouch;
  FSelected = ItemAt(X, Y + FView.ScrollTop);
  // A press on empty space clears the selection and can neither start a drag nor select.
  if (!FSelected) {
    FView.Dirty = true;
    Invalidate();
    return;
  }
  FPressed = true;
  FPressPt = TPoint{X, Y};
  Trace("MouseDown");
  FView.Dirty = true;
  Repaint();
  if (Shift & ssDouble) {
    // Ends the press before the handler runs, so a double click does not turn into a drag.
    // OnSelect is raised for double clicks only.
    FPressed = false;
    if (OnSelect) OnSelect(this);
  }
}

void TImgList::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseMove(Shift, X, Y);
  if (FUIDevice == udTouch && (Shift & ssLeft)) {
    const TPoint d = PointAbsDelta(TPoint{X, Y}, FTouchLast);
    FTouchLast = TPoint{X, Y};
    PointInc(FTouchSum, d);
    ++FTouchMoves;
    // After more than three moves, a mainly horizontal path ends the panning for this press, and
    // the drag test below takes over.
    if (FTouchMoves > 3 && FTouchSum.Y < FTouchSum.X) FPanning = false;
    if (FPanning) {
      // Measured from the press: a finger 10 pixels lower gives a delta of 40 and moves the view
      // up by 20.
      ApplyWheel(FTouchTop, 4 * (Y - FTouchPt.Y));
      return;
    }
  }
  Trace("MouseMove");
  if (FPressed && FSelected) {
    const int32_t dx = X - FPressPt.X, dy = Y - FPressPt.Y;
    // The margin is compared with the squared distance, so a value of 25 means more than 5 pixels.
    if (dx * dx + dy * dy > FDragMargin) {
      // Cleared first, so one press starts at most one drag.
      FPressed = false;
      BeginDrag(true);
    }
  }
}

void TImgList::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TCustomControl::MouseUp(Button, Shift, X, Y);
  Trace("MouseUp");
  FPressed = false;
  FPanning = false;
}

void TImgList::TouchInput(const TTouchMessage& Message) {
  TCustomControl::TouchInput(Message);
  // The recognizer answers through OnGesture, which the constructor ties to GestureInput.
  FRecognizer.Feed(Message);
}

void TImgList::GestureInput(const TGestureInfo& Info) {
  TGestureRec g;
  DecodeGestureMsg(Info, g);
  const TPoint p = ScreenToClient(g.Location);
  switch (g.Kind) {
    case GID_BEGIN:
      Trace("WMGesture:Begin->MouseDown");
      // A gesture starts as a left press, which also sets the selection and focus; the scroll
      // position kept below is the base for later pans.
      MouseDown(mbLeft, ssLeft, p.X, p.Y);
      FGestureTop = FView.ScrollTop;
      FGestureY = p.Y;
      break;
    case GID_PAN:
      FView.ScrollTop = FGestureTop;
      // A pan of 10 pixels gives a delta of 30 and scrolls by 15.
      ApplyWheel(FGestureTop, 3 * (p.Y - FGestureY));
      break;
    case GID_END:
      MouseUp(mbLeft, ssLeft, p.X, p.Y);
      break;
    default: break;
  }
}

void TImgList::DoEnter() {
  TCustomControl::DoEnter();
  FView.Focused = true;
  // The focus state is part of FView, so the frame is rebuilt when it changes.
  FView.Dirty = true;
  Invalidate();
}

void TImgList::DoExit() {
  TCustomControl::DoExit();
  FView.Focused = false;
  FView.Dirty = true;
  Invalidate();
}
