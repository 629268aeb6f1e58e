// A long working day in one process against the bundled shop: each cycle
// downloads a design (the shop's one of small pages), places four photos
// into the frames of one page, adds a text and saves as page pictures; then
// downloads again, edits the same way and uploads, all through the shop's
// pages and the editor's own entry points. The saved design and the shop's
// upload are read back with the document reader and must hold the edited
// pages, the four photos byte for byte and the text. Every cycle counts the
// entries of each folder the program writes (Temp, Editor, Order, the rest
// of the data folder, the system temp folder) and fails when one is missing
// or keeps more than it should. Every 10 cycles it prints resident memory,
// open descriptors and threads of the program and of the web engine's
// processes, the cycle's time, the program's processor time in it and the
// load average. BREVANO_SOAK_CYCLES sets the number of cycles
// (scripts/soak.sh); the figures are compared as medians over windows of
// 100 cycles (a quarter of a shorter run): every window from the third on
// against the second (the wall time is printed only, it follows the load).
#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "document/page_view.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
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
#include <QThreadPool>
#include <QWidget>
#include <gtest/gtest.h>

#include <malloc.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ctime>
#include <filesystem>
#include <map>
#include <set>
#include <unistd.h>

using namespace shoptest;

namespace {

namespace fs = std::filesystem;
using appfixture::DropFromFileManager;
using appfixture::PumpUntil;

struct TFigures {
  int Cycle = 0;
  double RssMb = 0;
  int Fds = 0, Threads = 0;
  int WebProcesses = 0, WebFds = 0, WebThreads = 0;
  double WebRssMb = 0;
  double Ms = 0, CpuMs = 0, Load = 0;
};

// Entries in folder; -1 when it cannot be read (missing).
int CountEntries(const fs::path& folder) {
  int n = 0;
  std::error_code ec;
  auto it = fs::directory_iterator(folder, ec);
  if (ec) return -1;
  for (; !ec && it != fs::directory_iterator(); it.increment(ec)) ++n;
  return ec ? -1 : n;
}

// This process's threads, and of them those of Qt's global pool: that pool
// grows as its work asks, up to its maximum, and lets idle ones go after
// its expiry, so it is bounded, not counted as drift.
int CountThreads(int& pooled) {
  int n = 0;
  pooled = 0;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc/self/task", ec); !ec && it != fs::directory_iterator();
       it.increment(ec)) {
    ++n;
    std::string name = testsupport::ReadFileBytes(it->path() / "comm");
    if (name.rfind("Thread (pooled)", 0) == 0) ++pooled;
  }
  return ec ? -1 : n;
}

// Files and folders below folder, those below the skipped folders left out;
// -1 when it cannot be read.
int CountTree(const fs::path& folder, const std::vector<fs::path>& skipped) {
  int n = 0;
  std::error_code ec;
  auto it = fs::recursive_directory_iterator(folder, ec);
  if (ec) return -1;
  for (; !ec && it != fs::recursive_directory_iterator(); it.increment(ec)) {
    const fs::path p = it->path().lexically_normal();
    if (std::find(skipped.begin(), skipped.end(), p) != skipped.end()) {
      it.disable_recursion_pending();
      continue;
    }
    ++n;
  }
  return ec ? -1 : n;
}

double ResidentMb(const std::string& pid = "self") {
  long pages = 0, resident = 0;
  if (std::FILE* f = std::fopen(("/proc/" + pid + "/statm").c_str(), "r")) {
    if (std::fscanf(f, "%ld %ld", &pages, &resident) != 2) resident = 0;
    std::fclose(f);
  }
  return static_cast<double>(resident) * static_cast<double>(::sysconf(_SC_PAGESIZE)) / (1024.0 * 1024.0);
}

// The web engine's processes: every descendant of this one whose name
// begins "QtWebEngine", with their resident memory, descriptors and threads.
void WebEngineFigures(TFigures& f) {
  std::map<int, int> parent;
  std::map<int, std::string> name;
  std::error_code ec;
  for (auto it = fs::directory_iterator("/proc", ec); !ec && it != fs::directory_iterator(); it.increment(ec)) {
    const int pid = std::atoi(it->path().filename().c_str());
    if (pid <= 0) continue;
    const std::string stat = testsupport::ReadFileBytes(it->path() / "stat");
    const size_t open = stat.find('('), close = stat.rfind(')');
    if (open == std::string::npos || close == std::string::npos || close + 4 >= stat.size()) continue;
    name[pid] = stat.substr(open + 1, close - open - 1);
    parent[pid] = std::atoi(stat.c_str() + close + 4);  // after ") S "
  }
  std::set<int> family{static_cast<int>(::getpid())};
  for (bool grew = true; grew;) {
    grew = false;
    for (const auto& [pid, up] : parent)
      if (family.count(up) && family.insert(pid).second) grew = true;
  }
  for (int pid : family) {
    if (name[pid].rfind("QtWebEngine", 0) != 0) continue;
    const std::string p = std::to_string(pid);
    ++f.WebProcesses;
    f.WebRssMb += ResidentMb(p);
    f.WebFds += std::max(0, CountEntries("/proc/" + p + "/fd"));
    f.WebThreads += std::max(0, CountEntries("/proc/" + p + "/task"));
  }
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  const size_t n = v.size();
  return n % 2 ? v[n / 2] : (v[n / 2 - 1] + v[n / 2]) / 2;
}

// The median of a figure over cycles from+1 .. to.
double WindowMedian(const std::vector<TFigures>& figures, int from, int to, double (*of)(const TFigures&)) {
  std::vector<double> v;
  for (const TFigures& f : figures)
    if (f.Cycle > from && f.Cycle <= to) v.push_back(of(f));
  return Median(v);
}

// A page record as stored: the memory-only picture handles are 0.
std::string StoredPage(const TPxPageRec& page) {
  auto copy = std::make_unique<TPxPageRec>(page);
  for (TPxObjRec& o : copy->Objs)
    for (TPxPiPRec& p : o.PiPs) {
      p.Bmp = 0;
      p.Msk = 0;
    }
  return std::string(reinterpret_cast<const char*>(copy.get()), sizeof(TPxPageRec));
}

// What the customer made of the design: its pages as they are stored, and
// the text of the text object added to the framed page.
struct TEdited {
  std::vector<std::string> Pages;
  std::u16string Text;
};

TEdited Edited(const TPxDocRec& doc, int32_t framed) {
  TEdited e;
  for (int32_t i = 0; i < doc.PageCount; ++i) e.Pages.push_back(StoredPage(doc.Pages[i]));
  const TPxPageRec& page = doc.Pages[framed];
  const TPxObjRec& text = page.Objs[PageObjCount(page) - 1];
  e.Text = PxWStrToU16(text.TextInfo.Text);
  return e;
}

// Empty when the design file reads back as the edited design: every page
// as it was, the framed page's four frames holding the four photos byte for
// byte, one each, and the added text.
std::string CheckDesign(const fs::path& file, const TEdited& edited, int32_t framed,
                        const std::vector<std::string>& photos, TPxDocRec& doc) {
  TObjFileDB store(nullptr);
  uint8_t product = 0;
  if (!LoadQfdFile(file.string(), doc, store, 0, product, nullptr, nullptr, nullptr))
    return file.filename().string() + " does not load";
  if (doc.PageCount != static_cast<int32_t>(edited.Pages.size()))
    return std::to_string(doc.PageCount) + " pages, edited " + std::to_string(edited.Pages.size());
  for (int32_t i = 0; i < doc.PageCount; ++i)
    if (StoredPage(doc.Pages[i]) != edited.Pages[static_cast<size_t>(i)]) return "page " + std::to_string(i) + " differs";
  const TPxPageRec& page = doc.Pages[framed];
  std::vector<int> found;
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    if (!page.Objs[o].Include_Imgs) continue;
    std::string name;
    TMemoryStream picture;
    if (!store.GetData(page.Objs[o].PiPs[0].ImgID, name, &picture, nullptr))
      return "frame " + std::to_string(o) + " holds no picture";
    const auto at = std::find(photos.begin(), photos.end(), picture.AsString());
    if (at == photos.end()) return "frame " + std::to_string(o) + " holds a picture that is none of the photos";
    found.push_back(static_cast<int>(at - photos.begin()));
  }
  std::sort(found.begin(), found.end());
  if (found != std::vector<int>{0, 1, 2, 3}) return std::to_string(found.size()) + " photos in the frames";
  const TPxObjRec& text = page.Objs[PageObjCount(page) - 1];
  if (edited.Text.empty() || PxWStrToU16(text.TextInfo.Text) != edited.Text)
    return "the text differs";
  return "";
}

// The program's own processor time (all its threads; not the web view's processes).
double CpuMs() {
  timespec t{};
  clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
  return static_cast<double>(t.tv_sec) * 1000.0 + static_cast<double>(t.tv_nsec) / 1e6;
}

// Sanitized builds run each cycle several times slower; a short run still
// shows leftovers and drift within the test's time-out.
#if defined(__SANITIZE_ADDRESS__)
constexpr int DefaultSoakCycles = 5;
#else
constexpr int DefaultSoakCycles = 20;
#endif

TEST(Soak, CyclesOfTheCustomersRoadLeaveNothingBehind) {
  // The allocator keeps an arena for each thread that allocates: with the
  // view's tiles drawn on the kept threads, what their arenas hold grows
  // over a hundred cycles and more (300 to 375 MB in 90) while nothing
  // leaks (flat at 266 MB with two arenas). Two arenas, so that the figures
  // show leaks and not the arenas filling.
  mallopt(M_ARENA_MAX, 2);
  const char* given = std::getenv("BREVANO_SOAK_CYCLES");
  const int cycles = given && std::atoi(given) > 0 ? std::atoi(given) : DefaultSoakCycles;
  testsupport::TempDir dir;
  // The system temp folder of the program and its web engine is one of its
  // own, so that what they leave there is counted and nothing else.
  const fs::path systemTemp = dir / "tmp";
  fs::create_directories(systemTemp);
  const char* oldTemp = std::getenv("TMPDIR");
  const std::string keptTemp = oldTemp ? oldTemp : "";
  setenv("TMPDIR", systemTemp.c_str(), 1);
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

  std::vector<std::string> photoBytes;
  for (const std::string& p : photos) photoBytes.push_back(testsupport::ReadFileBytes(p));
  std::unique_ptr<TPxDocRec> readBack(new TPxDocRec);
  const fs::path uploads = dir / "shop/uploads";
  const fs::path data = StartupSettings.DataFolder;
  const auto folder = [](const std::string& p) { return fs::path(p).lexically_normal().parent_path(); };  // "x/" to "x"
  const std::vector<fs::path> counted = {folder(PathWSs.Temp), folder(PathWSs.Editor), folder(PathWSs.Order)};
  std::set<fs::path> seenUploads;
  std::time_t lastUpload = 0;
  // Counts that must stay as the first cycle left them.
  int editorFirst = -1, dataFirst = -1, tempFirst = -1;

  std::vector<TFigures> figures;
  for (int cycle = 1; cycle <= cycles; ++cycle) {
    const auto start = std::chrono::steady_clock::now();
    const double cpuStart = CpuMs();
    // Edited and saved as page pictures.
    ASSERT_TRUE(goHome()) << cycle;
    ASSERT_TRUE(download()) << cycle;
    const int32_t pages = editor.OV->CountPages(0);
    ASSERT_EQ(fill(), "") << cycle;
    const TEdited saved = Edited(*PxDoc, framed);
    ASSERT_EQ(static_cast<int32_t>(saved.Pages.size()), pages) << cycle;
    ASSERT_TRUE(goHome()) << cycle;
    {
      testsupport::TDialogAnswers answers;
      answers.Queue(IDOK, (out / "soak.jpg").string(), 1);
      click("save");
      ASSERT_TRUE(at(message + "edit::order::Y", 120000)) << cycle << " " << form->Web->LocationURL();
    }
    ASSERT_EQ(CountEntries(out), pages) << cycle;
    ASSERT_EQ(CheckDesign(fs::path(PathWSs.Order) / "cards01_soak.qfd", saved, framed, photoBytes, *readBack), "")
        << cycle << " saved design";
    fs::remove_all(out);
    fs::create_directories(out);

    // Edited again and uploaded: the shop holds what was edited.
    ASSERT_TRUE(goHome()) << cycle;
    ASSERT_TRUE(download()) << cycle;
    ASSERT_EQ(fill(), "") << cycle;
    const TEdited sent = Edited(*PxDoc, framed);
    ASSERT_TRUE(goHome()) << cycle;
    // The Order copy is named to the second: a cycle quicker than that would
    // replace the last one, which no customer's two uploads can do.
    PumpUntil([&] { return std::time(nullptr) != lastUpload; }, 2000);
    click("upload");
    ASSERT_TRUE(PumpUntil([&] { return form->Web->LocationURL().find("msg=edit::upload::") != std::string::npos &&
                                       !form->Web->Busy() && !form->CommandBusy(); }, 120000))
        << cycle << " " << form->Web->LocationURL();
    lastUpload = std::time(nullptr);
    ASSERT_NE(form->Web->LocationURL().find("msg=edit::upload::Y"), std::string::npos) << cycle;
    std::vector<fs::path> fresh;
    for (const auto& e : fs::directory_iterator(uploads))
      if (e.is_regular_file() && seenUploads.insert(e.path()).second) fresh.push_back(e.path());
    ASSERT_EQ(fresh.size(), 1u) << cycle << " new uploads";
    ASSERT_EQ(CheckDesign(fresh[0], sent, framed, photoBytes, *readBack), "") << cycle << " upload";

    TFigures f;
    f.Cycle = cycle;
    f.Ms = std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - start).count();
    f.CpuMs = CpuMs() - cpuStart;
    if (double load[1]; getloadavg(load, 1) == 1) f.Load = load[0];
    f.RssMb = ResidentMb();
    f.Fds = CountEntries("/proc/self/fd");
    int pooled = 0;
    f.Threads = CountThreads(pooled) - pooled;
    EXPECT_LE(pooled, QThreadPool::globalInstance()->maxThreadCount()) << cycle << " pooled threads";
    WebEngineFigures(f);
    figures.push_back(f);

    // Leftovers, folder by folder; a folder that is not there fails too.
    const int temp = CountEntries(PathWSs.Temp), editorFiles = CountEntries(PathWSs.Editor),
              order = CountEntries(PathWSs.Order), dataFiles = CountTree(data, counted),
              systemFiles = CountEntries(systemTemp);
    ASSERT_GE(std::min({temp, editorFiles, order, dataFiles, systemFiles}), 0)
        << cycle << ": a counted folder is missing (Temp " << temp << ", Editor " << editorFiles << ", Order " << order
        << ", data " << dataFiles << ", system temp " << systemFiles << ")";
    if (cycle == 1) editorFirst = editorFiles, dataFirst = dataFiles, tempFirst = systemFiles;
    EXPECT_EQ(temp, 0) << cycle << " Temp";
    EXPECT_EQ(editorFiles, editorFirst) << cycle << " Editor";
    // One design kept per upload, and the one the saves replace each time.
    EXPECT_EQ(order, cycle + 1) << cycle << " Order";
    EXPECT_EQ(dataFiles, dataFirst) << cycle << " data folder";
    EXPECT_LE(systemFiles, tempFirst) << cycle << " system temp";
    if (cycle % 10 == 0 || cycle == cycles) {
      std::printf("cycle %5d  rss %7.1f MB  fds %4d  threads %3d  web %d: rss %7.1f MB fds %4d threads %3d  "
                  "temp %d editor %d order %5d data %d systemp %d  time %6.0f ms  cpu %6.0f ms  load %5.1f\n",
                  cycle, f.RssMb, f.Fds, f.Threads, f.WebProcesses, f.WebRssMb, f.WebFds, f.WebThreads, temp,
                  editorFiles, order, dataFiles, systemFiles, f.Ms, f.CpuMs, f.Load);
      std::fflush(stdout);
    }
  }

  // Each upload design in Order is one of the shop's uploads, byte for byte.
  std::multimap<uintmax_t, fs::path> uploaded;
  for (const auto& e : fs::directory_iterator(uploads))
    if (e.is_regular_file()) uploaded.emplace(e.file_size(), e.path());
  int designs = 0, matched = 0;
  for (const auto& e : fs::directory_iterator(PathWSs.Order)) {
    if (e.path().filename() == "cards01_soak.qfd") continue;  // read back every cycle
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
  EXPECT_EQ(matched, cycles) << "every upload is a kept design";
  EXPECT_TRUE(uploaded.empty()) << uploaded.size() << " uploads with no kept design";

  // Drift: medians over windows, each from the third on against the second
  // (the first holds the warm-up). Windows of fewer than 5 cycles are too
  // noisy to compare (the short sanitized run).
  const int window = cycles >= 200 ? 100 : cycles / 4;
  const int windows = window > 0 ? cycles / window : 0;
  if (window >= 5 && windows >= 3) {
    struct TDrift {
      const char* what;
      double (*of)(const TFigures&);
      double factor, plus;  // allowed: base * factor + plus
      bool longRuns = false;  // compared only over windows of 50 cycles or more
      double shortFactor = 0;  // in place of factor over windows under 50 cycles
    } drifts[] = {
        // Caches and the allocator's arenas still fill over the first 15 or
        // so cycles, which the second window of a short run does not cover.
        {"memory MB", [](const TFigures& f) { return f.RssMb; }, 1.05, 0, false, 1.10},
        // A connection or a worker may be open at the moment of counting:
        // two more are no drift, a leak is one or more per cycle.
        {"descriptors", [](const TFigures& f) { return double(f.Fds); }, 1, 2},
        {"threads", [](const TFigures& f) { return double(f.Threads); }, 1, 2},
        // The processor time per cycle of a shared machine steps by 10-20 %
        // with the other work on it; a drift shows as more than that, and
        // only over long windows.
        {"cpu ms", [](const TFigures& f) { return f.CpuMs; }, 1.25, 0, true},
        {"web processes", [](const TFigures& f) { return double(f.WebProcesses); }, 1, 0},
        {"web memory MB", [](const TFigures& f) { return f.WebRssMb; }, 1.10, 0},
        {"web descriptors", [](const TFigures& f) { return double(f.WebFds); }, 1, 4},
        {"web threads", [](const TFigures& f) { return double(f.WebThreads); }, 1, 4},
        {"time ms", [](const TFigures& f) { return f.Ms; }, 0, 0},  // printed only
        {"load", [](const TFigures& f) { return f.Load; }, 0, 0},   // printed only
    };
    for (const TDrift& d : drifts) {
      std::printf("%-16s", d.what);
      const double base = WindowMedian(figures, window, 2 * window, d.of);
      for (int w = 0; w < windows; ++w) {
        const double m = WindowMedian(figures, w * window, (w + 1) * window, d.of);
        std::printf(" %8.1f", m);
        if (w >= 2 && d.factor > 0 && (window >= 50 || !d.longRuns)) {
          const double factor = window < 50 && d.shortFactor > 0 ? d.shortFactor : d.factor;
          EXPECT_LE(m, base * factor + d.plus)
              << d.what << ": median of cycles " << w * window + 1 << "-" << (w + 1) * window << " against "
              << window + 1 << "-" << 2 * window;
        }
      }
      std::printf("\n");
    }
    std::fflush(stdout);
  }

  form.reset();
  SetShellOpenRecorder({});
  FinalizeDebugLog();
  if (oldTemp) setenv("TMPDIR", keptTemp.c_str(), 1);
  else unsetenv("TMPDIR");
}

}  // namespace
