// The main window's own title bar: the menu of shop pages, the window
// buttons and the version label, drawn on one control (the progress bar
// is a control of its own on top of it).
// Pressing the background moves the window; a double click toggles maximise.
#pragma once
#include "platform/controls.h"

#include <functional>
#include <string>

enum TTitleItem : int {
  tiNone = -1,
  tiHome, tiPoint, tiAgent, tiOrderInfo, tiNotice, tiEdit,
  tiMinimize, tiMaximize, tiClose, tiVersion,
  tiCount
};

class TTitleBar final : public TCustomControl {
public:
  explicit TTitleBar(TComponent* AOwner);

  void SetItemVisible(TTitleItem item, bool visible);
  bool ItemVisible(TTitleItem item) const { return FVisible[item]; }
  void SetVersionText(const std::string& text);
  const std::string& VersionText() const { return FVersion; }
  void SetMaximized(bool maximized);

  // Left edge and size of an item at the current width.
  TRect ItemRect(TTitleItem item) const;
  TTitleItem ItemAt(int32_t x, int32_t y) const;

  std::function<void(TTitleItem item)> OnItemClick;
  std::function<void()> OnBackgroundDblClick;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  bool FVisible[tiCount];
  bool FMaximized = false;
  std::string FVersion;
};
