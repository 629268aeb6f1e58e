// Flat skinned scroll bars over a standard scrolling control (a memo, the
// folder tree): two TScrollBarEx siblings placed over the control's native
// bars, kept equal to their range, page and position, and driving them back
// when dragged.
#pragma once
#include <functional>
#include <string>

#include "controls/scroll_bar_ex.h"
#include "platform/component_ref.h"
#include "platform/memo.h"

using TScrollBar_OnDebug = std::function<void(const std::string& Msg)>;

class TScrollBar_Skin : public TComponent {
public:
  explicit TScrollBar_Skin(TComponent* AOwner);
  ~TScrollBar_Skin() override;

  // False for a second control, and for a control without a scrolling view.
  bool Attach(TControl* Control);
  TControl* Attached() const { return FControl.Get(); }

  TsbrUIStyle UIStyle() const { return FUIStyle; }
  void SetUIStyle(TsbrUIStyle v);
  TColor BackGround() const { return FBackGround; }
  void SetBackGround(TColor v);
  TColor ScrollNormal() const { return FScrollNormal; }
  void SetScrollNormal(TColor v);
  TColor ScrollPress() const { return FScrollPress; }
  void SetScrollPress(TColor v);
  int32_t SkinThick() const { return FSkinThick; }
  void SetSkinThick(int32_t v);
  TScrollBar_OnDebug OnDebug;

  TScrollBarEx* VertBar() const { return FVert; }
  TScrollBarEx* HorzBar() const { return FHorz; }
  // Reads both native bars and places the skinned ones (each view change does this).
  void Update();
  const TScrollViewState& LastState(TScrollBarKind kind) const { return kind == sbVertical ? FVState : FHState; }

private:
  TScrollViewState ReadBar(TScrollBarKind kind) const;
  void PlaceBar(TScrollBarEx* bar, const TScrollViewState& s, int32_t width);
  void BarScroll(TScrollBarKind kind, int32_t pos);

  TComponentRef<TControl> FControl;
  TScrollingControl* FView = nullptr;  // the same object as FControl
  TScrollBarEx* FVert = nullptr;
  TScrollBarEx* FHorz = nullptr;
  TScrollViewState FVState;
  TScrollViewState FHState;
  TsbrUIStyle FUIStyle = sbuRect;
  TColor FBackGround = 0xFAFAFA;
  TColor FScrollNormal = 0xB0B0B0;
  TColor FScrollPress = 0x808080;
  int32_t FSkinThick = 10;
  bool FPlacing = false;
};
