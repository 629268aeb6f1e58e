// Mouse, keys, touch, the drag picture and the pop-up menu of the browser.
// A minimal first version: plain and Ctrl clicks select, moves feed the
// hover preview, Esc stops a load and F5 rebuilds the cache. The full input
// replaces this file.
#include "foundation/language_texts.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "platform/keys.h"

namespace VCL_PhotoBrowser {

void TPhoto_Browser::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  if (CanFocus()) SetFocus();
  ResetHover();
  const TPoint p{X, Y + FScroll.ScrollPos};
  uint8_t kind = 0;
  const int32_t index = HitTest(p, kind);
  FMouseDown = true;
  FPressPoint = p;
  if (Button == mbRight) {
    FPopUpPoint = {X, Y};
    return;
  }
  if (kind == 1) {
    TImgDBEntry& e = FImgDB->Items[static_cast<size_t>(index)];
    if (Shift & ssCtrl) {
      e.Selected = e.Selected ? 0 : 1;
    } else if (!e.Selected) {
      ClearSelection();
      e.Selected = 1;
      FImgDB->Focus = index;
      FSelCursor.Anchor = FSelCursor.Current = index;
    }
    if (FBrowserMode == bmImage) e.Copies = e.Selected ? PrintNo : 0;
    Refresh();
  } else if (kind == 0 && !(Shift & ssCtrl)) {
    ClearSelection();
    Refresh();
  }
}

void TPhoto_Browser::MouseMove(TShiftState Shift, int32_t X, int32_t Y) {
  uint8_t kind = 0;
  const int32_t index = HitTest(TPoint{X, Y + FScroll.ScrollPos}, kind);
  HoverMoved(X, Y, index, kind);
  if (OnMouseMove) OnMouseMove(this, Shift, X, Y);
  FImgDB->Focus = index;
}

void TPhoto_Browser::MouseUp(TMouseButton, TShiftState, int32_t, int32_t) { FMouseDown = false; }

void TPhoto_Browser::KeyDown(uint16_t& Key, TShiftState) {
  HideInfoBar();
  if (Key == VK_ESCAPE) Stop();
  else if (Key == VK_F1 + 4) RebuildCache("VK_F5");
}

void TPhoto_Browser::KeyUp(uint16_t&, TShiftState) {}

void TPhoto_Browser::TouchInput(const TTouchMessage&) {}

void TPhoto_Browser::PrepareDrag(std::vector<std::string>& list, TBitmap32& picture, TColor) {
  GetSelectedFiles(&list);
  picture.FreeImage();
}

void TPhoto_Browser::ApplyLanguage() {
  for (size_t i = 0; i < FMenuItems.size(); ++i) FMenuItems[i].Caption = LangTextUtf8(243 + static_cast<int>(i));
}

}  // namespace VCL_PhotoBrowser
