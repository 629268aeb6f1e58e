// What the photo tools show, looked at as a customer sees it: the format
// radio buttons of background removal, clicked through the window system.
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include "app/tools/remove_bg_dialog.h"
#include "controls/btn_xp.h"
#include "controls/skin_pictures.h"
#include "platform/application.h"
#include "tests/support/temp_home.h"

namespace {

// True when the button shows frame `frame` of its strip, whole, at its left.
bool ShowsFrame(TBtnXP& b, const TBitmap32& strip, int32_t frame) {
  b.PaintToSurface();
  const TPixelView v = b.SurfaceView();
  const int32_t fh = strip.Height() / 7;
  if (v.Height < fh || v.Width < strip.Width()) return false;
  for (int32_t y = 0; y < fh; ++y)
    for (int32_t x = 0; x < strip.Width(); ++x) {
      const uint32_t shown = reinterpret_cast<const uint32_t*>(v.Bits + size_t(y) * v.Stride)[x] & 0xFFFFFFu;
      if (shown != (strip.Pixel(x, frame * fh + y) & 0xFFFFFFu)) return false;
    }
  return true;
}

void Click(TControl& c) {
  QWidget* w = c.Widget();
  QTest::mouseClick(w->window()->windowHandle(), Qt::LeftButton, Qt::NoModifier,
                    w->mapTo(w->window(), QPoint(c.Height() / 2, c.Height() / 2)));
}

TEST(ToolLayout, BackgroundRemovalFormatButtonsShowOneChoiceWhole) {
  testsupport::TTempHome home;
  TBitmap32 strip;
  ASSERT_TRUE(LoadSkinBitmap("BtnXP_Radio", strip));
  RemoveBG_OutputFormat = 0;
  TForm_Dlg_RemoveBG dlg(nullptr);
  dlg.Show();
  Application.ProcessMessages();
  TBtnXP& jpg = *dlg.BtnXP_Format_Jpg;
  TBtnXP& png = *dlg.BtnXP_Format_Png;
  for (TBtnXP* b : {&jpg, &png}) EXPECT_EQ(b->Height(), strip.Height() / 7) << b->Caption();
  EXPECT_TRUE(ShowsFrame(jpg, strip, bxChk));
  EXPECT_TRUE(ShowsFrame(png, strip, bxUnChk));

  Click(png);
  Application.ProcessMessages();
  EXPECT_EQ(RemoveBG_OutputFormat, 1);
  EXPECT_TRUE(png.Checked());
  EXPECT_FALSE(jpg.Checked());
  // The pointer still rests on Png: its picture is the checked one under the pointer.
  EXPECT_TRUE(ShowsFrame(png, strip, bxChk) || ShowsFrame(png, strip, bxChkMoving));
  EXPECT_TRUE(ShowsFrame(jpg, strip, bxUnChk));
  RemoveBG_OutputFormat = 0;
}

}  // namespace
