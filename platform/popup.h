// Pop-up windows (colour grids, pickers, lists): top-most frameless windows
// placed beside a control in screen coordinates, flipped above it near the
// bottom of the screen and kept on the screen. Qt grabs the pointer and the
// keyboard for them and closes them on a press outside; they also close when
// the application loses the focus. Tooltips with a hint rectangle go here too.
#pragma once
#include <string>

#include "platform/controls.h"

// Where a pop-up of size goes for an anchor rectangle (screen coordinates):
// below the anchor, left edges aligned; above it when it does not fit below;
// then shifted to lie inside workArea.
TRect PlacePopup(const TRect& anchor, TSize size, const TRect& workArea);

class TPopupWindow : public TCustomControl {
public:
  explicit TPopupWindow(TComponent* AOwner);
  ~TPopupWindow() override;
  // Shows the pop-up beside anchor on the anchor's screen.
  void PopupBeside(TControl* anchor);
  void PopupAt(TPoint screen);
  void ClosePopup();
  bool Popped() const;
  // The pop-up closed (chosen, pressed outside, or the application lost focus).
  TNotifyEvent OnClosePopup;

protected:
  bool IsTopLevel() const override { return true; }

private:
  friend class TPopupWidgetWatcher;
  void Closed();
  void* FWatcher = nullptr;
  bool FPopped = false;
};

// A tooltip at a screen point, hidden when the pointer leaves hintRect
// (screen coordinates) or after timeoutMs.
void ShowHintText(TPoint screen, const std::string& text, TControl* control, const TRect& hintRect, int timeoutMs);
void HideHintText();
