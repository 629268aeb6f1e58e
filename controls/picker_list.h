// Skinned drop-down list of the editor's side panels: a picture-strip button
// showing the selected item and a pop-up list of texts. An item is a display
// text, optionally followed by "::" and the font it is drawn in.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "controls/picker_button.h"
#include "platform/popup.h"

class TPickerList;

// The pop-up list; rows above index 255 are never highlighted. A list taller
// than the work area is cut to it and scrolls a row per wheel notch.
class TplList final : public TPopupWindow {
public:
  explicit TplList(TPickerList* owner);
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t index);
  uint8_t State = 0;
  int32_t TopRow() const { return FTopRow; }
  void SetTopRow(int32_t row);
  int32_t VisibleRows() const { return FVisibleRows; }
  void SetVisibleRows(int32_t rows) { FVisibleRows = rows; }

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  bool DoMouseWheel(TShiftState Shift, int32_t WheelDelta, TPoint MousePos) override;
  TPickerList* Picker() const { return FOwner; }
  void RenderTo(TBitmap32& bmp);

protected:
  void Paint() override;

private:
  TPickerList* FOwner;
  int32_t FItemIndex = -1;
  int32_t FTopRow = 0;
  int32_t FVisibleRows = 0;
};

class TPickerList final : public TPickerButton {
public:
  enum TplState : uint8_t { plsNormal, plsOver, plsPressed };
  using TplOnChange = std::function<void(TComponent* Sender, int32_t Inx, const std::string& Text)>;
  static constexpr int32_t MaxIndex = 255;

  explicit TPickerList(TComponent* AOwner);
  ~TPickerList() override;

  const TFont& BtnFont() const { return FFont; }
  void SetBtnFont(const TFont& font);
  const std::vector<std::string>& Items() const { return FItems; }
  void SetItems(const std::vector<std::string>& items);
  int32_t ItemIndex() const { return FItemIndex; }
  void SetItemIndex(int32_t value);
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t h);
  // The display text of the selected item.
  std::string GetText() const;
  void SetText(const std::string& text);
  TplState State() const { return static_cast<TplState>(StateValue()); }
  void SetState(TplState s) { SetStateValue(s); }
  TplList* List() const { return FList; }

  TplOnChange OnChange;

  // Display text and font of an item.
  static std::string DisplayText(const std::string& item);
  static std::string FontName(const std::string& item);

protected:
  void DrawContent(TBitmap32& back) override;
  void OpenPopup() override;

private:
  std::vector<std::string> FItems;
  std::string FCached;
  int32_t FItemIndex = 0;
  int32_t FItemHeight = 24;
  TFont FFont;
  TplList* FList = nullptr;
};
