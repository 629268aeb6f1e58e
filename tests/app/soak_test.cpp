// A long working day in one process against the bundled shop: each cycle
// downloads a design (the shop's one of small pages), places four photos into the frames of one page, adds
// a text, saves as page pictures, downloads again and uploads, all through
// the shop's pages and the editor's own entry points. Every 10 cycles it
// prints resident memory, open descriptors, threads, the files in Temp and
// Order, the cycle's time, the program's processor time in it and the load
// average; at the end the shop's uploads must be the saved designs byte for
// byte. BREVANO_SOAK_CYCLES sets the number of cycles (scripts/soak.sh);
// runs of 200 cycles or more also hold the figures at the end to those of
// cycle 100 (the processor time, not the wall time, which follows the load).
#include "app/editor_window.h"
#include "app/main_window.h"
#include "app/server_link.h"
#include "document/page_view.h"
#include "editor/obj_viewer.h"
#include "foundation/debug_log.h"
#include "imaging/jpeg_codec.h"
#include "platform/shell_open.h"
#include "platform/web_view.h"
#include "tests/app/drop_fixture.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QWidget>
#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <unistd.h>

using namespace shoptest;

namespace {

namespace fs = std::filesystem;
using appfixture::DropFromFileManager;
using appfixture::PumpUntil;

struct TFigures {
  int Cycle = 0;
  double RssMb = 0;
  int Fds = 0, Threads = 0, TempFiles = 0, OrderFiles = 0;
  double Ms = 0, CpuMs = 0, Load = 0;
};

int CountEntries(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator(folder, ec); !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return n;
}

double ResidentMb() {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen("/proc/self/statm", "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The program's own processor time (all its threads; not the web view's processes).
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

double Mean(const std::vector<TFigures>& figures, int from, int to, double TFigures::*field) {
  double sum = 0;
  int n = 0;
  for (const TFigures& f : figures)
    if (f.Cycle > from && f.Cycle <= to) {
      sum += f.*field;
      ++n;
    }
  return n ? sum / n : 0;
}

// Sanitized builds run each cycle several times slower; a short run still
// shows leftovers and drift within the test's time-out.
#if defined(__SANITIZE_ADDRESS__)
constexpr int DefaultSoakCycles = 5;
#else
constexpr int DefaultSoakCycles = 20;
#endif

TEST(Soak, CyclesOfTheCustomersRoadLeaveNothingBehind) {
  const char* given = std::getenv("BREVANO_SOAK_CYCLES");
  const int cycles = given && std::atoi(given) > 0 ? std::atoi(given) : DefaultSoakCycles;
  testsupport::TempDir dir;
  TShopProcess shop;
  ASSERT_TRUE(appfixture::StartAgainstShop(dir.Path(), shop));
  SetShellOpenRecorder([](const std::string&) {});
  const std::string logFile = appfixture::ProgramLogFile();

  auto form = std::make_unique<TForm_Brevano>(nullptr);
  form->SetBounds(0, 0, 1400, 900);
  form->Show();
  ASSERT_TRUE(PumpUntil(
      [&] {
        return form->StartupDone() &&
               testsupport::ReadFileBytes(logFile).find("[App] Web:Navi.Complete:") != std::string::npos;
      },
      60000));
  ASSERT_NE(Form_Editor, nullptr);
  TForm_Editor& editor = *Form_Editor;
  const auto at = [&](const std::string& url, int timeoutMs = 60000) {
    return PumpUntil([&] { return form->Web->LocationURL() == url && !form->Web->Busy() && !form->CommandBusy(); },
                     timeoutMs);
  };
  const auto click = [&](const std::string& id) { form->Web->RunScript("document.getElementById('" + id + "').click()"); };
  form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pw';"
                       "document.getElementById('login').click()");
  const std::string home = shop.Base + "/home.html?id=kim&pw=pw";
  ASSERT_TRUE(at(home)) << form->Web->LocationURL();
  const std::string message = shop.Base + "/message.html?id=kim&pw=pw&msg=";

  std::vector<std::string> photos;
  for (int i = 0; i < 4; ++i) {
    const TBitmap32 bmp = testsupport::Noise(320, 240, 31 + i);
    photos.push_back((dir / (std::string(1, char('a' + i)) + ".jpg")).string());
    ASSERT_TRUE(SaveJpegFile(&bmp, photos.back(), 90));
  }
  const fs::path out = dir / "out";
  fs::create_directories(out);
  constexpr int32_t framed = 4;  // the design's page with four frames

  const auto goHome = [&] {
    form->ShowPage(0);
    form->NavigateWebURL(home);
    return at(home);
  };
  const auto download = [&] {
    click("download-cards01");
    return PumpUntil([&] { return form->ActivePage() == 1 && !form->CommandBusy(); }) && !editor.IsDocEmpty();
  };
  // Empty when the page holds the four photos and the new text.
  const auto fill = [&]() -> std::string {
    editor.OV->GoToPage(framed, true, nullptr, nullptr, 0);
    editor.OVChange(framed);
    // The view lays the new page out on its next turn of the event loop.
    for (int i = 0; i < 5; ++i) QCoreApplication::processEvents();
    const TPxPageRec& page = PxDoc->Pages[framed];
    std::vector<int32_t> frames;
    for (int32_t o = 0; o < PageObjCount(page); ++o)
      if (page.Objs[o].Include_Imgs) frames.push_back(o);
    if (frames.size() != 4) return std::to_string(frames.size()) + " frames";
    // Each drop is handled after the file manager has been answered.
    for (size_t i = 0; i < frames.size(); ++i) {
      const TRect r = ObjPolyViewRect(PxView, PxDoc->Pages[framed], frames[i]);
      DropFromFileManager(editor.OV->Widget(), photos[i], TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2});
      int32_t count = 0, filled = 0;
      if (!PumpUntil([&] {
            editor.OV->CountFrames(framed, count, filled);
            return filled == static_cast<int32_t>(i + 1);
          }))
        return "photo " + std::to_string(i + 1) + " not placed in the frame at " + std::to_string(r.Left) + "," +
               std::to_string(r.Top) + " (" + std::to_string(filled) + " filled)";
    }
    const int32_t objects = PageObjCount(PxDoc->Pages[framed]);
    editor.Btn_Text_AddClick();
    if (PageObjCount(PxDoc->Pages[framed]) != objects + 1) return "no text added";
    return "";
  };

  std::vector<TFigures> figures;
  int32_t pages = 0;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    ASSERT_TRUE(goHome()) << cycle;
    ASSERT_TRUE(download()) << cycle;
    pages = editor.OV->CountPages(0);
    ASSERT_EQ(fill(), "") << cycle;
    ASSERT_TRUE(goHome()) << cycle;
    {
      testsupport::TDialogAnswers answers;
      answers.Queue(IDOK, (out / "soak.jpg").string(), 1);
      click("save");
      ASSERT_TRUE(at(message + "edit::order::Y", 120000)) << cycle << " " << form->Web->LocationURL();
    }
    ASSERT_EQ(CountEntries(out), pages) << cycle;
    fs::remove_all(out);
    fs::create_directories(out);
    ASSERT_TRUE(goHome()) << cycle;
    ASSERT_TRUE(download()) << cycle;
    ASSERT_TRUE(goHome()) << cycle;
    click("upload");
    ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL().find("msg=edit::upload::") != std::string::npos &&
                                       !form->Web->Busy() && !form->CommandBusy(); }, 120000))
        << cycle << " " << form->Web->LocationURL();
    ASSERT_NE(form->Web->LocationURL().find("msg=edit::upload::Y"), std::string::npos) << cycle;

    TFigures f;
    f.Cycle = cycle;
    f.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    f.CpuMs = CpuMs() - cpuStart;
    if (double load[1]; getloadavg(load, 1) == 1) f.Load = load[0];
    f.RssMb = ResidentMb();
    f.Fds = CountEntries("/proc/self/fd");
    f.Threads = CountEntries("/proc/self/task");
    f.TempFiles = CountEntries(PathWSs.Temp);
    f.OrderFiles = CountEntries(PathWSs.Order);
    figures.push_back(f);
    EXPECT_EQ(f.TempFiles, 0) << cycle;
    // The upload designs, and the one the saves replace each time.
    EXPECT_EQ(f.OrderFiles, cycle + 1) << cycle;
    if (cycle % 10 == 0 || cycle == cycles) {
      std::printf("cycle %5d  rss %7.1f MB  fds %4d  threads %3d  temp %d  order %5d  time %6.0f ms  cpu %6.0f ms  load %5.1f\n",
                  cycle, f.RssMb, f.Fds, f.Threads, f.TempFiles, f.OrderFiles, f.Ms, f.CpuMs, f.Load);
      std::fflush(stdout);
    }
  }

  // Each upload design in Order is one of the shop's uploads, byte for byte.
  std::multimap<uintmax_t, fs::path> uploaded;
  for (const auto& e : fs::directory_iterator(dir / "shop/uploads"))
    if (e.is_regular_file()) uploaded.emplace(e.file_size(), e.path());
  int designs = 0, matched = 0;
  for (const auto& e : fs::directory_iterator(PathWSs.Order)) {
    if (e.path().filename() == "cards01_soak.qfd") continue;
    ++designs;
    const std::string bytes = testsupport::ReadFileBytes(e.path());
    const auto [from, to] = uploaded.equal_range(e.file_size());
    for (auto it = from; it != to; ++it)
      if (testsupport::ReadFileBytes(it->second) == bytes) {
        ++matched;
        uploaded.erase(it);
        break;
      }
  }
  EXPECT_EQ(designs, cycles);
  EXPECT_EQ(matched, cycles) << "every upload is a saved design";
  EXPECT_TRUE(uploaded.empty()) << uploaded.size() << " uploads with no saved design";

  if (cycles >= 200) {
    const TFigures& at100 = figures[99];
    const TFigures& last = figures.back();
    const double early = Mean(figures, 100, 200, &TFigures::Ms), late = Mean(figures, cycles - 100, cycles, &TFigures::Ms);
    const double cpuEarly = Mean(figures, 100, 200, &TFigures::CpuMs),
                 cpuLate = Mean(figures, cycles - 100, cycles, &TFigures::CpuMs);
    const double loadEarly = Mean(figures, 100, 200, &TFigures::Load),
                 loadLate = Mean(figures, cycles - 100, cycles, &TFigures::Load);
    std::printf("memory  cycle 100 %.1f MB, cycle %d %.1f MB (%+.1f %%)\n", at100.RssMb, cycles, last.RssMb,
                100.0 * (last.RssMb / at100.RssMb - 1));
    std::printf("fds     cycle 100 %d, cycle %d %d\nthreads cycle 100 %d, cycle %d %d\n", at100.Fds, cycles, last.Fds,
                at100.Threads, cycles, last.Threads);
    std::printf("time    cycles 101-200 %.0f ms, last 100 %.0f ms (%+.1f %%); load %.1f and %.1f\n", early, late,
                100.0 * (late / early - 1), loadEarly, loadLate);
    std::printf("cpu     cycles 101-200 %.0f ms, last 100 %.0f ms (%+.1f %%)\n", cpuEarly, cpuLate,
                100.0 * (cpuLate / cpuEarly - 1));
    EXPECT_LE(last.RssMb, at100.RssMb * 1.05);
    EXPECT_EQ(last.Fds, at100.Fds);
    EXPECT_EQ(last.Threads, at100.Threads);
    // The program's own time per cycle stays flat; the wall time beside it
    // follows whatever else the machine runs.
    EXPECT_LE(cpuLate, cpuEarly * 1.10);
  }

  form.reset();
  SetShellOpenRecorder({});
  FinalizeDebugLog();
}

}  // namespace
