// The hover thumbnail: a photo's 300-pixel preview beside the pointer,
// framed by one grey pixel, lifted above a bottom task bar and shown
// without taking the focus. A click on it hides it.
#pragma once
#include <functional>
#include <string>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class TForm_cDlg_Preview final : public TForm {
public:
  explicit TForm_cDlg_Preview(TComponent* AOwner);

  // Nothing changes when the file is missing or no readable JPEG.
  void ShowThumb(TPoint ScreenPoint, const std::string& FileName);
  void HideThumb();
  const TBitmap32& Img_Thumb() const { return FThumb; }

  // The screen's height and its work area (tests fake them).
  std::function<void(int32_t& screenHeight, TRect& workArea)> ScreenArea;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  TBitmap32 FThumb;
};
