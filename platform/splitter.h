// The class library's splitter: a thin bar aligned to a side that resizes
// the control it borders on that side (the one whose edge touches it) while
// dragged. OnCanResize may change or refuse each new size.
#pragma once
#include <functional>

#include "platform/controls.h"

class TSplitter : public TCustomControl {
public:
  using TCanResizeEvent = std::function<void(TComponent* Sender, int32_t& NewSize, bool& Accept)>;

  explicit TSplitter(TComponent* AOwner);

  int32_t MinSize = 30;
  bool AutoSnap = true;
  TCanResizeEvent OnCanResize;
  TNotifyEvent OnMoved;

  // The bordering control, or null.
  TControl* ResizeControl() const;
  // Applies a new size to the bordering control through the rules above;
  // true when it was applied.
  bool ResizeTo(int32_t newSize);

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  bool FDown = false;
  TPoint FPress{};
  int32_t FStartSize = 0;
};
