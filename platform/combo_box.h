// The class library's combo box over QComboBox. Qt's style draws the face
// into an image; AfterPaint may draw over it with a TCanvas before the image
// reaches the screen (flat looks). Released, FocusChanged and CloseUp are
// called after the combo box's own handling of those events.
#pragma once
#include <memory>
#include <string>
#include <vector>

#include "platform/controls.h"

class QComboBox;
class QImage;

enum TComboBoxStyle : uint8_t { csDropDown, csSimple, csDropDownList, csOwnerDrawFixed, csOwnerDrawVariable };

class TCustomComboBox : public TControl {
public:
  explicit TCustomComboBox(TComponent* AOwner);
  ~TCustomComboBox() override;

  TComboBoxStyle Style() const { return FStyle; }
  void SetStyle(TComboBoxStyle style);
  const std::vector<std::string>& Items() const { return FItems; }
  void SetItems(const std::vector<std::string>& items);
  void AddItem(const std::string& item);
  int32_t ItemIndex() const;
  void SetItemIndex(int32_t index);
  int32_t ItemHeight() const { return FItemHeight; }
  void SetItemHeight(int32_t h);
  int32_t DropDownCount() const { return FDropDownCount; }
  void SetDropDownCount(int32_t n);
  bool Sorted() const { return FSorted; }
  void SetSorted(bool sorted);
  int32_t MaxLength() const { return FMaxLength; }
  void SetMaxLength(int32_t n);
  std::string Text() const;
  void SetText(const std::string& text);
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  void SetColor(TColor color) override;
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  bool Focused() const;

  TNotifyEvent OnChange, OnSelect, OnDropDown, OnCloseUp;

  // Draws the face now (the style, then AfterPaint); what it shows, top-down 32-bit.
  TPixelView RenderFace();
  QComboBox* Native() const { return FCombo; }

  // Hooks of the native widget.
  virtual void AfterPaint(TCanvas&) {}
  virtual void Released() {}
  virtual void FocusChanged(bool) {}
  virtual void PointerOver(bool) {}
  virtual void CloseUp();
  virtual void DropDown();

private:
  void Fill();
  QComboBox* FCombo = nullptr;
  std::unique_ptr<QImage> FFace;
  std::vector<std::string> FItems;
  TComboBoxStyle FStyle = csDropDown;
  int32_t FItemHeight = 16, FDropDownCount = 8, FMaxLength = 0;
  bool FSorted = false;
  bool FFilling = false;
  TFont FFont;
};
