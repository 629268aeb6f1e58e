// The view of a control's native scroll bars that a skin reads and drives
// (TScrollBar_Skin): the memo and the tree view offer it.
#pragma once
#include <cstdint>
#include <functional>

#include "platform/scroll_bar.h"

// One native scroll bar as a skin sees it: whether it shows, where (in the
// parent's client coordinates) and its range, page and position.
struct TScrollViewState {
  bool Visible = false;
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Width = 0;
  int32_t Height = 0;
  int32_t Max = 0;
  int32_t PageSize = 0;
  int32_t Position = 0;
  bool operator==(const TScrollViewState&) const = default;
};

// A control that scrolls with native bars and lets another component mirror
// and drive them.
class TScrollingControl {
public:
  virtual ~TScrollingControl() = default;
  // Visible false and zeros when the control is hidden, has no size or the bar does not show.
  virtual TScrollViewState ScrollView(TScrollBarKind kind) const = 0;
  virtual void SetScrollPosition(TScrollBarKind kind, int32_t pos) = 0;
  // Runs whenever the bars' visibility, place, range, page or position may have changed.
  std::function<void()> OnScrollViewChange;
};
