// What the photo tools show, looked at as a customer sees it: the format
// radio buttons of background removal, the retouch tool's bottom bar and the long-leg stretch preview,
// clicked and dragged through the window system.
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <cmath>

#include "app/tools/remove_bg_dialog.h"
#include "app/tools/trim_dialog.h"
#include "platform/memo.h"
#include "app/tools/work_view.h"
#include "controls/btn_xp.h"
#include "controls/skin_pictures.h"
#include "platform/application.h"
#include "tests/support/bitmap_support.h"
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

// The retouch tool has no size controls: left of its buttons the bottom bar
// is the status memo, with no white strip; the thumbnail tool keeps them.
TEST(ToolLayout, RetouchBottomBarIsTheStatusMemoLeftOfItsButtons) {
  testsupport::TTempHome home;
  for (const bool retouch : {true, false}) {
    SCOPED_TRACE(retouch ? "retouch" : "thumbnail");
    TForm_Dlg_Trim dlg(nullptr);
    if (retouch) dlg.SetRetouchMode();
    dlg.Show();
    Application.ProcessMessages();
    const TControl::TGrabbedPicture bar = dlg.Pnl_Bottom->GrabPicture();
    ASSERT_GT(bar.Width, 300);
    int32_t white = 0;
    for (int32_t y = 0; y < bar.Height; ++y)
      for (int32_t x = 0; x < 300; ++x) {
        const uint8_t* px = &bar.Pixels[(size_t(y) * size_t(bar.Width) + size_t(x)) * 4];
        white += px[0] == 255 && px[1] == 255 && px[2] == 255;
      }
    if (retouch) {
      EXPECT_EQ(white, 0) << "white pixels in the bar's left part";
      EXPECT_EQ(dlg.Memo_Status->Left(), 0);
    } else {
      EXPECT_GT(white, 0);
      EXPECT_TRUE(dlg.CB_TrimType->Widget()->isVisible());
    }
  }
}

TEST(ToolLayout, LongLegStretchStaysInsideItsView) {
  TForm host(nullptr);
  host.SetBounds(100, 100, 600, 600);
  TView view(&host);
  view.SetParent(&host);
  view.SetMode(vmLeg);
  view.SetBounds(0, 0, 600, 600);
  host.Show();
  Application.ProcessMessages();
  const TBitmap32 photo = testsupport::Flat(2000, 1000, testsupport::Px(40, 80, 120, 255));
  view.SetBitmap(&photo);
  QWindow* win = host.Widget()->windowHandle();
  const TRect p = view.PicRect();
  const int32_t h = p.Bottom - p.Top + 1;
  const auto y = [&](double f) { return p.Top + int32_t(std::lround(f * h)); };
  // The lower line moved up to 0.6: more of the picture lies below it.
  QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, QPoint(p.Left + 30, y(0.9)));
  QTest::mouseMove(win, QPoint(p.Left + 30, y(0.6)));
  QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, QPoint(p.Left + 30, y(0.6)));
  ASSERT_NEAR(view.BottomLine, 0.6, 0.01);
  // The marker dragged down towards the view's bottom edge.
  QTest::mousePress(win, Qt::LeftButton, Qt::NoModifier, QPoint(p.Right, y(0.6)));
  for (int32_t to = y(0.6) + 10; to < 600; to += 10) {
    QTest::mouseMove(win, QPoint(p.Right, to));
    view.PaintToSurface();
    EXPECT_LE(view.PicRect().Top + view.Display().Height(), 600) << "preview at y " << to;
  }
  QTest::mouseRelease(win, Qt::LeftButton, Qt::NoModifier, QPoint(p.Right, 590));
  view.PaintToSurface();
  EXPECT_GT(view.Working.Height(), 1000);
  // Kept at its scale, the taller picture still ends at the view's edge.
  EXPECT_LE(view.PicRect().Bottom, 600);
}

}  // namespace
