// Thin stand-ins for the class library's label, group box and drop-down
// list. The label and the group box paint themselves on the canvas; the
// drop-down list is a QComboBox inside the control.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/controls.h"

class QComboBox;

enum TAlignment : uint8_t { taLeftJustify, taRightJustify, taCenter };

// One line of text in Font on the parent's colour (or its own Color when not
// Transparent).
class TLabel : public TCustomControl {
public:
  explicit TLabel(TComponent* AOwner);
  ~TLabel() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TFont Font;
  void SetFont(const TFont& font);
  TAlignment Alignment = taLeftJustify;
  bool Transparent = true;
  // Sizes the control to its text when set.
  bool AutoSize = true;

protected:
  void Paint() override;

private:
  void AdjustSize();
  std::string FCaption;
};

// An etched frame with its caption on the top edge; a container.
class TGroupBox : public TCustomControl {
public:
  explicit TGroupBox(TComponent* AOwner);
  ~TGroupBox() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TFont Font;

protected:
  void Paint() override;

private:
  std::string FCaption;
};

// A drop-down list (csDropDownList): items are chosen, not typed. OnChange
// follows a choice by the user or by SetItemIndex.
class TComboBox : public TControl {
public:
  explicit TComboBox(TComponent* AOwner);
  ~TComboBox() override;

  void Clear();
  void AddItem(const std::string& text);
  void SetItems(const std::vector<std::string>& items);
  int32_t ItemCount() const;
  std::string Item(int32_t index) const;
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);
  std::string Text() const;
  void SetFont(const TFont& font);
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void SetEnabled(bool enabled) override;

  TNotifyEvent OnChange;
  QComboBox* Native() const { return FCombo; }

private:
  QComboBox* FCombo = nullptr;
};
