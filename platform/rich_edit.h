// A read-only rich text control over QTextEdit: text goes in at the caret
// with the selection's attributes (font, colour, bold), as plain text only.
// The wheel goes to the parent form first, as the class library routes it.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/controls.h"

class QTextEdit;
class QObject;

class TRichEdit : public TControl {
public:
  explicit TRichEdit(TComponent* AOwner);
  ~TRichEdit() override;

  void SetColor(TColor color) override;
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  void SetBorderStyle(TBorderStyle style);
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;

  void Clear();
  // The attributes the next inserted text takes.
  TFont SelAttributes;
  // Inserts text at the caret as plain text; the caret moves past it.
  void InsertText(const std::string& text);
  void SetSelStart(int32_t pos);
  std::string Text() const;

  // One run of text with one set of attributes, for checking what shows.
  struct TTextRun {
    std::string Text;
    bool Bold = false;
    TColor Color = 0;
    bool operator==(const TTextRun&) const = default;
  };
  // Lines (split at line breaks) of runs.
  std::vector<std::vector<TTextRun>> Runs() const;

  // Scrolls the text by one line (up when Up).
  void ScrollLine(bool Up);
  int32_t ScrollPos() const;

  QTextEdit* Editor() const { return FEdit; }

private:
  QTextEdit* FEdit = nullptr;
  QObject* FFilter = nullptr;
  TFont FFont;
};
