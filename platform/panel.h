// The class library's panel: a container that paints its colour, optional
// raised or lowered bevels (the canvas' edges) and a centred caption. Panels
// of the program derive from TCustomPanel and paint over it.
#pragma once
#include <string>

#include "platform/controls.h"

enum TPanelBevel : uint8_t { bvNone, bvLowered, bvRaised, bvSpace };

class TCustomPanel : public TCustomControl {
public:
  explicit TCustomPanel(TComponent* AOwner);
  ~TCustomPanel() override;

  const std::string& Caption() const { return FCaption; }
  void SetCaption(const std::string& caption);
  TPanelBevel BevelInner() const { return FBevelInner; }
  void SetBevelInner(TPanelBevel bevel);
  TPanelBevel BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TPanelBevel bevel);
  int32_t BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int32_t width);
  TFont Font;
  void SetColor(TColor color) override;

protected:
  void Paint() override;

private:
  std::string FCaption;
  TPanelBevel FBevelInner = bvNone;
  TPanelBevel FBevelOuter = bvRaised;
  int32_t FBevelWidth = 1;
};

class TPanel : public TCustomPanel {
public:
  using TCustomPanel::TCustomPanel;
};
