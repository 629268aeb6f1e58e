// Mouse, keys, touch, the drag picture and the pop-up menu of the browser:
// selection by click, Shift and Ctrl, the rubber band with its auto-scroll,
// the keyboard table and navigation, the status texts of the pointer, the
// start of a drag out of the browser, and the eight-item menu.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <filesystem>

#include "controls/scroll_bar_ex.h"
#include "controls/skin_pictures.h"
#include "foundation/file_format.h"
#include "foundation/gesture_recognizer.h"
#include "foundation/language_texts.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"
#include "photos/image_array.h"
#include "photos/info_bar.h"
#include "photos/photo_browser.h"
#include "photos/print_sizes.h"
#include "platform/application.h"
#include "platform/keys.h"
#include "platform/menus.h"
#include "platform/timer.h"

namespace VCL_PhotoBrowser {

namespace {

// std::nearbyint follows the current rounding mode, which by default sends halves to the even
// neighbour: 2.5 becomes 2 and 3.5 becomes 4.
int32_t RoundHalfEven(double v) { return static_cast<int32_t>(std::nearbyint(v)); }

// The comparisons are strict, so rectangles that only share an edge do not meet. A band of zero
// size still meets a cell when it lies strictly inside: a point at x 50 against a cell from 0 to
// 100 passes both tests. Both rectangles must have Left <= Right and Top <= Bottom.
bool Meets(const TRect& a, const TRect& b) {
  return a.Left < b.Right && b.Left < a.Right && a.Top < b.Bottom && b.Top < a.Bottom;
}

// The band keeps its pressed corner in Left and Top, so dragging up or left puts Right below Left
// or Bottom below Top. Meets would then fail, hence the sorting of the sides first.
TRect Normalised(const TRect& r) {
  return TRect{std::min(r.Left, r.Right), std::min(r.Top, r.Bottom), std::max(r.Left, r.Right),
               std::max(r.Top, r.Bottom)};
}

// Only the forward slash separates: "a/b.jpg" gives "b.jpg", a name without a slash comes back
// whole, and a path ending in a slash gives an empty string.
std::string FileNameOnly(const std::string& path) {
  const size_t slash = path.find_last_of('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

// Changes the ASCII letters only, so the bytes of multi-byte UTF-8 characters pass through
// untouched.
std::string Upper(std::string s) {
  for (char& c : s)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return s;
}

// The order must follow TPopUpItem: MouseDown uses one index for the verb, the menu item and the
// command number, and casts the chosen number back to TPopUpItem.
const char* const MenuVerbs[8] = {"View", "Exif", "Select", "Unselect", "Delete", "SelectAll", "UnselectAll",
                                  "Refresh"};

}  // namespace

// ---------------------------------------------------------------- helpers

bool TPhoto_Browser::CanDelete() const { return !FInputProtect && !DeleteProtect; }

void TPhoto_Browser::SetUIDevice(TUIDevice device) {
  UIDevice = device;
  SetAcceptTouch(device == udTouch);
}

// ---------------------------------------------------------------- mouse

void TPhoto_Browser::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  // The key flags follow every event's own modifiers: a key released outside
  // the browser must not leave them stale.
  FSelCursor.ShiftDown = (Shift & ssShift) != 0;
  FSelCursor.CtrlDown = (Shift & ssCtrl) != 0;
  FShiftHeld = FSelCursor.ShiftDown;
  if (CanFocus()) SetFocus();
  // A hover preview showing beside the cell goes at the press, not at the
  // next hover tick: a quick drag released where it stood drops on the page
  // under it.
  if (OnHintPreview && (FHint.State == 1 || FHint.State == 2)) {
    FHint.State = 0;
    OnHintPreview(this, TPoint{0, 0}, false, FHint.FileName);
  }
  ResetHover();
  TCustomControl::MouseDown(Button, Shift, X, Y);
  // Points are kept in grid coordinates, the client row plus the scroll position, because the
  // entries' Cell values are too. The stored press point therefore stays on the same spot of the
  // grid while it scrolls.
  const TPoint p{X, Y + FScroll.ScrollPos};
  uint8_t kind = 0;
  // Kind 1 means the point is on a thumbnail, kind 2 that it is on another part belonging to an
  // entry, and kind 0 that no entry was hit. Items is used from 1 to Count, so the index goes in
  // without subtracting one.
  const int32_t index = HitTest(p, kind);
  FMouseDown = true;
  FPressPoint = p;
  TImgDB& db = *FImgDB;

  // The second press only leaves a flag; MouseUp does the actual work at the release. FMouseDown
  // is cleared so that moving the pointer in between cannot start a drag.
  if ((Shift & ssDouble) && (Shift & ssLeft)) {
    DebugInfo("## Double Click");
    FDoubleClick = true;
    FMouseDown = false;
    return;
  }

  if (Button == mbRight) {
    // Kept in client coordinates: it places the menu on the screen, and MenuClick uses it again to
    // find the entry that was clicked.
    FPopUpPoint = {X, Y};
    auto item = [&](TPopUpItem i) -> bool& { return FMenuItems[i].Visible; };
    auto has = [&](TPopUpItem i) { return (PopUpItems & PopUpBit(i)) != 0; };
    if (kind == 1) {
      const TImgDBEntry& e = db.Items[static_cast<size_t>(index)];
      item(piView) = has(piView);
      item(piExif) = has(piExif) && e.Format == fmtJpg;
      item(piSelect) = has(piSelect);
      item(piUnselect) = has(piUnselect);
      // Either the piDelete bit or FFileDelete brings the item up, but protection overrules both.
      // MenuClick repeats the same condition before deleting.
      item(piDelete) = CanDelete() && (has(piDelete) || FFileDelete);
      item(piSelectAll) = has(piSelectAll);
      item(piUnselectAll) = has(piUnselectAll);
      item(piRefresh) = has(piRefresh);
      // With at most one entry selected, the right click moves the selection to the entry under
      // the pointer. With two or more the selection stays, so that a menu command can act on the
      // whole group; only the focus and the range cursor move.
      if (SelectedCount() <= 1) {
        ClearSelection();
        db.Items[static_cast<size_t>(index)].Selected = 1;
        db.Focus = FSelCursor.Anchor = FSelCursor.Current = index;
        Refresh();
      } else {
        db.Focus = FSelCursor.Anchor = FSelCursor.Current = index;
      }
    } else {
      item(piView) = has(piView);
      item(piExif) = item(piSelect) = item(piUnselect) = item(piDelete) = false;
      item(piSelectAll) = has(piSelectAll);
      item(piUnselectAll) = has(piUnselectAll);
      item(piRefresh) = has(piRefresh);
      // An empty table gets no menu at all, not even Refresh.
      if (db.Count == 0) return;
      ClearSelection();
      Refresh();
    }
    FMouseDown = false;  // the menu takes the release
    std::vector<TMenuCommand> commands;
    // Command numbers come from the item's fixed place, not from its place among the visible ones.
    // With only View and Refresh visible the numbers are 1 and 8, and subtracting one still gives
    // the right TPopUpItem. Numbering from 1 keeps 0 free for a menu closed without a choice.
    for (int i = 0; i < 8; ++i)
      if (FMenuItems[static_cast<size_t>(i)].Visible)
        commands.push_back(TMenuCommand{i + 1, FMenuItems[static_cast<size_t>(i)].Caption, MenuVerbs[i], true});
    if (commands.empty()) return;
    const int32_t chosen = TrackPopupMenu(commands, ClientToScreen(FPopUpPoint), this);
    if (chosen >= 1 && chosen <= 8) MenuClick(static_cast<TPopUpItem>(chosen - 1));
    return;
  }

  if (kind == 1) {
    TImgDBEntry& e = db.Items[static_cast<size_t>(index)];
    // Ctrl toggles the one entry and leaves the range cursor alone. Shift moves only Current, so
    // the range is drawn again from the old Anchor. A plain click on an entry already selected
    // changes nothing, which lets a group be pressed and dragged without falling apart.
    if (FSelCursor.CtrlDown) {
      e.Selected = e.Selected ? 0 : 1;
    } else if (FSelCursor.ShiftDown) {
      ClearSelection();
      FSelCursor.Current = index;
      SelectRange(FSelCursor);
    } else if (!e.Selected) {
      ClearSelection();
      e.Selected = 1;
      db.Focus = FSelCursor.Anchor = FSelCursor.Current = index;
    }
    // A Ctrl click that switched the entry off ends here, so the host gets no OnFileSelected for
    // it. In image mode the selection and the copy count go together, hence the zero.
    if (!e.Selected) {
      if (FBrowserMode == bmImage) {
        e.Copies = 0;
        HideInfoBar();
      }
      Refresh();
      return;
    }
    if (FBrowserMode == bmImage) {
      db.Focus = index;
      DebugInfo("Sel Inx:" + std::to_string(index));
      e.Copies = PrintNo;
    }
    Refresh();
    if (OnFileSelected) {
      // Pending messages may run code that changes the table. From here on the entry is looked up
      // again by its index, after the range check, and the reference e must not be used any more.
      Application.ProcessMessages();
      if (index > db.Count) return;  // the table changed meanwhile
      const TImgDBEntry& now = db.Items[static_cast<size_t>(index)];
      TBitmap32 thumb;
      TImgDBEntry cached;
      const std::string file = EntryFileName(index);
      // The cache is asked by bare file name. On a miss the thumbnail is reset to an empty bitmap,
      // so the handler must cope with one that has no picture; the entry data read along with it
      // is not used.
      if (!FCacheDB->DB_Read(FileNameOnly(file), thumb, cached, FThumbSize)) thumb = TBitmap32();
      OnFileSelected(this, Shift, file, now.PaperSize, thumb);
    }
    if (FBrowserMode == bmImage) Application.ProcessMessages();
    return;
  }

  if (kind == 2) {
    if (FBrowserMode == bmImage) db.Focus = index;
    return;
  }

  // A press that hit no entry starts the rubber band.
  if (!FBandActive && !FSelCursor.CtrlDown) {
    ClearSelection();
    Refresh();
  }
  HideInfoBar();
  // InBand marks belong to one band only; any left over would be turned into selections when this
  // band ends with Shift.
  for (int32_t i = 1; i <= db.Count; ++i) db.Items[static_cast<size_t>(i)].InBand = 0;
  FBandActive = true;
  // The band starts with no size at the press. Left and Top stay there, while MouseMove and
  // BandScrollTick move only Right and Bottom.
  FBandRect = TRect{p.X, p.Y, p.X, p.Y};
}

// Marks the entries the band meets (see the header of this file).
static void MarkBand(TImgDB& db, const TRect& band, int32_t thumb, int32_t cellHeight, bool shiftHeld,
                     TBrowserMode mode, int32_t printNo) {
  const TRect n = Normalised(band);
  for (int32_t i = 1; i <= db.Count; ++i) {
    TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    const TPoint at = e.Cell;
    // The cell takes in the thumbnail's width and the full cell height, so touching the strip
    // below the picture counts as well.
    const bool meets = Meets(TRect{at.X, at.Y, at.X + thumb, at.Y + cellHeight}, n);
    // With Shift the hits are only noted in InBand, and MouseUp turns them into selections.
    // Without Shift, Selected is written directly for each entry on every call, so an entry the
    // band leaves again is deselected at once.
    if (shiftHeld) {
      e.InBand = meets ? 1 : 0;
      if (meets && e.Selected) e.Selected = 0;
    } else {
      e.Selected = meets ? 1 : 0;
    }
    // In image mode an entry outside the band loses its copies. One inside gets the preset number
    // only if it is a JPEG; other formats keep the count they had.
    if (mode == bmImage) {
      if (!e.Selected && !e.InBand) e.Copies = 0;
      else if (e.Format == fmtJpg) e.Copies = printNo;
    }
  }
}

void TPhoto_Browser::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  FSelCursor.ShiftDown = (Shift & ssShift) != 0;
  FSelCursor.CtrlDown = (Shift & ssCtrl) != 0;
  FShiftHeld = FSelCursor.ShiftDown;
  const TPoint p{X, Y + FScroll.ScrollPos};
  uint8_t kind = 0;
  const int32_t index = HitTest(p, kind);
  HoverMoved(X, Y, index, kind);
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  TImgDB& db = *FImgDB;
  const int32_t dx = p.X - FPressPoint.X, dy = p.Y - FPressPoint.Y;
  // This is the squared distance, compared directly with MyDragLen, so that limit is in squared
  // pixels as well. A move of 3 across and 4 down gives 25.
  const int32_t len = dx * dx + dy * dy;

  if (FTouchTracking) {
    // Touch move: the finger pans the grid vertically or, once it moved
    // sideways, may start a drag.
    ++FTouchMoves;
    FTouchTravel.X += std::abs(X - FTouchLast.X);
    FTouchTravel.Y += std::abs(Y - FTouchLast.Y);
    FTouchLast = {X, Y};
    // The travel sums the absolute steps, so movement back and forth counts too. Four moves of 6
    // across and 2 down give 24 against 8, and panning ends. It stays off for the rest of this
    // touch, as only GestureNotify switches it on again.
    if (FTouchMoves > 3 && FVerticalPan && FTouchTravel.Y < FTouchTravel.X) FVerticalPan = false;
    bool panned = false;
    if (!FVerticalPan) {
      DebugInfo("vScroll True");
    } else {
      DebugInfo("vScroll False");
      // Each move goes back to the position at the touch and applies the whole finger distance
      // from there. Adding up single steps instead would let rounding errors and clamping at the
      // ends build up.
      FScroll.ScrollPos = FPanStartPos;
      DoMouseWheel(0, 4 * (Y - FPanStartRow), TPoint{});
      panned = true;
    }
    const int32_t tx = X - FTouchStart.X, ty = Y - FTouchStart.Y;
    // A drag can start only once panning has been given up. Tracking is ended before BeginDrag so
    // that later moves do not come back into this branch.
    if (!panned && tx * tx + ty * ty > MyDragLen) {
      FTouchTracking = false;
      DebugInfo("BeginDrag Touch");
      FMouseDown = false;
      BeginDrag(true);
    }
    return;
  }

  db.Focus = index;
  if (FBandActive) {
    FBandRect.Right = p.X;
    FBandRect.Bottom = p.Y;
    MarkBand(db, FBandRect, FThumbSize, FCellHeight, FShiftHeld, FBrowserMode, PrintNo);
    FDirty = true;
    Invalidate();
    // At or above the top edge the grid scrolls up, at or below the bottom edge it scrolls down,
    // and in between it stands still.
    const int8_t dir = Y <= 0 ? -1 : (Y >= Height() ? 1 : 0);
    // The step count restarts only when the direction changes. While the pointer stays beyond the
    // same edge, moving it does not slow the scrolling down again.
    if (dir != FBandDir) {
      FBandDir = dir;
      FBandStep = 0;
      // The timer is made the first time the band changes direction and is then reused. It starts
      // disabled, and the line after this block decides whether it runs.
      if (!FBandTimer) {
        FBandTimer = new TTimer(this);
        FBandTimer->SetEnabled(false);
        FBandTimer->SetInterval(20);
        FBandTimer->OnTimer = [this](TComponent*) { BandScrollTick(); };
      }
      FBandTimer->SetEnabled(dir != 0);
    }
    // While a band is open, neither a drag nor the status text is considered.
    return;
  }

  // Past the drag distance a drag starts wherever the pointer is now: one
  // fast move may carry it from the pressed thumbnail into a gap or out of
  // the browser, and no later move comes back over a thumbnail.
  if (kind != 1 && FMyDragDrop && FMouseDown && (Shift & ssLeft) && len > MyDragLen) {
    uint8_t pressed = 0;
    // The press point is tested again because only a press that began on a thumbnail may become a
    // drag. It is in grid coordinates, as HitTest expects.
    HitTest(FPressPoint, pressed);
    if (pressed == 1) {
      FMouseDown = false;
      BeginDrag(true);
      return;
    }
  }
  if (kind == 0) {
    HideInfoBar();
    SetStatusText(2, "");
    return;
  }
  if (kind == 1) {
    HideInfoBar();
    const TImgDBEntry& e = db.Items[static_cast<size_t>(index)];
    const std::string path = LenStrToStr(e.Path);
    std::string status;
    // In order mode a path with this tag, in upper or lower case, shows its options text; other
    // entries show name, pixel size and file size.
    if (FBrowserMode == bmOrder && Upper(path).find("ORDERIDSU") != std::string::npos) {
      status = FDSP->GetOptionsText(path);
    } else {
      const std::string name = FBrowserMode == bmImage ? path : FDSP->GetOrderName(path, 1);
      const TPoint px = e.PixelSize;
      char kb[32];
      // The size in bytes is shown in kilobytes of 1024 with one decimal: 153600 bytes reads
      // 150.0.
      std::snprintf(kb, sizeof kb, "%4.1f", e.FileSize / 1024.0);
      status = LangTextUtf8(251) + ":" + name + " " + LangTextUtf8(252) + ":" + std::to_string(px.X) + "x" +
               std::to_string(px.Y) + "  " + LangTextUtf8(253) + ":" + kb + "KB";
    }
    SetStatusText(2, status);
    DebugInfo("PtStart:" + std::to_string(FPressPoint.X) + "," + std::to_string(FPressPoint.Y));
    DebugInfo("PtCurr :" + std::to_string(p.X) + "," + std::to_string(p.Y));
    DebugInfo("Len:" + std::to_string(len) + "/" + std::to_string(MyDragLen));
    DebugInfo(FMouseDown ? "Down" : "Not Down");
    if (FMyDragDrop && FMouseDown && (Shift & ssLeft) && len > MyDragLen) {
      // The host goes on in OnStartDrag (PrepareDrag and its own drag window).
      FMouseDown = false;
      BeginDrag(true);
    }
    return;
  }
  // What is left here is a hit on an entry outside its thumbnail. In order mode, unless input is
  // protected, that brings up the info bar.
  if (FBrowserMode == bmOrder && !FInputProtect) {
    db.Focus = index;
    DebugInfo("## MouseMove ## Selected Inx" + std::to_string(index));
    if (!FInfoBar) return;
    const TImgDBEntry& e = db.Items[static_cast<size_t>(index)];
    const TPoint at = e.Cell;
    const std::string path = LenStrToStr(e.Path);
    // The class is worked out from the order size in the path and the pixel size, then clamped to
    // 0 to 2 before the cast, so that a result outside that range still gives one of the three
    // lowest values.
    const int32_t cls = TDSP_Effect::ResolutionClass(TDSP_Effect::GetOrderSize(path), e.PixelSize);
    const bool changed = FInfoBar->ShowFor(
        TPoint{at.X, at.Y + FThumbSize - FScroll.ScrollPos}, path, GetSizeShortCode(e.PaperSize), e.Copies,
        static_cast<TRetouchType>(e.Retouch), static_cast<xTypes_Photo::TPrnQuality>(std::clamp(cls, 0, 2)),
        UnpackCMYD(e.CMYD));
    DebugInfo("MouseMove::CopyCnt::" + std::to_string(FInfoBar->FileCopyCnt()) + " Inx::" + std::to_string(index) +
              " " + (changed ? "True" : "False"));
  }
}

void TPhoto_Browser::BandScrollTick() {
  // A tick that arrives after the band has ended, or after the pointer came back inside, only
  // stops the timer.
  if (!FBandActive || FBandDir == 0) {
    if (FBandTimer) FBandTimer->SetEnabled(false);
    return;
  }
  // (k / 5 + 1) x 30 as a wheel delta: 15 pixels at first, 3 more each step.
  const int32_t amount = RoundHalfEven((FBandStep / 5.0 + 1.0) * 30.0);
  ++FBandStep;
  // The band grows by the distance really scrolled, not by the amount asked for. If the position
  // goes from 400 to 415, Bottom gains 15 although the mouse did not move; at the end of the grid
  // it gains nothing. This keeps the band's corner under the resting pointer.
  const int32_t before = FScroll.ScrollPos;
  ScrollStep(FBandDir < 0 ? 0 : 1, amount);
  FBandRect.Bottom += FScroll.ScrollPos - before;
  MarkBand(*FImgDB, FBandRect, FThumbSize, FCellHeight, FShiftHeld, FBrowserMode, PrintNo);
  FDirty = true;
  Invalidate();
}

void TPhoto_Browser::MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  FSelCursor.ShiftDown = (Shift & ssShift) != 0;
  FSelCursor.CtrlDown = (Shift & ssCtrl) != 0;
  TCustomControl::MouseUp(Button, Shift, X, Y);
  FTouchTracking = false;
  TImgDB& db = *FImgDB;
  // Completes the double click that MouseDown flagged. The entry is searched again at the release
  // point, since the pointer may have moved since the press.
  if (FDoubleClick) {
    FDoubleClick = false;
    uint8_t kind = 0;
    const int32_t index = HitTest(TPoint{X, Y + FScroll.ScrollPos}, kind);
    if (index > 0) {
      db.Items[static_cast<size_t>(index)].Selected = 1;
      db.Focus = index;
      OnInfoBarChange(this, FBrowserMode == bmImage ? etZoom : etTrim, 0, "", 0, {});
      DebugInfo("Event::MouseDown::Double Click");
      // The OnInfoBarChange handler has run by now and may have shortened the table, so the index
      // is checked again before use.
      if (OnFileSelected && index <= db.Count) {
        TBitmap32 thumb;
        TImgDBEntry cached;
        const std::string file = EntryFileName(index);
        if (!FCacheDB->DB_Read(FileNameOnly(file), thumb, cached, FThumbSize)) thumb = TBitmap32();
        OnFileSelected(this, Shift, file, db.Items[static_cast<size_t>(index)].PaperSize, thumb);
      }
    }
  }
  FMouseDown = false;
  if (FBandActive) {
    FBandActive = false;
    FBandDir = 0;
    if (FBandTimer) FBandTimer->SetEnabled(false);
    // A Shift band kept its hits in InBand; they become selections here and the marks are cleared
    // for the next band.
    if (FShiftHeld)
      for (int32_t i = 1; i <= db.Count; ++i) {
        TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
        if (e.InBand) {
          e.Selected = 1;
          e.InBand = 0;
        }
      }
    FDirty = true;
    Invalidate();
  }
}

// ---------------------------------------------------------------- keys

void TPhoto_Browser::KeyDown(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyDown(Key, Shift);
  FSelCursor.ShiftDown = (Shift & ssShift) != 0;
  FSelCursor.CtrlDown = (Shift & ssCtrl) != 0;
  FShiftHeld = FSelCursor.ShiftDown;
  HideInfoBar();
  // Step size for the colour keys: 3 with Ctrl, 2 with Alt, otherwise 1. Ctrl wins if both are
  // held.
  const int32_t s = (Shift & ssCtrl) ? 3 : ((Shift & ssAlt) ? 2 : 1);
  // Only these three modifiers are kept, so the letter commands can ask for exactly Ctrl; Ctrl
  // with Shift and A does nothing.
  const TShiftState mods = Shift & (ssShift | ssAlt | ssCtrl);
  // Editing keys: refused while protected, and while busy (the operations
  // refuse then too).
  const bool editing = !FInputProtect && FOperation.Busy != osBusy;
  TImgDB& db = *FImgDB;
  // Shared path of the keys that change colour or density: check, trace, apply a signed change in
  // the order cyan, magenta, yellow, density, then redraw.
  auto colour = [&](const char* trace, int32_t c, int32_t m, int32_t y, int32_t d) {
    if (!editing) return;
    DebugInfo(trace);
    AdjustCMYDSelected(PackCMYD(c, m, y, d));
    Refresh();
  };
  switch (Key) {
    case VK_BACK:
      if (!editing) break;
      DebugInfo("Key 0::Clear");
      ClearCMYDSelected();
      Refresh();
      break;
    case VK_RETURN:
      if (!editing || SelectedCount() < 1) break;
      DebugInfo("Key Return Dn");
      OnInfoBarChange(this, FBrowserMode == bmImage ? etZoom : etTrim, 0, "", 0, {});
      break;
    case VK_SHIFT:
      DebugInfo("Shift Dn : SelInx " + std::to_string(db.Focus));
      // Set explicitly, so the flag holds even if the event's modifiers do not yet include the key
      // being pressed.
      FShiftHeld = FSelCursor.ShiftDown = true;
      break;
    case VK_CONTROL:
      DebugInfo("Ctrl Dn");
      FSelCursor.CtrlDown = true;
      break;
    case VK_ESCAPE: Stop(); break;
    case VK_SPACE:
      if (!editing || SkipPrint) break;
      DebugInfo("Key Space::Set Passed Selected");
      TogglePassSelected();
      Refresh();
      break;
    case VK_PRIOR:
      DebugInfo("Page Up");
      Navigate(Key);
      break;
    case VK_NEXT:
      DebugInfo("Page Down");
      Navigate(Key);
      break;
    case VK_END:
      DebugInfo("End");
      // The scrolling for End and Home is done here, because Navigate skips its own for these two
      // keys. The target never falls below 0 when the grid is shorter than the page.
      SetScrollPos(std::max(0, FScroll.VirtualHeight - FScroll.PageHeight));
      Navigate(Key);
      break;
    case VK_HOME:
      DebugInfo("Home");
      SetScrollPos(0);
      Navigate(Key);
      break;
    case VK_LEFT: DebugInfo("Key Left"); Navigate(Key); break;
    case VK_UP: DebugInfo("Key Up"); Navigate(Key); break;
    case VK_RIGHT: DebugInfo("Key Right"); Navigate(Key); break;
    case VK_DOWN: DebugInfo("Key Down"); Navigate(Key); break;
    case VK_DELETE:
      if (!CanDelete() || !(PopUpItems & PopUpBit(piDelete)) || FOperation.Busy == osBusy) break;
      DeleteSelectedConfirm();
      Navigate(Key);
      break;
    case 'A':
      if (mods != ssCtrl) break;
      SelectAll();
      Refresh();
      break;
    case 'D':
      if (mods != ssCtrl || !CanDelete() || !((PopUpItems & PopUpBit(piDelete)) || FFileDelete)) break;
      if (FOperation.Busy == osBusy) break;
      DeleteSelectedConfirm();
      break;
    case 'E':
      if (mods != ssCtrl) break;
      ClearSelection();
      Refresh();
      break;
    // On the number pad 4, 5 and 6 raise cyan, magenta and yellow, and 7, 8 and 9 lower them. 1
    // and 3 move the density down and up, while 0 and the decimal key do so three times as far.
    // With Ctrl held, 0 therefore changes the density by -9.
    case VK_NUMPAD0 + 0: colour("Key 2::Density Dn", 0, 0, 0, -3 * s); break;
    case VK_NUMPAD0 + 1: colour("Key 2::Density Dn", 0, 0, 0, -s); break;
    case VK_NUMPAD0 + 2:
      if (!editing) break;
      DebugInfo("Key 2::Desity Reset");
      ResetDensitySelected();
      Refresh();
      break;
    case VK_NUMPAD0 + 3: colour("Key 1::Density Step Up", 0, 0, 0, s); break;
    case VK_NUMPAD0 + 4: colour("Key 4::Cyan Step Up", s, 0, 0, 0); break;
    case VK_NUMPAD0 + 5: colour("Key 8::Magenta Setp Up", 0, s, 0, 0); break;
    case VK_NUMPAD0 + 6: colour("Key 9::Yellow Step Up", 0, 0, s, 0); break;
    case VK_NUMPAD0 + 7: colour("Key 7::Cyan Step Up", -s, 0, 0, 0); break;
    case VK_NUMPAD0 + 8: colour("Key 5::Magenta Up", 0, -s, 0, 0); break;
    case VK_NUMPAD0 + 9: colour("Key 6::Yellow Dn", 0, 0, -s, 0); break;
    case VK_DECIMAL: colour("Key 1::Density Step Up", 0, 0, 0, 3 * s); break;
    case VK_ADD:
      if (!editing) break;
      DebugInfo("Key +::Copy Increase");
      StepCopiesSelected(true);
      Refresh();
      break;
    case VK_SUBTRACT:
      if (!editing) break;
      DebugInfo("Key -::Copy Decrease");
      StepCopiesSelected(false);
      Refresh();
      break;
    // Function key codes are consecutive, so this is F5.
    case VK_F1 + 4:
      RebuildCache("VK_F5");
      SetScrollPos(0);
      break;
    default: break;
  }
}

void TPhoto_Browser::KeyUp(uint16_t& Key, TShiftState Shift) {
  TCustomControl::KeyUp(Key, Shift);
  FSelCursor.ShiftDown = (Shift & ssShift) != 0;
  FSelCursor.CtrlDown = (Shift & ssCtrl) != 0;
  FShiftHeld = FSelCursor.ShiftDown;
  if (Key == VK_RETURN) DebugInfo("Key Return Up");
  if (Key == VK_SHIFT) {
    // Cleared explicitly, whatever the event's modifiers still say about the key being released.
    FShiftHeld = FSelCursor.ShiftDown = false;
    DebugInfo("Shift Up");
  }
  if (Key == VK_CONTROL) {
    DebugInfo("Ctrl Up");
    FSelCursor.CtrlDown = false;
  }
}

void TPhoto_Browser::Navigate(uint16_t key) {
  TImgDB& db = *FImgDB;
  const int32_t count = db.Count;
  TSelCursor& sc = FSelCursor;
  const int32_t cols = std::max(1, FColumns);
  const int32_t cur = sc.Current;
  // Row and column count from 1. With 4 columns, entry 7 is in column 3 of row 2. With no current
  // entry the row is 0, which makes Page Up and Up return early.
  const int32_t col = cur >= 1 ? (cur - 1) % cols + 1 : 1;
  const int32_t row = cur >= 1 ? (cur - 1) / cols + 1 : 0;
  // A page of 600 with cells and gap of 170 gives 3.53, so 4 rows. The page keys move one row less
  // than this, so that one row of the old page stays in sight.
  const int32_t rowsPerPage = RoundHalfEven(static_cast<double>(FScroll.PageHeight) / std::max(1, FCellHeight + FGap));
  int32_t k = 0;
  bool up = false, anchorAlways = false, scroll = true;
  switch (key) {
    case VK_PRIOR:
      if (row < 2) return;
      k = cur - (rowsPerPage - 1) * cols;
      // A jump past the top lands in the same column of the first row. With 4 columns and 4 rows a
      // page, entry 7 would go to -5 and goes to 3 instead.
      if (k < 1) k = col;
      if (k > count) return;
      up = anchorAlways = true;
      break;
    case VK_NEXT:
      k = std::min(count, cur + (rowsPerPage - 1) * cols);
      // The page keys take the anchor along even with Shift held, so they move the selection and
      // do not extend it.
      anchorAlways = true;
      break;
    case VK_END: k = count; scroll = false; break;
    case VK_HOME: k = 1; scroll = false; break;
    case VK_LEFT:
      if (cur <= 1) return;
      k = cur - 1;
      up = true;
      break;
    case VK_RIGHT:
      if (cur >= count) return;
      k = cur + 1;
      break;
    case VK_UP:
      if (row < 2) return;
      k = cur - cols;
      up = true;
      break;
    case VK_DOWN:
      // With Shift there must be an entry straight below; without it the move stops at the last
      // one. With 4 columns and 10 entries, Down from 8 goes to 10, while with Shift it does
      // nothing.
      if (sc.ShiftDown) {
        if (cur + cols > count) return;
        k = cur + cols;
      } else {
        k = std::min(count, cur + cols);
      }
      break;
    case VK_DELETE:
      ClearSelection();
      // Runs after the deletion, when the cursor still holds the old positions. If entries 5 to 8
      // of 10 were removed, the smallest of 5, 8 and the new count 6 is 5, which is the entry that
      // moved up into the gap.
      k = std::min({sc.Anchor, sc.Current, count});
      sc.Anchor = sc.Current = db.Focus = k;
      SelectRange(sc);
      Refresh();
      return;
    default: return;
  }
  if (k < 1 || count < 1) return;
  ClearSelection();
  // Without Shift the anchor follows, so the range is a single entry. With Shift it stays and the
  // range stretches from it to k. Both ends must be set before SelectRange reads them.
  if (!sc.ShiftDown || anchorAlways) sc.Anchor = k;
  sc.Current = k;
  db.Focus = k;
  SelectRange(sc);
  if (scroll) {
    int32_t delta = 0;
    const int32_t vis = CellVisibility(k, delta);
    // Which results of CellVisibility call for scrolling depends on the direction: 1 and 2 when
    // moving up, 2 and 3 when moving down. The delta it returns is clamped so that the view stays
    // within the grid.
    if ((up && (vis == 1 || vis == 2)) || (!up && (vis == 2 || vis == 3))) {
      const int32_t most = std::max(0, FScroll.VirtualHeight - FScroll.PageHeight);
      SetScrollPos(std::clamp(FScroll.ScrollPos + delta, 0, most));
    }
  }
  Refresh();
}

// ---------------------------------------------------------------- touch

void TPhoto_Browser::GestureNotify(TPoint screen) {
  const TPoint p = ScreenToClient(screen);
  DebugInfo("WMGestureNot " + std::to_string(p.X) + "," + std::to_string(p.Y));
  // These values are the starting point for the touch branch of MouseMove and must all be reset
  // together for each new touch. Every touch begins as a vertical pan.
  FPanStartPos = FScroll.ScrollPos;
  FPanStartRow = p.Y;
  FTouchStart = FTouchLast = p;
  FTouchTravel = {0, 0};
  FTouchMoves = 0;
  FVerticalPan = true;
  FTouchTracking = true;
  uint8_t kind = 0;
  const int32_t index = HitTest(TPoint{p.X, p.Y + FScroll.ScrollPos}, kind);
  // A touch beside the thumbnails leaves the selection as it is here, but tracking is already on,
  // so it can still pan.
  if (kind != 1) return;
  TImgDB& db = *FImgDB;
  for (int32_t i = 1; i <= db.Count; ++i) db.Items[static_cast<size_t>(i)].Selected = 0;
  db.Items[static_cast<size_t>(index)].Selected = 1;
  db.Focus = FSelCursor.Anchor = FSelCursor.Current = index;
  if (CanFocus()) SetFocus();
  Refresh();
}

// The touch messages stand for what the system makes of a finger: the
// gesture recogniser's notify point, then a left button that follows the
// first contact.
void TPhoto_Browser::TouchInput(const TTouchMessage& Message) {
  TCustomControl::TouchInput(Message);
  if (UIDevice != udTouch || Message.Contacts.empty()) return;
  // Made at the first touch. The handler captures this, and the recogniser is held by the
  // browser's own member.
  if (!FGestures) {
    FGestures = std::make_shared<TGestureRecognizer>();
    FGestures->OnGestureNotify = [this](const TGestureNotify& n) { GestureNotify(GetGestureNotifyPoint(n)); };
  }
  // Fed before the mouse calls, so that a notification raised meanwhile has set up the tracking
  // before MouseMove needs it.
  FGestures->Feed(Message);
  // Only the first contact acts as the mouse; further fingers reach the recogniser alone.
  const TTouchContact& c = Message.Contacts.front();
  const TPoint p = ScreenToClient(c.Point);
  if (c.State == tpsPressed) MouseDown(mbLeft, ssLeft, p.X, p.Y);
  else if (c.State == tpsMoved) MouseMove(ssLeft, p.X, p.Y);
  // The release follows the end of the whole touch, not the state of the contact, so a press is
  // always closed. The reset prepares the recogniser for the next touch.
  if (Message.Last) {
    MouseUp(mbLeft, 0, p.X, p.Y);
    FGestures->Reset();
  }
}

// ---------------------------------------------------------------- drag picture

void TPhoto_Browser::PrepareDrag(std::vector<std::string>& list, TBitmap32& picture, TColor colour) {
  // The list keeps all the selected files. The limit of three and the test for existence below
  // concern the picture only.
  GetSelectedFiles(&list);
  std::vector<TBitmap32> pictures;
  std::vector<bool> keyed;  // icons: their see-through pixels stay see-through
  const TImgDB& db = *FImgDB;
  for (const std::string& file : list) {
    if (pictures.size() >= 3) break;
    std::error_code ec;
    // The form with an error code reports trouble without throwing, so an unreadable path is just
    // left out of the picture.
    if (!std::filesystem::exists(file, ec)) continue;
    const char* icon = nullptr;
    // By name: by content a zip reads as a presentation (both start "PK").
    switch (File_Format(file, false)) {
      case fmtIndd: icon = "ICN_InDesign"; break;
      case fmtPPT: icon = "ICN_PowerPoint"; break;
      case fmtXLS: icon = "ICN_Excel"; break;
      case fmtHWP: icon = "ICN_HWP"; break;
      case fmtZIP: icon = "ICN_Zip"; break;
      default: break;
    }
    TBitmap32 pic;
    if (icon) {
      LoadSkinBitmap(icon, pic, pf32bit);
    } else {
      // The entry whose Path is the full path, else the bare name.
      int32_t id = -1;
      const std::string bare = FileNameOnly(file);
      // The whole table is searched for the full path before the bare name is tried, so an entry
      // with merely the same file name cannot win over the exact one. If neither is found, id
      // stays -1.
      for (int32_t i = 1; i <= db.Count && id < 0; ++i)
        if (LenStrToStr(db.Items[static_cast<size_t>(i)].Path) == file) id = db.Items[static_cast<size_t>(i)].ImageId;
      for (int32_t i = 1; i <= db.Count && id < 0; ++i)
        if (LenStrToStr(db.Items[static_cast<size_t>(i)].Path) == bare) id = db.Items[static_cast<size_t>(i)].ImageId;
      FImages->GetBitmap(id, pic);
    }
    // The pixel loops below read 32-bit values with alpha in the top byte, so other formats are
    // converted first.
    if (pic.PixelFormat() != pf32bit) pic.SetPixelFormat(pf32bit);
    pictures.push_back(std::move(pic));
    keyed.push_back(icon != nullptr);
  }
  const int32_t n = static_cast<int32_t>(pictures.size());
  // Room for the largest expected thumbnail plus 10 pixels for each picture: a thumbnail size of
  // 120 with three files gives 150 + 30 = 180. Without pictures a plain square remains.
  const int32_t side = std::max(150, FThumbSize) + 10 * n;
  picture = TBitmap32(side, side, pf32bit);
  const TColor rgb = ColorToRGB(colour);
  // Puts the colour together as opaque ARGB, with red in bits 16 to 23; a pure red becomes
  // 0xFFFF0000.
  const uint32_t fill = 0xFF000000u | (GetRValue(rgb) << 16) | (GetGValue(rgb) << 8) | GetBValue(rgb);
  for (int32_t y = 0; y < side; ++y)
    for (int32_t x = 0; x < side; ++x) picture.Pixel(x, y) = fill;
  // The last first, so that the first file lies on top at the top-left.
  for (int32_t j = n - 1; j >= 0; --j) {
    const TBitmap32& pic = pictures[static_cast<size_t>(j)];
    const bool key = keyed[static_cast<size_t>(j)];
    // Picture j is shifted by 10 * j both ways, and the bounds crop whatever would run over the
    // square.
    for (int32_t y = 0; y < pic.Height() && 10 * j + y < side; ++y)
      for (int32_t x = 0; x < pic.Width() && 10 * j + x < side; ++x) {
        const uint32_t px = pic.Pixel(x, y);
        // Icon pixels less than half opaque are skipped, so the fill or the picture beneath shows
        // through. All others are written fully opaque.
        if (key && (px >> 24) < 128) continue;
        picture.Pixel(10 * j + x, 10 * j + y) = px | 0xFF000000u;
      }
  }
}

// ---------------------------------------------------------------- menu

void TPhoto_Browser::MenuClick(TPopUpItem item) {
  TImgDB& db = *FImgDB;
  uint8_t kind = 0;
  // The entry is looked up anew, with the present scroll position, instead of being kept from the
  // press, as the table may have changed while the menu was open. Each use of the result below
  // first checks that it is above 0.
  const int32_t at = HitTest(TPoint{FPopUpPoint.X, FPopUpPoint.Y + FScroll.ScrollPos}, kind);
  switch (item) {
    case piView: OnInfoBarChange(this, FBrowserMode == bmImage ? etZoom : etTrim, 0, "", 0, {}); break;
    case piExif:
      if (at < 1) break;
      db.Focus = at;
      OnInfoBarChange(this, etExif, 0, "", 0, {});
      break;
    case piSelect:
      // An entry already selected keeps its copy count; only a newly selected one gets the preset
      // number.
      if (at > 0 && !db.Items[static_cast<size_t>(at)].Selected) {
        db.Items[static_cast<size_t>(at)].Selected = 1;
        db.Items[static_cast<size_t>(at)].Copies = PrintNo;
      }
      Refresh();
      break;
    case piUnselect:
      if (at > 0 && db.Items[static_cast<size_t>(at)].Selected) {
        db.Items[static_cast<size_t>(at)].Selected = 0;
        if (FBrowserMode == bmImage) db.Items[static_cast<size_t>(at)].Copies = 0;
      }
      Refresh();
      break;
    case piDelete:
      // The item shows exactly when this may run; busy, the delete refuses.
      if (!CanDelete() || !((PopUpItems & PopUpBit(piDelete)) || FFileDelete)) break;
      if (FOperation.Busy == osBusy) break;
      Application.ProcessMessages();
      DeleteSelectedConfirm();
      SetScrollPos(FScrollBar->Position());
      if (CanFocus()) SetFocus();
      break;
    case piSelectAll:
      SelectAll();
      Refresh();
      break;
    case piUnselectAll:
      for (int32_t i = 1; i <= db.Count; ++i) {
        db.Items[static_cast<size_t>(i)].Selected = 0;
        if (FBrowserMode == bmImage) db.Items[static_cast<size_t>(i)].Copies = 0;
      }
      HideInfoBar();
      Refresh();
      break;
    case piRefresh: RebuildCache("Refresh"); break;
  }
}

void TPhoto_Browser::ApplyLanguage() {
  // The captions are consecutive texts from 243 on, in the order of TPopUpItem: index 0 reads text
  // 243 and index 7 reads 250. The status line in MouseMove uses the texts from 251.
  for (size_t i = 0; i < FMenuItems.size(); ++i) FMenuItems[i].Caption = LangTextUtf8(243 + static_cast<int>(i));
}

}  // namespace VCL_PhotoBrowser
