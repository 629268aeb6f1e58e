// Number field with an up/down button pair and an optional unit text: copy
// counts, border widths and colour corrections. Typed values are brought
// into ValueMin..ValueMax on leaving the field and on Enter.
#pragma once
#include <functional>
#include <string>

#include "controls/num_edit.h"
#include "imaging/bitmap32.h"
#include "platform/spin_button.h"

class TSpinNumEdit : public TCustomControl {
public:
  using TSNChange = std::function<void(TComponent* Sender)>;

  explicit TSpinNumEdit(TComponent* AOwner);
  ~TSpinNumEdit() override;

  void SetColor(TColor color) override;
  int32_t ValueMin = 1;
  int32_t ValueMax = 99;
  int32_t GetValue() const { return FValue; }
  int32_t Value() const { return FValue; }
  // Ignored outside ValueMin..ValueMax.
  void SetValue(int32_t v);
  // Stores and shows the value without any range check or event.
  void SetValueQuiet(int32_t v);
  const std::string& UnitStr() const { return FUnitStr; }
  void SetUnitStr(const std::string& s);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& f);
  bool ShowUnit() const { return FShowUnit; }
  void SetShowUnit(bool v);
  bool InputProtect() const { return FInputProtect; }
  void SetInputProtect(bool v);
  bool GetEditFocused() const { return FEdit->Focused(); }
  bool EditFocused() const { return GetEditFocused(); }

  TNumEdit* Edit() const { return FEdit; }
  TSpinButton* SpinButton() const { return FSpin; }
  void Resize() override;

  // Sender is the inner edit.
  TSNChange OnChange;

protected:
  void Paint() override;

private:
  void Layout();
  void Render();
  void EditChanged();
  void ClampTyped();
  TNumEdit* FEdit = nullptr;
  TSpinButton* FSpin = nullptr;
  TBitmap32 FBack;
  TFont FFont;
  int32_t FValue = 1;
  std::string FUnitStr;
  bool FShowUnit = false;
  bool FInputProtect = false;
  bool FQuiet = false;
};
