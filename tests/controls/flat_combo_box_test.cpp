// The flat combo box: its border, separator and arrow pixels for a black
// border and for clNone, and OnPaint after each flat drawing.
#include "controls/flat_combo_box.h"
#include "platform/application.h"

#include <QComboBox>
#include <QCoreApplication>
#include <gtest/gtest.h>

namespace {

// Reads the row as 32-bit pixels and masks off the top byte, so the checks compare colour and not
// alpha.
uint32_t At(const TPixelView& v, int32_t x, int32_t y) {
  return reinterpret_cast<const uint32_t*>(v.Row(y))[x] & 0xFFFFFF;
}

TEST(FlatComboBox, BorderSeparatorAndArrow) {
  TFlatComboBox box(nullptr);
  box.SetBounds(0, 0, 200, 25);
  box.SetColor(clWhite);
  box.ButtonColor = 0xC0C0C0;
  // The separator, strip and button checks are measured from this x and follow ThumbWidth; the
  // arrow is measured from the right edge.
  const int32_t left = 200 - TFlatCustomComboBox::ThumbWidth - 3;
  struct {
    TColor Border;
    uint32_t Frame, Separator;
  } cases[] = {{clBlack, 0x000000, 0x000000}, {clNone, 0xFFFFFF, 0xFFFFFF}};
  // Both cases use one box, so the second also shows that a new BorderColor takes effect at the
  // next RenderFace.
  for (const auto& c : cases) {
    box.BorderColor = c.Border;
    const TPixelView v = box.RenderFace();
    EXPECT_EQ(At(v, 0, 0), c.Frame);
    EXPECT_EQ(At(v, 199, 24), c.Frame);
    EXPECT_EQ(At(v, left + 4, 12), c.Separator);
    EXPECT_EQ(At(v, left + 2, 12), 0xFFFFFFu);   // the strip in the control's colour
    EXPECT_EQ(At(v, left + 8, 4), 0xC0C0C0u);    // the button area
    // At a width of 200 the top arrow row runs from x 188 to 194, seven pixels, and the tip at y
    // 13 is x 191 alone.
    EXPECT_EQ(At(v, 200 - 12, 10), 0x000000u);   // arrow: 7, 5, 3, 1 pixels
    EXPECT_EQ(At(v, 200 - 6, 10), 0x000000u);
    EXPECT_EQ(At(v, 200 - 5, 10), 0xC0C0C0u);
    EXPECT_EQ(At(v, 200 - 9, 13), 0x000000u);
    EXPECT_EQ(At(v, 200 - 8, 13), 0xC0C0C0u);
  }
}

TEST(FlatComboBox, OnPaintAfterPaintsReleasesAndFocus) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 300, 100);
  auto* box = new TFlatComboBox(&form);
  box->SetParent(&form);
  box->SetBounds(10, 10, 200, 25);
  box->SetItems({"Arial", "굴림"});
  int paints = 0;
  box->OnPaint = [&](TComponent*, bool& cont) {
    EXPECT_TRUE(cont);
    ++paints;
  };
  box->RenderFace();
  EXPECT_EQ(paints, 1);
  form.Show();
  // Drains waiting events first, so an older paint is not counted, then runs the act and pumps up
  // to 20 rounds until OnPaint is seen. repaint() forces a drawing in each round, so true means
  // that OnPaint ran after the act.
  const auto pumpedPaints = [&](const std::function<void()>& act) {
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const int before = paints;
    act();
    for (int i = 0; i < 20 && paints == before; ++i) {
      QCoreApplication::processEvents();
      box->Native()->repaint();
    }
    return paints > before;
  };
  EXPECT_TRUE(pumpedPaints([&] { box->Released(); }));
  EXPECT_TRUE(pumpedPaints([&] { box->FocusChanged(true); }));
  EXPECT_TRUE(box->FocusedFlag());
  box->SetItemIndex(1);
  EXPECT_EQ(box->Text(), "굴림");
}

}  // namespace
