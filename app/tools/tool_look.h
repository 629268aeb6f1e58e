// The shared pieces of the photo tool windows: a text label, the read-only
// status memo and the drop-down list over Qt widgets, and the picture-strip
// buttons and bars drawn in the tools' look.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "platform/controls.h"

class QLabel;
class QPlainTextEdit;
class QComboBox;
#include "controls/btn.h"

class TToolLabel final : public TControl {
public:
  explicit TToolLabel(TComponent* AOwner);
  std::string Caption() const;
  void SetCaption(const std::string& text);
  // Pixel height of "맑은 고딕" and the text colour.
  void SetFontLook(int32_t pixels, TColor color, bool bold = false);
  void SetColor(TColor color) override;

private:
  QLabel* FLabel = nullptr;
};

class TToolMemo final : public TControl {
public:
  explicit TToolMemo(TComponent* AOwner);
  void Add(const std::string& line);
  void Clear();
  std::vector<std::string> Lines() const;
  void SetColor(TColor color) override;

private:
  QPlainTextEdit* FMemo = nullptr;
};

class TToolComboBox final : public TControl {
public:
  explicit TToolComboBox(TComponent* AOwner);
  void SetItems(const std::vector<std::string>& items);
  int32_t ItemCount() const;
  std::string Item(int32_t index) const;
  int32_t ItemIndex() const;
  // Selecting from the program runs OnChange as a user's choice does.
  void SetItemIndex(int32_t index);
  TNotifyEvent OnChange;

private:
  QComboBox* FCombo = nullptr;
};

// A flat three-frame strip (normal, hover, pressed) of the given size.
TBitmap32 ToolButtonStrip(int32_t width, int32_t height, TColor face, TColor edge);
// A skinned button with its caption centred in 12 px "맑은 고딕".
TBtn* MakeToolButton(TControl* parent, const std::string& caption, int32_t width, int32_t height, TBtnType type,
                     TColor face = 0xF4F4F4, TColor edge = 0xB4B4B4, TColor text = 0x4F4F4F);
// True when the button shows itself pressed (image index 3).
bool BtnDown(const TBtn* btn);

// Sets the form to bsSizeable, white, at least 800 x 600.
void SetupToolForm(TForm* form, const std::string& caption);
