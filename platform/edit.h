// The class library's single-line edit over QLineEdit. Typed characters
// reach KeyPress first (a handler may drop them by setting Key to 0) and are
// inserted by TEdit itself, so typing and tests take the same path; keys
// reach KeyDown/KeyUp, focus DoEnter/DoExit. MaxLength limits typing only:
// texts the program writes are never cut.
#pragma once
#include <string>

#include "platform/controls.h"

class QLineEdit;
class QObject;

class TEdit : public TControl {
public:
  explicit TEdit(TComponent* AOwner);
  ~TEdit() override;

  std::string Text() const;
  // Runs the change handling (OnChange) when the text differs.
  void SetText(const std::string& text);
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t n) { FMaxLength = n < 0 ? 0 : n; }
  bool AutoSize = true;  // kept; the layer never resizes edits
  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle style);
  void SetColor(TColor color) override;
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  bool AutoSelect = true;
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  // False keeps input methods from composing characters in the field.
  void SetInputMethodEnabled(bool enabled);
  bool InputMethodEnabled() const;
  void SetEnabled(bool enabled) override;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void SelectAll();
  // Inserts text at the cursor as a paste would (MaxLength not applied).
  void PasteText(const std::string& text);
  bool Focused() const;

  void KeyPress(char16_t& Key) override;
  void DoEnter() override;

  TNotifyEvent OnChange;
  QLineEdit* Native() const { return FEdit; }

protected:
  // Each change of the text, by any route.
  virtual void Change();

private:
  QLineEdit* FEdit = nullptr;
  QObject* FFilter = nullptr;
  int32_t FMaxLength = 0;
  TBorderStyle FBorderStyle = bsSingle;
  TFont FFont;
};
