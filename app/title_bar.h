// The main window's own title bar: the menu of shop pages, the window
// buttons, the version label and the progress bar, drawn on one control.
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
  // The progress bar of start-up and uploads; hidden while max is 0.
  void BeginProgress(int max, const std::string& caption);
  void StepProgress(int position, const std::string& caption = {});
  void SetProgress(int position);
  void EndProgress();
  int ProgressPosition() const { return FProgress; }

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
  int FProgressMax = 0;
  int FProgress = 0;
  std::string FProgressCaption = "...";
};
