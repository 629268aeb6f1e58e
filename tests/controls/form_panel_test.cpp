/*
 * Checks the resizing of a form by dragging a panel that covers it. The first tests take plain
 * functions alone: a point gives a zone, a zone gives a cursor, and a zone with a mouse offset
 * gives new bounds. The later ones send mouse calls straight to a TFormPanel and read the form's
 * bounds and the OnState reports. A drag starts from the bounds the previous one left, so the
 * steps inside a test depend on their order.
 */
#include "controls/form_panel.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>

// Zones run clockwise from 1 at the top-left corner to 8 at the left edge, with 9 for the centre
// and 0 outside. The corner reaches 16 pixels, so (15, 15) is still zone 1 and (16, 0) is the top
// edge. A point equal to the size counts as inside: (200, 100) is zone 5, but x 201 gives 0.
TEST(FormPanel, ZonesAndCursors) {
  struct {
    int32_t x, y;
    uint8_t zone;
    TCursor cursor;
  } cases[] = {
      {0, 0, 1, crSizeNWSE},    {15, 15, 1, crSizeNWSE},  {16, 0, 2, crSizeNS},     {199, 5, 3, crSizeNESW},
      {195, 50, 4, crSizeWE},   {200, 100, 5, crSizeNWSE}, {100, 99, 6, crSizeNS},  {0, 100, 7, crSizeNESW},
      {3, 50, 8, crSizeWE},     {100, 50, 9, crSizeAll},  {201, 50, 0, crDefault}, {-1, -1, 0, crDefault},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(std::to_string(c.x) + "," + std::to_string(c.y));
    const uint8_t zone = FormPanelZone(c.x, c.y, 200, 100);
    EXPECT_EQ(zone, c.zone);
    EXPECT_EQ(FormPanelCursor(zone), c.cursor);
  }
}

TEST(FormPanel, BoundsPerZoneStopAtTheMinimumWithTheOppositeEdgeFixed) {
  // An edge zone ignores the offset along it: zone 2 takes dy 20 and drops dx 10. At the minimum,
  // zone 1 gives left 500 - 80 = 420 and top 350 - 60 = 290.
  const TRect at{100, 50, 500, 350};  // 400 x 300
  struct {
    uint8_t zone;
    int32_t dx, dy;
    TRect want;
  } cases[] = {
      {1, 10, 20, {110, 70, 500, 350}},  {2, 10, 20, {100, 70, 500, 350}},  {3, 10, 20, {100, 70, 510, 350}},
      {4, 10, 20, {100, 50, 510, 350}},  {5, 10, 20, {100, 50, 510, 370}},  {6, 10, 20, {100, 50, 500, 370}},
      {7, 10, 20, {110, 50, 500, 370}},  {8, 10, 20, {110, 50, 500, 350}},
      // Far past the minimum of 80 x 60: the right and bottom edges stay where they were.
      {1, 1000, 1000, {420, 290, 500, 350}}, {5, -1000, -1000, {100, 50, 180, 110}},
      {7, 1000, -1000, {420, 50, 500, 110}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(int(c.zone));
    const TRect r = FormPanelBounds(c.zone, at, c.dx, c.dy, 80, 60);
    EXPECT_EQ(r.Left, c.want.Left);
    EXPECT_EQ(r.Top, c.want.Top);
    EXPECT_EQ(r.Right, c.want.Right);
    EXPECT_EQ(r.Bottom, c.want.Bottom);
  }
}

namespace {

// The OnState handler holds this, so the object must stay where it was built. Panel is a plain
// pointer; the form is passed to the panel as its owner.
struct TFramedForm {
  std::unique_ptr<TForm> Form{new TForm(nullptr)};
  TFormPanel* Panel = nullptr;
  std::string States;
  TFramedForm() {
    Form->SetBorderStyle(bsNoneBorder);
    Form->SetBounds(100, 100, 300, 200);
    Panel = new TFormPanel(Form.get());
    Panel->SetParent(Form.get());
    Panel->SetAlign(alClient);
    Panel->OnState = [this](bool down, bool resizing) { States += std::string(down ? "D" : "d") + (resizing ? "R" : "r") + " "; };
    Form->SetVisible(true);
  }
  void Drag(int32_t x, int32_t y, int32_t dx, int32_t dy) {
    Panel->MouseDown(mbLeft, {}, x, y);
    Panel->MouseMove({}, x + dx, y + dy);
    Panel->MouseUp(mbLeft, {}, x + dx, y + dy);
  }
};

}  // namespace

TEST(FormPanel, DragsResizeTheFormExceptFromTheCentre) {
  TFramedForm f;
  ASSERT_EQ(f.Panel->Width(), 300);
  f.Drag(299, 199, 40, 30);  // bottom-right corner
  EXPECT_EQ(f.Form->Width(), 340);
  EXPECT_EQ(f.Form->Height(), 230);
  // One report each for press, move and release; the centre drag below reports only the press and
  // the release.
  EXPECT_EQ(f.States, "DR DR dr ");

  f.States.clear();
  f.Drag(150, 100, 60, 60);  // centre: reports, moves nothing
  EXPECT_EQ(f.Form->Left(), 100);
  EXPECT_EQ(f.Form->Width(), 340);
  EXPECT_EQ(f.States, "Dr dr ");

  // The form's constraints stop a shrink; without them 45 x 45.
  f.Form->SetConstraints({200, 150});
  f.Drag(0, 0, 1000, 1000);
  EXPECT_EQ(f.Form->Width(), 200);
  EXPECT_EQ(f.Form->Height(), 150);
  EXPECT_EQ(f.Form->Left(), 100 + 340 - 200);  // the right edge stayed
  f.Form->SetConstraints({});
  f.Drag(f.Panel->Width() - 1, f.Panel->Height() - 1, -1000, -1000);
  EXPECT_EQ(f.Form->Width(), TFormPanel::DefaultMinSide);
  EXPECT_EQ(f.Form->Height(), TFormPanel::DefaultMinSide);
  // SetBounds honours the constraints too.
  f.Form->SetConstraints({120, 90});
  // The new constraints act at once: the form grows from DefaultMinSide before SetBounds is
  // called.
  EXPECT_EQ(f.Form->Width(), 120);
  f.Form->SetBounds(0, 0, 10, 10);
  EXPECT_EQ(f.Form->Height(), 90);
}

TEST(FormPanel, WithoutAFormNothingResizesButStatesAndCursorsWork) {
  TPanel root(nullptr);
  root.SetBounds(0, 0, 300, 200);
  TFormPanel panel(nullptr);
  panel.SetParent(&root);
  panel.SetBounds(0, 0, 300, 200);
  std::string states;
  panel.OnState = [&](bool down, bool resizing) { states += std::string(down ? "D" : "d") + (resizing ? "R" : "r"); };
  panel.MouseDown(mbLeft, {}, 299, 199);
  panel.MouseMove({}, 350, 250);
  panel.MouseUp(mbLeft, {}, 350, 250);
  EXPECT_EQ(root.Width(), 300);
  // Without a form the move adds no report, unlike the corner drag above.
  EXPECT_EQ(states, "DRdr");
  panel.MouseMove({}, 5, 100);
  EXPECT_EQ(panel.Cursor(), crSizeWE);
}

TEST(FormPanel, FirstChildIsKeptInsideTheBorder) {
  TFramedForm f;
  f.Panel->SetMargin(2);
  auto* inner = new TPanel(f.Form.get());
  inner->SetParent(f.Panel);
  inner->SetBounds(50, 50, 10, 10);
  auto* second = new TPanel(f.Form.get());
  second->SetParent(f.Panel);
  second->SetBounds(70, 70, 10, 10);
  f.Form->SetBounds(100, 100, 320, 240);
  EXPECT_EQ(inner->Left(), 2);
  EXPECT_EQ(inner->Top(), 2);
  // The child fills the panel less the margin on both sides: 320 - 2 x 2 = 316 wide and 240 - 2 x
  // 2 = 236 high.
  EXPECT_EQ(inner->Width(), 316);
  EXPECT_EQ(inner->Height(), 236);
  EXPECT_EQ(second->Left(), 70);  // later children are left alone
  // The 2-pixel border still resizes by its edges.
  f.Drag(1, 120, -20, 0);
  EXPECT_EQ(f.Form->Width(), 340);
  EXPECT_EQ(f.Form->Left(), 80);
}
