// A push button with a drop-down part at its right edge and a colour
// indicator; the drop-down part opens TColorPopup. Apart from those it
// behaves as a speed button: Down within a GroupIndex among the owner's
// pickers (AllowAllUp), Flat hot tracking, Transparent, a caption with "&"
// accelerators, and a glyph of one to four images placed by Layout,
// Margin and Spacing (a missing disabled image is drawn greyed).
#pragma once
#include <functional>
#include <string>

#include "controls/color_popup.h"
#include "imaging/bitmap32.h"
#include "platform/controls.h"

enum TButtonLayout : uint8_t { blGlyphLeft, blGlyphRight, blGlyphTop, blGlyphBottom };
enum TIndicatorBorder : uint8_t { ibNone, ibFlat, ibSunken, ibRaised };

// Where the pop-up goes: below the button's left edge - 1, moved up to the
// work area's bottom, above the button when it would then start above the
// button's top, and kept inside the work area horizontally.
TPoint PlaceColorPopup(const TRect& work, const TRect& button, TSize popup);

class TColorPicker final : public TCustomControl {
public:
  using THintEvent = std::function<void(TComponent* Sender, int32_t Cell, std::string& Hint)>;
  using TDropChangingEvent = std::function<void(TComponent* Sender, bool& Allowed)>;
  enum TButtonState : uint8_t { bsUp, bsDisabled, bsDown, bsExclusive };

  explicit TColorPicker(TComponent* AOwner);
  ~TColorPicker() override;

  TColor SelectionColor() const { return FSelectionColor; }
  void SetSelectionColor(TColor value);
  bool DroppedDown() const { return FDroppedDown; }
  void SetDroppedDown(bool value);
  virtual void DoDefaultSelect();

  const std::string& CustomText() const { return FPopup->CustomText; }
  void SetCustomText(const std::string& text);
  const std::string& DefaultText() const { return FPopup->DefaultText; }
  void SetDefaultText(const std::string& text);
  bool ShowSystemColors() const { return FPopup->ShowSystemColors; }
  void SetShowSystemColors(bool show);
  int32_t PopupSpacing() const { return FPopup->Spacing; }
  void SetPopupSpacing(int32_t spacing);
  int32_t DropDownWidth = 15;
  TColor DropDownArrowColor = clBlack;
  TIndicatorBorder IndicatorBorder = ibFlat;

  // Speed-button part.
  bool Flat = false;
  bool Transparent = true;
  bool AllowAllUp = false;
  int32_t GroupIndex = 0;
  bool Down() const { return FDown; }
  void SetDown(bool down);
  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TFont Font;
  TBitmap32 Glyph;
  int32_t NumGlyphs = 1;
  TButtonLayout Layout = blGlyphLeft;
  int32_t Margin = -1;
  int32_t Spacing = 4;
  // The "&" accelerator letter of the caption (upper case), 0 when none.
  char16_t Accelerator() const;
  // Clicks when the letter is the accelerator (the window's dialog-char route).
  bool DialogChar(char16_t key);

  TButtonState State() const { return FState; }
  bool MouseInControl() const { return FMouseIn; }
  bool DropDownPressed() const { return FDropDownPressed; }
  TColorPopup* Popup() const { return FPopup; }

  TNotifyEvent OnChange, OnDefaultSelect, OnDropChanged;
  TDropChangingEvent OnDropChanging;
  THintEvent OnHint;

  void MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseMove(TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseUp(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) override;
  void MouseEnter() override;
  void MouseLeave() override;
  void DblClick() override;
  void SetEnabled(bool enabled) override;

  // The indicator rectangle of the current layout.
  TRect IndicatorRect() const;

protected:
  void Paint() override;

private:
  void UpdateExclusive();
  TRect GlyphRect(TRect& captionRect) const;
  TColorPopup* FPopup = nullptr;
  TColor FSelectionColor = 0;
  bool FDroppedDown = false;
  bool FDown = false;
  bool FMouseIn = false;
  bool FTracking = false;
  bool FDropDownPressed = false;
  TButtonState FState = bsUp;
  std::string FCaption;
};
