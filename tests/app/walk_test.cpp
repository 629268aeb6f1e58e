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
  }

  // The shop's 11-page album with the photo folder in the browser.
  void SetUp() override {
    AlbumInEditor::SetUp();
    if (HasFatalFailure()) return;
    Form_Editor->ShellTreeHistory(photos.string());
    ASSERT_TRUE(PumpUntil([] {
      return Form_Editor->BrowserAll->GetFileCount() == 8 &&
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

// BREVANO_WALK_SEED replays (or, with more steps, lengthens) one walk.
TEST_F(Walk, FromTheEnvironment) {
  const char* given = std::getenv("BREVANO_WALK_SEED");
  if (!given || !*given) GTEST_SKIP() << "BREVANO_WALK_SEED is not set";
  RunWalk(static_cast<uint32_t>(std::strtoul(given, nullptr, 10)), StepsFromEnvironment(DefaultSteps));
}

}  // namespace
