/*
 * Lays two skinned bars over the native bars of one attached scrolling control and keeps both
 * sides in step. A view change of the control runs Update, which reads the native state and copies
 * it to the skinned bars; a drag goes the other way, through BarScroll into the control. Colours
 * and style are only passed on to both bars, so they can be set before or after Attach.
 */
#include "controls/scroll_bar_skin.h"

TScrollBar_Skin::TScrollBar_Skin(TComponent* AOwner) : TComponent(AOwner) {
  FVert = new TScrollBarEx(this);
  FVert->SetKind(sbVertical);
  FVert->SetUIStyle(sbuRect);
  FVert->SetPageSize(30);
  FVert->SetBounds(0, 0, 10, FVert->Height());
  FVert->OnScroll = [this](TComponent*, TScrollCode, int32_t& pos) { BarScroll(sbVertical, pos); };
  FHorz = new TScrollBarEx(this);
  FHorz->SetKind(sbHorizontal);
  FHorz->SetUIStyle(sbuRect);
  FHorz->SetPageSize(30);
  FHorz->SetBounds(0, 0, FHorz->Width(), 10);
  FHorz->OnScroll = [this](TComponent*, TScrollCode, int32_t& pos) { BarScroll(sbHorizontal, pos); };
}

TScrollBar_Skin::~TScrollBar_Skin() {
  // The handler captures this, so it must not outlive the skin. FControl is tested because FView
  // is a plain pointer that is not reset here.
  if (FControl) FView->OnScrollViewChange = nullptr;
}

bool TScrollBar_Skin::Attach(TControl* Control) {
  if (FView || !Control) return false;
  auto* view = dynamic_cast<TScrollingControl*>(Control);
  if (!view) return false;
  FControl = Control;
  FView = view;
  FView->OnScrollViewChange = [this] { Update(); };
  Control->Invalidate();
  Update();
  return true;
}

// A real change to sbuRect or sbuBmpLT also resets the thickness to 10 or 13, so a custom
// SetSkinThick has to come after it.
void TScrollBar_Skin::SetUIStyle(TsbrUIStyle v) {
  if (v == FUIStyle) return;
  FUIStyle = v;
  FVert->SetUIStyle(v);
  FHorz->SetUIStyle(v);
  if (v == sbuRect) SetSkinThick(10);
  if (v == sbuBmpLT) SetSkinThick(13);
}

void TScrollBar_Skin::SetBackGround(TColor v) {
  FBackGround = v;
  FVert->SetBackGround(v);
  FHorz->SetBackGround(v);
}

void TScrollBar_Skin::SetScrollNormal(TColor v) {
  FScrollNormal = v;
  FVert->SetScrollNormal(v);
  FHorz->SetScrollNormal(v);
}

void TScrollBar_Skin::SetScrollPress(TColor v) {
  FScrollPress = v;
  FVert->SetScrollPress(v);
  FHorz->SetScrollPress(v);
}

void TScrollBar_Skin::SetSkinThick(int32_t v) {
  FSkinThick = v;
  FVert->SetSkinThick(v);
  FHorz->SetSkinThick(v);
}

TScrollViewState TScrollBar_Skin::ReadBar(TScrollBarKind kind) const {
  TControl* c = FControl.Get();
  if (!c || !c->Visible() || c->Width() <= 0 || c->Height() <= 0) return {};
  return FView->ScrollView(kind);
}

void TScrollBar_Skin::PlaceBar(TScrollBarEx* bar, const TScrollViewState& s, int32_t width) {
  TControl* c = FControl.Get();
  // The parent comes first, as the bounds that follow are in its coordinates.
  if (c && bar->Parent() != c->Parent()) bar->SetParent(c->Parent());
  bar->SetVisible(s.Visible);
  bar->SetBounds(s.Left, s.Top, width, s.Height);
  bar->SetMax(s.Max);
  bar->SetPageSize(s.PageSize);
  bar->SetPosition(s.Position);
  if (s.Visible) bar->BringToFront();
}

void TScrollBar_Skin::Update() {
  // Setting a bar's state can report a view change of the control again.
  if (FPlacing) return;
  // A nested call is dropped, not queued; the outer one finishes with the states it read.
  FPlacing = true;
  FVState = ReadBar(sbVertical);
  FHState = ReadBar(sbHorizontal);
  PlaceBar(FVert, FVState, FVState.Width);
  int32_t hWidth = FHState.Width;
  // With both bars the horizontal one also covers the corner square.
  if (FVState.Visible && FHState.Visible) {
    TControl* c = FControl.Get();
    // Parent coordinates: a control at Left 20, 200 wide, ends at 220, so a bar starting at 21
    // becomes 199 wide.
    const int32_t right = (c->Parent() ? c->Left() : 0) + c->Width();
    hWidth = right - FHState.Left;
  }
  PlaceBar(FHorz, FHState, hWidth);
  FPlacing = false;
}

void TScrollBar_Skin::BarScroll(TScrollBarKind kind, int32_t pos) {
  TControl* c = FControl.Get();
  if (!c || !c->Visible()) return;
  FView->SetScrollPosition(kind, pos);
  if (kind == sbVertical && OnDebug) OnDebug("ScrollPos:" + std::to_string(pos));
}
