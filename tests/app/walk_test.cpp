// Seeded random walks through the editor window as a customer uses it: each
// step is one real input sequence (presses, moves past the drag distance,
// releases, keys, the wheel) sent through the window system to the main
// window, picked by weight; after every step the promises of the editor are
// checked (walk_checks.h). A failing walk prints its seed and steps;
// BREVANO_WALK_SEED and BREVANO_WALK_STEPS replay or lengthen one
// (scripts/walks.sh).
#include "tests/app/walk_checks.h"

#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "controls/btn.h"
#include "controls/img_list.h"
#include "controls/scroll_bar_ex.h"
#include "controls/trace_bar.h"
#include "document/doc_ops.h"
#include "document/page_view.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "imaging/correction_library.h"
#include "imaging/jpeg_codec.h"
#include "photos/photo_browser.h"
#include "platform/combo_box.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/message_box.h"
#include "platform/web_view.h"
#include "tests/app/album_fixture.h"
#include "tests/app/logged_in_fixture.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <vector>

using namespace shoptest;

namespace {

namespace fs = std::filesystem;
using appfixture::PumpUntil;
using walk::TChecker;

// Sanitized builds run each step several times slower.
#if defined(__SANITIZE_ADDRESS__)
constexpr int DefaultSteps = 50;
#else
constexpr int DefaultSteps = 200;
#endif

int StepsFromEnvironment(int fallback) {
  const char* given = std::getenv("BREVANO_WALK_STEPS");
  return given && std::atoi(given) > 0 ? std::atoi(given) : fallback;
}

class Walk : public appfixture::AlbumInEditor {
protected:
  static void SetUpTestSuite() {
    AlbumInEditor::SetUpTestSuite();
    // The correction library, as the program writes it out at start-up.
    if (!InstallPerfectlyClear(dir->Path().string() + "/")) ready = false;
    // The photos the browser shows, landscape and portrait.
    photos = dir->Path() / "photos";
    fs::create_directories(photos);
    for (int i = 0; i < 8; ++i) {
      const bool wide = i % 3 != 2;
      const TBitmap32 bmp = testsupport::Noise(wide ? 160 : 120, wide ? 120 : 160, 101 + i);
      char name[32];
      std::snprintf(name, sizeof name, "photo%02d.jpg", i + 1);
      if (!SaveJpegFile(&bmp, (photos / name).string(), 85)) ready = false;
    }
    // Photos a camera stored turned: a red corner at the stored top-left of
    // a blue picture, and the EXIF orientation that turns it for showing.
    for (const int orientation : {3, 6, 8}) {
      TBitmap32 bmp = testsupport::Flat(160, 120, testsupport::Px(200, 60, 20, 255));
      for (int32_t y = 0; y < 48; ++y)
        for (int32_t x = 0; x < 64; ++x) bmp.Pixel(x, y) = testsupport::Px(20, 20, 220, 255);
      const fs::path file = photos / ("turned" + std::to_string(orientation) + ".jpg");
      if (!SaveJpegFile(&bmp, file.string(), 95)) ready = false;
      std::string jpeg = testsupport::ReadFileBytes(file);
      // APP1 right after the start marker: "Exif", a little-endian TIFF
      // header and one IFD entry, tag 274 (orientation), type 3, count 1.
      const unsigned char app1[] = {0xFF, 0xE1, 0x00, 0x22, 'E', 'x', 'i', 'f', 0, 0, 'I', 'I', 0x2A, 0, 8, 0, 0, 0,
                                    1, 0, 0x12, 0x01, 3, 0, 1, 0, 0, 0, uint8_t(orientation), 0, 0, 0, 0, 0, 0, 0};
      jpeg.insert(2, reinterpret_cast<const char*>(app1), sizeof app1);
      testsupport::WriteFileBytes(file, jpeg);
    }
  }

  // The shop's 11-page album with the photo folder in the browser.
  void SetUp() override {
    AlbumInEditor::SetUp();
    if (HasFatalFailure()) return;
    Form_Editor->ShellTreeHistory(photos.string());
    ASSERT_TRUE(PumpUntil([] {
      return Form_Editor->BrowserAll->GetFileCount() == 11 &&
             Form_Editor->BrowserAll->Busy() == VCL_PhotoBrowser::osIdle;
    }));
    Settle();
  }

  // Runs the walk of seed for steps steps; prints the figures.
  void RunWalk(uint32_t seed, int steps) {
    TChecker checker(*form, dir->Path(), appfixture::ProgramLogFile());
    walk::TWalker walker(*form, checker, seed, dir->Path() / "walk");
    QElapsedTimer clock;
    clock.start();
    const bool clean = walker.Run(steps);
    std::printf("walk: seed %u, steps %d, invariant checks %lld, time %.1f s%s\n", seed, walker.StepsDone(),
                static_cast<long long>(checker.Checks()), clock.elapsed() / 1000.0, clean ? "" : ", FAILED");
    std::fflush(stdout);
    EXPECT_TRUE(clean) << walker.Report();
  }

  inline static fs::path photos;
};

// Seed 1 selects a text whose font the panel then wrote back into it.
TEST_F(Walk, Seed1) { RunWalk(1, StepsFromEnvironment(DefaultSteps)); }
TEST_F(Walk, Seed2) { RunWalk(2, StepsFromEnvironment(DefaultSteps)); }
TEST_F(Walk, Seed3) { RunWalk(3, StepsFromEnvironment(DefaultSteps)); }

// A design of another shop mixes units: a click on the middle of each object
// of its page selects that object, whatever the units of page and object.
TEST_F(Walk, EveryObjectOfAMixedUnitPageIsSelectedByAClick) {
  const uint8_t unitsOfPhotos[] = {unmm, unCm, unInch, unPix};
  for (const uint8_t pageUnit : {uint8_t(unInch), uint8_t(unmm)}) {
    SCOPED_TRACE("page unit " + std::to_string(pageUnit));
    // A new page with a text, then four photos on empty places well apart
    // (found by the test's own mapping), then a frame.
    Click(*E().Btn_Page_Next);
    Click(*E().Btn_Page_Add);
    ASSERT_EQ(PxDoc->CurPage, 2);
    ASSERT_EQ(PageObjCount(Page()), 0);
    Click(*E().Btn_Menu_03_Text);
    Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
    Type("Summer");
    Click(*E().Btn_Text_Add);
    ASSERT_EQ(PageObjCount(Page()), 1);
    std::vector<TPoint> spots;
    const TRect page{int32_t(PxView.PageRect.Left), int32_t(PxView.PageRect.Top), int32_t(PxView.PageRect.Right),
                     int32_t(PxView.PageRect.Bottom)};
    for (int32_t y = page.Top + 40; y < page.Bottom - 40 && spots.size() < 4; y += 8)
      for (int32_t x = page.Left + 40; x < page.Right - 40 && spots.size() < 4; x += 8) {
        bool free = x < OV().Width() - 40 && y < OV().Height() - 40;
        for (int32_t o = 0; o < PageObjCount(Page()) && free; ++o) {
          if (Page().Objs[o].Attr == paImgB || !Page().Objs[o].Visible) continue;
          const TRect b = walk::ViewBoundsOf(Page(), o);
          free = x < b.Left - 45 || x > b.Right + 45 || y < b.Top - 35 || y > b.Bottom + 35;
        }
        for (const TPoint& p : spots) free = free && (std::abs(p.X - x) > 70 || std::abs(p.Y - y) > 60);
        if (free) spots.push_back(TPoint{x, y});
      }
    ASSERT_EQ(spots.size(), 4u) << "room for four photos on the page";
    std::vector<int32_t> photos;
    for (size_t i = 0; i < spots.size(); ++i) {
      ASSERT_TRUE(walk::DragPhotoOnto(int32_t(i) + 1, spots[i]));
      ASSERT_EQ(Page().Objs[PageObjCount(Page()) - 1].Attr, paImgS);
      photos.push_back(PageObjCount(Page()) - 1);
    }
    // As the other shop stores it: opened from its file.
    const uint8_t others[] = {unmm, unCm, unInch};
    walk::SetPageUnits(Page(), pageUnit, [&](int32_t o) {
      const auto it = std::find(photos.begin(), photos.end(), o);
      return it != photos.end() ? unitsOfPhotos[it - photos.begin()] : others[o % 3];
    });
    const int32_t shown = PxDoc->CurPage;
    const std::string file = (dir->Path() / "mixed-units.qfd").string();
    ASSERT_TRUE(OV().SaveToFile(file, E().Previews, 2, nullptr, true));
    E().ResetDocument();
    E().OpenDesign(file);
    ASSERT_TRUE(PumpUntil([] { return !Form_Editor->OV->Dirty(); }));
    for (int i = 0; i < shown; ++i) Click(*E().Btn_Page_Next);
    ASSERT_EQ(PxDoc->CurPage, shown);
    ASSERT_TRUE(PumpUntil([] { return !Form_Editor->OV->Dirty(); }));
    ASSERT_EQ(Page().Dim.Unit, pageUnit);
    int32_t clicked = 0, photosClicked = 0;
    for (int32_t o = 0; o < PageObjCount(Page()); ++o) {
      const TPxObjRec& obj = Page().Objs[o];
      if (!obj.Visible || obj.Attr == paImgB || obj.Attr == paNone) continue;
      const TRect b = walk::ViewBoundsOf(Page(), o);
      // A text is drawn in the box laid out from its first point (unturned here).
      const TPoint mid = obj.Attr == paText ? TPoint{b.Left + 6, b.Top + 6}
                                            : TPoint{(b.Left + b.Right) / 2, (b.Top + b.Bottom) / 2};
      bool covered = mid.X < 20 || mid.Y < 20 || mid.X > OV().Width() - 20 || mid.Y > OV().Height() - 20;
      for (int32_t q = o + 1; q < PageObjCount(Page()) && !covered; ++q) {
        const TRect c = walk::ViewBoundsOf(Page(), q);
        covered = Page().Objs[q].Visible && Page().Objs[q].Attr != paNone && mid.X >= c.Left - 8 &&
                  mid.X <= c.Right + 8 && mid.Y >= c.Top - 8 && mid.Y <= c.Bottom + 8;
      }
      if (covered) continue;
      // Away from any selection first, so the click is a plain selection.
      const int32_t aside = PxView.PageRect.Right + 12 < OV().Width() - 30 ? int32_t(PxView.PageRect.Right) + 12
                                                                            : int32_t(PxView.PageRect.Left) - 12;
      Click(OV(), TPoint{aside, mid.Y});
      Click(OV(), mid);
      ++clicked;
      photosClicked += std::find(photos.begin(), photos.end(), o) != photos.end();
      EXPECT_EQ(OV().InxObj, o) << "object " << o << " of kind " << int(obj.Attr) << " in unit " << int(obj.PtUnit)
                                << " (slot 0 in " << int(obj.PiPs[0].PtUnit) << ") at (" << mid.X << ", " << mid.Y << ")";
    }
    EXPECT_EQ(photosClicked, 4);
    EXPECT_GE(clicked, 5);
    if (HasFailure()) return;
    SetUp();
    if (HasFatalFailure()) return;
  }
}

// BREVANO_WALK_SEED replays (or, with more steps, lengthens) one walk.
TEST_F(Walk, FromTheEnvironment) {
  const char* given = std::getenv("BREVANO_WALK_SEED");
  if (!given || !*given) GTEST_SKIP() << "BREVANO_WALK_SEED is not set";
  RunWalk(static_cast<uint32_t>(std::strtoul(given, nullptr, 10)), StepsFromEnvironment(DefaultSteps));
}

}  // namespace
