// The class library's multi-line edit over QPlainTextEdit, with the view of
// its native scroll bars that a skin reads (TScrollingControl).
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "platform/canvas.h"
#include "platform/controls.h"
#include "platform/scroll_bar.h"
#include "platform/scroll_view.h"

class QPlainTextEdit;
class QObject;

enum TScrollStyle : uint8_t { ssNone, ssHorizontal, ssVertical, ssBoth };

// Wrap mode, scroll style and font are held in fields beside the edit; change them through the
// setters here, since changes made through Native() do not reach those fields.
class TMemo : public TControl, public TScrollingControl {
public:
  explicit TMemo(TComponent* AOwner);
  ~TMemo() override;

  std::vector<std::string> Lines() const;
  void SetLines(const std::vector<std::string>& lines);
  void AddLine(const std::string& line);
  int32_t LineCount() const;
  // Lines joined with "\n".
  std::string Text() const;
  void SetText(const std::string& text);
  bool ReadOnly() const;
  void SetReadOnly(bool readOnly);
  bool WordWrap() const { return FWordWrap; }
  void SetWordWrap(bool wrap);
  // The style asked for, not the bars on show: with WordWrap on, ssBoth still shows just the
  // vertical one.
  TScrollStyle ScrollBars() const { return FScrollBars; }
  void SetScrollBars(TScrollStyle style);
  void SetColor(TColor color) override;
  const TFont& Font() const { return FFont; }
  void SetFont(const TFont& font);
  void SetBounds(int32_t left, int32_t top, int32_t width, int32_t height) override;
  void SetVisible(bool visible) override;
  void SetEnabled(bool enabled) override;
  // The first line shown (0-based).
  int32_t TopLine() const;

  TScrollViewState ScrollView(TScrollBarKind kind) const override;
  void SetScrollPosition(TScrollBarKind kind, int32_t pos) override;

  // Runs for changes made by SetText and AddLine as well as for typing.
  TNotifyEvent OnChange;
  // The edit is a child of the control's widget, which deletes it; callers must not.
  QPlainTextEdit* Native() const { return FEdit; }

protected:
  // Raises OnChange, so an override that does not call this one silences it.
  virtual void Change();

private:
  void ApplyScrollBars();
  void ViewChanged();

  QPlainTextEdit* FEdit = nullptr;
  // Installed on the control's widget but owned by FEdit.
  QObject* FFilter = nullptr;
  bool FWordWrap = true;
  TScrollStyle FScrollBars = ssNone;
  TFont FFont;
};
