// The combo box drawn flat: a one-pixel border, a flat button area with a
// separator and a thin arrow, redrawn after each paint, release, focus
// change and close-up; OnPaint follows each flat drawing.
#pragma once
#include <functional>
#include <string>

#include "platform/combo_box.h"

class TFlatCustomComboBox : public TCustomComboBox {
public:
  // Continue is handed in True; a handler's False is not acted on.
  using TFLPaintEvent = std::function<void(TComponent* Sender, bool& Continue)>;
  static constexpr int32_t ThumbWidth = 17;  // SM_CXHTHUMB

  explicit TFlatCustomComboBox(TComponent* AOwner);

  TColor BorderColor = clBlack;
  TColor ArrowColor = clBlack;
  TColor ButtonColor = clBtnFace;
  std::string CustomProperty;
  TFLPaintEvent OnPaint;
  bool FocusedFlag() const { return FFocused; }
  bool PointerOverFlag() const { return FOver; }

  void DrawFlat(TCanvas& canvas);
  void AfterPaint(TCanvas& canvas) override;
  void Released() override;
  void FocusChanged(bool focused) override;
  void PointerOver(bool over) override;
  void CloseUp() override;

private:
  bool FFocused = false;
  bool FOver = false;
};

class TFlatComboBox final : public TFlatCustomComboBox {
public:
  using TFlatCustomComboBox::TFlatCustomComboBox;
};
