// The class library's status bar: a row of panels along the bottom of its
// parent, each with a width and a text (the last panel takes what is left).
// A bar too narrow to show each text panel at half its width or more lays
// its panels out in rows instead and grows to hold them: a panel as wide as
// the bar leaves an owner-drawn
// one after it its least width (40 px), an owner-drawn panel takes what is
// left of its row, and each row's last panel reaches the right edge. The
// rows follow the widths alone, so a changing text never moves the grid.
// A panel's text is replaced only when it differs, so unchanged texts cost
// no repaint. An owner-drawn panel paints nothing itself: OnDrawPanel gets
// its rectangle at every paint (controls are placed over it from there).
#pragma once
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "platform/controls.h"

class TStatusBar;

enum TStatusPanelStyle : uint8_t { psText, psOwnerDraw };

struct TStatusPanel {
  int32_t Width = 50;
  std::string Text;  // UTF-8
  TStatusPanelStyle Style = psText;
};

using TDrawPanelEvent = std::function<void(TStatusBar* StatusBar, int32_t Panel, const TRect& Rect)>;

class TStatusBar : public TCustomControl {
public:
  explicit TStatusBar(TComponent* AOwner);
  ~TStatusBar() override;

  int32_t PanelCount() const { return static_cast<int32_t>(FPanels.size()); }
  const TStatusPanel& Panel(int32_t index) const { return FPanels.at(static_cast<size_t>(index)); }
  int32_t AddPanel(int32_t width, const std::string& text = "", TStatusPanelStyle style = psText);
  // True when the text changed (and the bar was invalidated).
  bool SetPanelText(int32_t index, const std::string& text);
  void SetPanelWidth(int32_t index, int32_t width);
  // Client rectangle of a panel (the last one reaches the right edge).
  TRect PanelRect(int32_t index) const;
  // Text changes since creation (tests see that equal texts are skipped).
  int32_t TextChanges() const { return FTextChanges; }

  TDrawPanelEvent OnDrawPanel;

  int32_t RowCount() const { return FRows; }

protected:
  void Paint() override;
  void Resize() override;

private:
  void Layout();
  std::vector<TStatusPanel> FPanels;
  std::vector<TRect> FRects;
  int32_t FRows = 1;
  int32_t FTextChanges = 0;
};

constexpr int32_t StatusBarHeight = 19;
