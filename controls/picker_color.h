// Skinned drop-down colour picker of the editor's text panel: a picture-strip
// button with a colour sample and a pop-up grid of the 112 palette colours.
#pragma once
#include <array>
#include <functional>

#include "controls/picker_button.h"
#include "platform/popup.h"

class TPickerColor;

// 7 rows of 16 colours ($BBGGRR); index 31 is black, 111 is $26007A.
extern const std::array<TColor, 112> PickerPalette;
// The first palette index of the smallest RGB distance (system colours resolved).
int32_t NearestPaletteIndex(TColor color);

class TpcColor final : public TPopupWindow {
public:
  explicit TpcColor(TPickerColor* owner);
  int32_t SelIndex() const { return FSelIndex; }
  void SetSelIndex(int32_t index);
  uint8_t State = 0;
  // The drawn palette (193 x 85).
  const TBitmap32& Palette() const { return FPalette; }
  void RenderTo(TBitmap32& bmp) const;

  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;

protected:
  void Paint() override;

private:
  TPickerColor* FOwner;
  int32_t FSelIndex = 111;
  TBitmap32 FPalette;
};

class TPickerColor final : public TPickerButton {
public:
  enum TPickerStyle : uint8_t { pcsTextLarge, pcsTextSmall, pcsTextSmall2, pcsSolidLarge, pcsSolidSmall, pcsGuideSmall };
  enum TpcState : uint8_t { pcsNormal, pcsOver, pcsPressed };
  using TpcOnChange = std::function<void(TComponent* Sender, int32_t Inx, TColor Color)>;

  explicit TPickerColor(TComponent* AOwner);
  ~TPickerColor() override;

  int32_t SelIndex() const { return FSelIndex; }
  // Outside 0..111 becomes 111.
  void SetSelIndex(int32_t value);
  TColor GetSelColor() const;
  void SetSelColor(TColor value);
  TPickerStyle Style() const { return FStyle; }
  void SetStyle(TPickerStyle style);
  TpcState State() const { return static_cast<TpcState>(StateValue()); }
  void SetState(TpcState s) { SetStateValue(s); }
  TpcColor* Grid() const { return FGrid; }

  TpcOnChange OnChange;

protected:
  void DrawContent(TBitmap32& back) override;
  void OpenPopup() override;

private:
  int32_t FSelIndex = 111;
  TPickerStyle FStyle = pcsTextLarge;
  TpcColor* FGrid = nullptr;
};
