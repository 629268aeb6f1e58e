#include "editor/obj_viewer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>

#include <QGuiApplication>
#include <QScreen>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_geometry.h"
#include "editor/qfd_file.h"
#include "editor/view_tiles.h"
#include "foundation/language_texts.h"
#include "platform/application.h"
#include "tests/editor/doc_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/golden_image.h"
#include "tests/support/fake_wave_out.h"
#include "platform/resources.h"

using namespace docfixture;

namespace {

class ObjViewerTest : public ::testing::Test {
protected:
  static void SetUpTestSuite() { InitializeLanguageTexts(); }
  void SetUp() override {
    LoadLanguage(langUS);
    V = std::make_unique<TObjViewer>(nullptr);
    V->SetColor(0x00808080);
    BuildSpreadDoc(*PxDoc, *V->FileDB);
    V->SetBounds(0, 0, 1000, 600);
    Show(0);
  }
  void TearDown() override { V.reset(); }
  // The page made current as a page change does, then rendered at once.
  void Show(int32_t page) {
    PxDoc->CurPage = page;
    V->SetupPageView(page);
    LoadPageImages(*PxDoc, *V->FileDB, page, nullptr);
    V->Redraw(1);
  }
  const TBitmap32& Back() const { return *PxView.BackBuffer; }
  TPxPageRec& Page(int32_t i = 0) { return PxDoc->Pages[i]; }
  std::unique_ptr<TObjViewer> V;
};

uint32_t Rgb(uint32_t px) { return px & 0xFFFFFF; }

}  // namespace

TEST_F(ObjViewerTest, GoldenBackBuffers) {
  EXPECT_EQ(testsupport::CompareWithGolden(Back(), "editor/view_spread.png"), "");
  // A selected frame: red selection frame with knobs, the rotation knob.
  const TRect r = ObjPolyViewRect(PxView, Page(), objFrame);
  V->ClickAt({r.Left + 8, (r.Top + r.Bottom) / 2});
  ASSERT_EQ(PxMouseState.Sel.iObj, objFrame);
  V->Redraw(1);
  EXPECT_EQ(testsupport::CompareWithGolden(Back(), "editor/view_spread_selected.png"), "");
  V->ClearSelection();
  V->ShowPreviewMode = true;
  V->Redraw(1);
  EXPECT_EQ(testsupport::CompareWithGolden(Back(), "editor/view_spread_preview.png"), "");
}

TEST_F(ObjViewerTest, GoldenCoverWithBarCodeAndRingCalendar) {
  Page().Attr = ppaCoverDouble;
  PxDoc->ProductType = 2;
  V->ShowBarCode = true;
  Show(0);
  EXPECT_EQ(testsupport::CompareWithGolden(Back(), "editor/view_cover_barcode.png"), "");
  PxDoc->ProductType = 33;
  ASSERT_TRUE(V->ShowRuler());
  Show(0);
  EXPECT_FALSE(V->ShowRuler());  // the binding switched the rulers off for good
  V->Redraw(1);
  EXPECT_EQ(testsupport::CompareWithGolden(Back(), "editor/view_ring_calendar.png"), "");
}

TEST_F(ObjViewerTest, EndPagesProtectLeftHalfFirstThenRightHalf) {
  for (int32_t i = 0; i < Page().ObjCount; ++i) Page().Objs[i].Visible = 0;
  Page().Background = MakePxBackground(1, 0x000000FF, 0x000000FF, 0x000000FF);  // pure red
  std::memcpy(static_cast<void*>(&PxDoc->Pages[1]), &PxDoc->Pages[0], sizeof(TPxPageRec));
  PxDoc->PageCount = 2;
  Page(0).Attr = Page(1).Attr = ppaEndPageDouble;
  V->ShowPageShadow = false;
  auto greyed = [&](int32_t x) {
    const uint32_t px = Back().Pixel(x, FastRound((PxView.PageRect.Top + PxView.PageRect.Bottom) / 2) - 100);
    return Rgb(px) != 0xFF0000;
  };
  const float pw = PxView.PageRect.Right - PxView.PageRect.Left;
  const int32_t left = FastRound(PxView.PageRect.Left + pw / 4), right = FastRound(PxView.PageRect.Right - pw / 4);
  Show(0);
  EXPECT_TRUE(greyed(left));
  EXPECT_FALSE(greyed(right));
  Show(1);
  EXPECT_FALSE(greyed(left));
  EXPECT_TRUE(greyed(right));
}

TEST_F(ObjViewerTest, ZoomControlsAndCombo) {
  V->SetZoomUI(zuTrace);
  EXPECT_EQ(V->ZoomTrace->Parent(), V.get());
  EXPECT_EQ(V->ZoomCombo->Parent(), nullptr);
  V->SetZoomUI(zuNone);
  EXPECT_EQ(V->ZoomTrace->Parent(), nullptr);
  EXPECT_EQ(V->ZoomCombo->Parent(), nullptr);
  V->SetZoomUI(zuCombo);
  EXPECT_EQ(V->ZoomCombo->Parent(), V.get());
  V->Redraw(1);
  ASSERT_EQ(V->ZoomCombo->Items.size(), 14u);
  EXPECT_EQ(V->ZoomCombo->Items.back(), "맞춤");
  V->ZoomCombo->Items = {"50%"};
  V->Redraw(1);
  EXPECT_EQ(V->ZoomCombo->Items.size(), 1u);  // a filled list is kept

  std::vector<TZoomInfo> seen;
  V->OnZoomChange = [&](const TZoomInfo& z) { seen.push_back(z); };
  const float fit = PxView.Zoom;
  for (const char* text : {"200", "맞춤", "150%", "0"}) V->ZoomCombo->SetText(text, true);
  ASSERT_EQ(seen.size(), 4u);
  EXPECT_EQ(seen[0].ZoomStyle, zsZoomPercent);
  EXPECT_FLOAT_EQ(seen[0].Zoom, 200);
  EXPECT_EQ(seen[1].ZoomStyle, zsZoomInFix);
  EXPECT_NEAR(seen[1].Zoom, fit, 0.01f);
  EXPECT_FLOAT_EQ(seen[2].Zoom, 150);
  EXPECT_EQ(seen[3].ZoomStyle, zsZoomInFix);
  EXPECT_EQ(V->ZoomStyle(), zsZoomInFix);
}

TEST_F(ObjViewerTest, ResizeKeepsAtLeast100AndAtMostTheScreen) {
  V->SetBounds(0, 0, 50, 50);
  EXPECT_EQ(V->Width(), 100);
  EXPECT_EQ(V->Height(), 100);
  EXPECT_FLOAT_EQ(PxView.ViewWidth, 100);
  const QSize screen = QGuiApplication::primaryScreen()->geometry().size();
  V->SetBounds(0, 0, screen.width() + 300, 200);
  EXPECT_FLOAT_EQ(PxView.ViewWidth, float(screen.width()));
  EXPECT_FLOAT_EQ(PxView.ViewHeight, 200);
}

TEST_F(ObjViewerTest, OnlyTrackAndEndScrollCodesScroll) {
  V->SetZoomStyle(zsZoomPercent);
  V->SetZoom(400);
  V->Redraw(1);
  const TFRect before = PxView.VisRect;
  for (TScrollCode code : {scLineDown, scPageDown, scPosition, scTop, scBottom}) {
    int32_t pos = 200;
    V->HScrollScroll(V->HScroll, code, pos);
    EXPECT_EQ(std::memcmp(&before, &PxView.VisRect, sizeof before), 0) << int(code);
  }
  int32_t pos = 200;
  V->HScrollScroll(V->HScroll, scTrack, pos);
  EXPECT_NE(PxView.VisRect.Left, before.Left);
}

// A scrolled frame is the tiles of the frames before plus the ones that came
// into view; each must equal a fresh render of the same view, frame numbers
// and low-resolution marks included, whichever way and by however much the
// view moved.
TEST_F(ObjViewerTest, ScrolledFramesEqualFreshRenders) {
  V->SetZoomStyle(zsZoomPercent);
  V->SetZoom(250);
  V->Redraw(1);
  TViewTiles* tiles = V->ViewTiles();
  ASSERT_NE(tiles, nullptr);
  const struct {
    bool across;
    int32_t pos;
  } steps[] = {{true, 37}, {true, 41}, {true, 180}, {true, 455}, {false, 13}, {false, 500},
               {true, 452}, {false, 211}, {true, 3}, {false, 0}, {true, 999}, {false, 999}};
  size_t drawnScrolled = 0, drawnFresh = 0;
  for (const auto& s : steps) {
    SCOPED_TRACE(std::to_string(s.pos) + (s.across ? " across" : " down"));
    int32_t pos = s.pos;
    if (s.across) V->HScrollScroll(V->HScroll, scTrack, pos);
    else V->VScrollScroll(V->VScroll, scTrack, pos);
    size_t before = tiles->Drawn;
    V->Redraw(1);
    drawnScrolled += tiles->Drawn - before;
    const TBitmap32 scrolled = Back();
    tiles->Clear();
    before = tiles->Drawn;
    V->Redraw(1);
    drawnFresh += tiles->Drawn - before;
    ASSERT_TRUE(testsupport::SameBitmap(scrolled, Back()));
  }
  EXPECT_LT(drawnScrolled, drawnFresh);  // scrolled frames kept tiles
}

// A changed object redraws only the tiles it covers, before and after; the
// frame must still equal a fresh render.
TEST_F(ObjViewerTest, EditedFramesEqualFreshRenders) {
  V->SetZoomStyle(zsZoomPercent);
  V->SetZoom(180);
  V->Redraw(1);
  TViewTiles* tiles = V->ViewTiles();
  ASSERT_NE(tiles, nullptr);
  auto move = [&](int32_t obj, float dx, float dy) {
    TPxObjRec& o = Page().Objs[obj];
    for (int32_t i = 0; i < o.PtsCnt; ++i) o.Pts[i] = {o.Pts[i].X + dx, o.Pts[i].Y + dy};
    o.CtrlPt = {o.CtrlPt.X + dx, o.CtrlPt.Y + dy};
    for (TPxPiPRec& pip : o.PiPs) {
      OffsetFQuad(pip.ImgQuad, {dx, dy}, false);
      OffsetFQuad(pip.WinQuad, {dx, dy}, false);
    }
  };
  const std::vector<std::pair<const char*, std::function<void()>>> edits = {
      {"picture moved", [&] { move(objPicture, 0.04f, 0.0f); }},
      {"picture moved far", [&] { move(objPicture, 1.5f, -0.7f); }},
      {"text moved", [&] { move(objText, -0.3f, 0.2f); }},
      {"shape photo turned", [&] { Page().Objs[objShapePhoto].Angle += 7; }},
      {"shape photo emptied", [&] { ClearPiP(Page(), objShapePhoto, 0, 0); }},
  };
  for (const auto& [name, edit] : edits) {
    SCOPED_TRACE(name);
    edit();
    V->Redraw(1);
    const TBitmap32 edited = Back();
    tiles->Clear();
    V->Redraw(1);
    ASSERT_TRUE(testsupport::SameBitmap(edited, Back()));
  }
}

// New tiles drawn at once on several threads must come out as drawn one
// after another, every time: pictures, frames, texts, badges and marks.
TEST_F(ObjViewerTest, TilesDrawnAtOnceEqualTilesDrawnInTurn) {
  V->SetZoomStyle(zsZoomPercent);
  TViewTiles* tiles = nullptr;
  for (const float zoom : {70.0f, 135.0f, 250.0f, 410.0f}) {
    SCOPED_TRACE(zoom);
    V->SetZoom(zoom);
    V->Redraw(1);
    tiles = V->ViewTiles();
    ASSERT_NE(tiles, nullptr);
    tiles->Parallel = false;
    tiles->Clear();
    V->Redraw(1);
    const TBitmap32 inTurn = Back();
    tiles->Parallel = true;
    for (int round = 0; round < 30; ++round) {
      tiles->Clear();
      V->Redraw(1);
      ASSERT_TRUE(testsupport::SameBitmap(inTurn, Back())) << "round " << round;
    }
  }
}

// The background is filled around the page only, where the page's tiles do
// not cover the frame: every pixel is still painted each frame, whatever
// the back buffer held (here a colour no layer paints).
TEST_F(ObjViewerTest, EveryFramePaintsEveryPixel) {
  V->SetZoomStyle(zsZoomPercent);
  for (const float zoom : {250.0f, 70.0f, 25.0f, 135.0f}) {
    SCOPED_TRACE(zoom);
    V->SetZoom(zoom);
    int32_t pos = 77;
    V->HScrollScroll(V->HScroll, scTrack, pos);
    V->Redraw(1);
    const TBitmap32 drawn = Back();
    TBitmap32& bb = *PxView.BackBuffer;
    for (int32_t y = 0; y < bb.Height(); ++y)
      for (int32_t x = 0; x < bb.Width(); ++x) bb.Pixel(x, y) = 0xFF00FF01u;
    V->Redraw(1);
    EXPECT_TRUE(testsupport::SameBitmap(drawn, Back()));
  }
}

// Large pictures drawn small come from reduced copies: tiles drawn at once
// still equal tiles drawn in turn, and scrolled frames fresh renders; the
// frame differs from one drawn from the full pictures only inside those
// pictures, and there by little (bounds below).
TEST_F(ObjViewerTest, LargePicturesDrawnSmallComeFromReducedCopies) {
  const int32_t big = StorePicture(*V->FileDB, Gradient(1600, 1200, 7), nullptr, "big.jpg");
  for (const int32_t obj : {objShapePhoto, objPicture}) {
    Page().Objs[obj].PiPs[0].ImgID = big;
    Page().Objs[obj].PiPs[0].DimWH = {1600, 1200};
  }
  Show(0);
  V->SetZoomStyle(zsZoomPercent);
  for (const float zoom : {70.0f, 135.0f}) {
    SCOPED_TRACE(zoom);
    V->SetZoom(zoom);
    V->Redraw(1);
    TViewTiles* tiles = V->ViewTiles();
    ASSERT_NE(tiles, nullptr);
    EXPECT_GT(tiles->ReducedCopies().Count(), 0u);
    tiles->Parallel = false;
    tiles->Clear();
    V->Redraw(1);
    const TBitmap32 inTurn = Back();
    tiles->Parallel = true;
    for (int round = 0; round < 10; ++round) {
      tiles->Clear();
      V->Redraw(1);
      ASSERT_TRUE(testsupport::SameBitmap(inTurn, Back())) << "round " << round;
    }
    for (const int32_t pos : {120, 333}) {
      int32_t p = pos;
      V->HScrollScroll(V->HScroll, scTrack, p);
      V->Redraw(1);
      const TBitmap32 scrolled = Back();
      tiles->Clear();
      V->Redraw(1);
      ASSERT_TRUE(testsupport::SameBitmap(scrolled, Back())) << pos;
    }
    const TBitmap32 reduced = Back();
    tiles->Reduced = false;
    V->Redraw(1);
    const TBitmap32 full = Back();
    tiles->Reduced = true;
    // The view rectangles of the pictures drawn below half size (the clip
    // art too), two pixels wider for their edges.
    std::vector<TRect> inside;
    for (const int32_t obj : {objShapePhoto, objPicture, objClipArt}) {
      TFQuad q{};
      DocToViewQuad(PxView, unInch, Page().Objs[obj].PiPs[0].ImgQuad, q, 75.0f, false);
      const TFRect b = FQuadBounds(q, 0);
      inside.push_back({int32_t(b.Left) - 2, int32_t(b.Top) - 2, int32_t(b.Right) + 3, int32_t(b.Bottom) + 3});
    }
    int64_t outside = 0, off = 0, worst = 0, area = 0, sum = 0;
    for (const TRect& r : inside) area += int64_t(r.Right - r.Left) * (r.Bottom - r.Top);
    for (int32_t y = 0; y < full.Height(); ++y)
      for (int32_t x = 0; x < full.Width(); ++x) {
        const uint32_t a = full.Pixel(x, y), b = reduced.Pixel(x, y);
        if (a == b) continue;
        int64_t d = 0;
        for (int sh = 0; sh < 32; sh += 8)
          d = std::max<int64_t>(d, std::abs(int32_t((a >> sh) & 255) - int32_t((b >> sh) & 255)));
        worst = std::max(worst, d);
        sum += d;
        const bool in = std::any_of(inside.begin(), inside.end(), [&](const TRect& r) {
          return x >= r.Left && x < r.Right && y >= r.Top && y < r.Bottom;
        });
        if (!in) ++outside;
        else if (d > 8) ++off;
      }
    EXPECT_EQ(outside, 0);
    EXPECT_GT(worst, 0);  // the copies were drawn
    // Inside: a mean difference under 3 per pixel, and under 4 % of the
    // pixels off by more than 8 (the pictures' edges, which now fade).
    EXPECT_LT(sum, 3 * area);
    EXPECT_LT(off * 25, area);
  }
}

TEST_F(ObjViewerTest, SoundCues) {
  std::vector<std::string> played;
  V->SoundOutput = [&](const std::string& s) { played.push_back(s); };
  for (int kind : {0, 2, 3, 10}) V->PlaySoundCue(kind);
  EXPECT_TRUE(played.empty());
  V->PlaySoundCue(9);
  ASSERT_EQ(played.size(), 1u);
  EXPECT_EQ(played[0], "SND_u8_22K_TRASH");
  V->QueueSoundCue(8);
  V->QueueSoundCue(7);  // within 50 ms: replaces the first
  EXPECT_TRUE(played.size() == 1u && V->SoundTimer->Enabled());
  V->SoundTimer->Tick();
  EXPECT_FALSE(V->SoundTimer->Enabled());
  ASSERT_EQ(played.size(), 2u);
  EXPECT_EQ(played[1], "SND_u8_22K_SPRING");
  V->SoundEffect = false;
  V->PlaySoundCue(9);
  EXPECT_EQ(played.size(), 2u);
}

TEST_F(ObjViewerTest, CuesReachTheSoundEffectsByDefault) {
  auto log = std::make_shared<testsupport::TFakeWaveLog>();
  InitializeSoundEffects(std::make_unique<testsupport::TFakeWaveOut>(log));
  TObjViewer fresh(nullptr);
  fresh.PlaySoundCue(2);  // silent kind
  EXPECT_TRUE(log->Written.empty());
  fresh.PlaySoundCue(9);
  ASSERT_EQ(log->Written.size(), 1u);
  std::vector<uint8_t> trash;
  std::string bytes;
  ASSERT_TRUE(LoadResourceData("SOUND", "SND_u8_22K_TRASH", bytes));
  ASSERT_TRUE(ReadWaveSamples(bytes, trash));
  EXPECT_EQ(log->Written[0], trash);
  FinalizeSoundEffects();
}

TEST_F(ObjViewerTest, NotifySelectAndImageList) {
  std::vector<VCL_ObjViewer::TSelectInfo> sel;
  V->OnSelect = [&](const VCL_ObjViewer::TSelectInfo& i) { sel.push_back(i); };
  V->NotifySelect(Page(), objFrame, 2);  // empty window
  EXPECT_EQ(V->InxObj, objFrame);
  V->NotifySelect(Page(), -1, -1);
  ASSERT_EQ(sel.size(), 2u);
  EXPECT_EQ(sel[0].iPiP, 0);
  EXPECT_EQ(sel[0].Attr, paImgM);
  EXPECT_EQ(sel[1].Attr, paPage);
  EXPECT_EQ(sel[1].AttrPage, ppaPageDouble);
  EXPECT_EQ(sel[1].iObj, -1);
  EXPECT_EQ(V->InxObj, -1);

  std::vector<std::string> names;
  V->OnImageList = [&](const std::vector<std::string>& l) { names = l; };
  Page().Objs[objShapeEmpty].PiPs[0].ImgID = Page().Objs[objPicture].PiPs[0].ImgID;  // used twice
  V->NotifyImageList();
  EXPECT_EQ(names.size(), 6u);
  EXPECT_EQ(std::count(names.begin(), names.end(), "turned.jpg"), 2);
}

TEST_F(ObjViewerTest, OneChangePerRenderedFrameAndTheStatusEvent) {
  int changes = 0;
  V->OnChange = [&](int32_t page) {
    EXPECT_EQ(page, 0);
    ++changes;
  };
  V->Redraw(0);
  V->Redraw(0);
  V->Redraw(0);
  EXPECT_EQ(changes, 0);  // rendered later, outside paint
  Application.ProcessMessages();
  EXPECT_EQ(changes, 1);
  V->Redraw(7);  // no such mode
  Application.ProcessMessages();
  EXPECT_EQ(changes, 1);

  int placed = -1, total = -1;
  V->SetShowDocInfo(false);
  V->Redraw(1);  // no event assigned: nothing fires, no strip
  V->OnImageStatus = [&](TComponent*, int32_t c, int32_t t) {
    placed = c;
    total = t;
  };
  V->Redraw(1);
  EXPECT_EQ(placed, 1);  // the shape with a photo; frame windows and the empty shape are open
  EXPECT_EQ(total, 5);
}

TEST_F(ObjViewerTest, NoGuidesOnReadyMadeCovers) {
  V->ShowGuide = true;
  V->SetShowRuler(false);
  V->ShowShadow = false;
  Page().Attr = ppaCoverProduct;
  Show(0);
  const TBitmap32 cover = Back();
  V->ShowGuide = false;
  V->Redraw(1);
  // Only the one-pixel view border differs.
  int32_t differ = 0;
  for (int32_t y = 1; y < cover.Height() - 1; ++y)
    for (int32_t x = 1; x < cover.Width() - 1; ++x) differ += cover.Pixel(x, y) != Back().Pixel(x, y);
  EXPECT_EQ(differ, 0);
}
