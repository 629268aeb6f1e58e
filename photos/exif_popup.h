// The small borderless pop-up with a summary of one photo (file, sizes,
// EXIF date and camera) as coloured rich text. The owner fills it line by
// line, places it in screen coordinates and shows it; it hides itself on
// its "X" and when the application loses the activation.
#pragma once
#include <string>

#include "platform/controls.h"
#include "platform/panel.h"
#include "platform/rich_edit.h"

class TForm_Exif final : public TForm {
public:
  explicit TForm_Exif(TComponent* AOwner);
  ~TForm_Exif() override;

  void ClearText();
  // Appends Text at the caret in Colour, bold exactly when Bold. The text
  // goes in as plain text with control characters left out.
  void AddText(TColor Colour, bool Bold, const std::string& Text);
  void NewLine();

  TPanel* Pnl_Header = nullptr;
  TCustomControl* Lbl_Close = nullptr;
  TRichEdit* RTF = nullptr;

  void FormResize();
  void Resize() override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  void WndProc(TMessage& message) override;

protected:
  void Paint() override;

private:
  TFont FFont;
};
