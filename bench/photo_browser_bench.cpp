// Folder loads of the photo browser: 10,000 generated 640 x 480 JPEGs (some
// portrait; 3,500 listed) in a 1600 x 1000 offscreen browser at ThumbSize 80
// and 145. Each figure beside its reference, measured in the same run:
//   grid_ready_s   writing the folder to the first painted grid, every cell
//                  present              vs  listing and stat'ing (POSIX)
//   cold_vs_turbo  a cold load          vs  libjpeg-turbo scaled decodes
//   warm_speedup   the cold load        /   a load from the cache
//   paint_*_ms     a paint per wheel step during and after the load (median,
//                  worst)               vs  QPainter drawing the same cells
// and the process' max RSS. With BREVANO_BENCH_LARGE=1 also 1,000 generated
// 12 MP photos, cold (after an untimed load), on all cores and on one (one
// worker and the load's thread), against vipsthumbnail run with one process
// per core (xargs -P) when it is installed; "all_cores_used" and
// "one_core_used" tell the cores the process had.
#include <benchmark/benchmark.h>
#include <dirent.h>
#include <sched.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <turbojpeg.h>

#include <QApplication>
#include <QImage>
#include <QPainter>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/language_texts.h"
#include "imaging/jpeg_codec.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "photos/thumbnail_pool.h"
#include "platform/cores.h"

using namespace VCL_PhotoBrowser;
namespace fs = std::filesystem;

namespace {

using Clock = std::chrono::steady_clock;
double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

QApplication& App() {
  static int argc = 1;
  static char arg0[] = "photo_browser_bench";
  static char* argv[] = {arg0, nullptr};
  static QApplication* app = [] {
    // A desktop-sized screen: the browser's view is bounded by its screen
    // (the offscreen default is 800 x 800).
    const std::string config = (fs::temp_directory_path() / "brevano-bench-screen.json").string();
    {
      std::ofstream f(config);
      f << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
        << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
    }
    qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str());
    auto* a = new QApplication(argc, argv);
    InitializeLanguageTexts();
    return a;
  }();
  return *app;
}

using bench::Photo;

// count photos of w x h (every seventh portrait) in a folder of their own.
const std::string& Folder(const char* name, int count, int w, int h) {
  static std::vector<std::pair<std::string, std::string>> made;
  for (const auto& m : made)
    if (m.first == name) return m.second;
  const std::string dir = (fs::temp_directory_path() / ("brevano-bench-" + std::string(name))).string();
  fs::create_directories(dir);
  std::vector<std::thread> workers;
  const int n = int(AllowedCores());
  for (int t = 0; t < n; ++t)
    workers.emplace_back([&, t] {
      for (int i = t; i < count; i += n) {
        char file[64];
        std::snprintf(file, sizeof file, "/IMG_%05d.jpg", i);
        if (fs::exists(dir + file)) continue;
        const bool portrait = i % 7 == 3;
        const TBitmap32 p = Photo(portrait ? h : w, portrait ? w : h, i);
        SaveJpegFile(&p, dir + file, 85);
      }
    });
  for (auto& t : workers) t.join();
  made.push_back({name, dir});
  return made.back().second;
}

// The browser keeps its cache under the dot name in a writable folder.
void DropCache(const std::string& dir) {
  std::error_code ec;
  fs::remove(dir + "/.quillfen.qfc", ec);
}

double ListAndStatSeconds(const std::string& dir) {
  const auto start = Clock::now();
  DIR* d = opendir(dir.c_str());
  int n = 0;
  while (dirent* e = readdir(d)) {
    struct stat st;
    if (stat((dir + "/" + e->d_name).c_str(), &st) == 0 && S_ISREG(st.st_mode)) ++n;
  }
  closedir(d);
  benchmark::DoNotOptimize(n);
  return Seconds(start);
}

double TurboSeconds(const std::vector<std::string>& files, int thumb) {
  tjhandle h = tjInitDecompress();
  std::vector<uint8_t> pixels;
  const auto start = Clock::now();
  for (const std::string& f : files) {
    std::ifstream in(f, std::ios::binary);
    std::vector<uint8_t> jpeg((std::istreambuf_iterator<char>(in)), {});
    int w = 0, hh = 0, sub = 0, cs = 0;
    if (tjDecompressHeader3(h, jpeg.data(), jpeg.size(), &w, &hh, &sub, &cs) != 0) continue;
    int denom = 1;
    // The square thumbnail needs the short side at the thumbnail size.
    while (denom < 8 && std::min(w, hh) / (denom * 2) >= thumb) denom *= 2;
    const tjscalingfactor sf{1, denom};
    const int sw = TJSCALED(w, sf), sh = TJSCALED(hh, sf);
    pixels.resize(size_t(sw) * sh * 4);
    tjDecompress2(h, jpeg.data(), jpeg.size(), pixels.data(), sw, 0, sh, TJPF_BGRA, TJFLAG_FASTDCT);
  }
  tjDestroy(h);
  return Seconds(start);
}

struct TLoadFigures {
  double GridReady = 0, Total = 0;
  std::vector<double> PaintsDuring;
};

// A timed load has no probes: the workers would make cells ahead while
// the GUI thread paints for the bench. A probed one gives the grid-ready
// time and paints per wheel step (its total leaves out the probes).
TLoadFigures Load(TPhoto_Browser& b, const std::string& dir, bool probed) {
  TLoadFigures f;
  const auto start = Clock::now();
  double probes = 0;
  int step = 0;
  if (probed) b.OnPrepare = [&](TComponent*, int32_t total, int32_t cur) {
    if (cur == 1) {
      const auto p = Clock::now();
      b.Refresh();  // the grid drawn, not the buffer of an earlier paint
      b.PaintToSurface();
      f.GridReady = Seconds(start);
      probes += Seconds(p);
    }
    if (cur % 50 == 0 && cur < total) {
      const auto p = Clock::now();
      b.DoMouseWheel(0, (step++ / 10) % 2 ? 120 : -120, TPoint{});
      b.PaintToSurface();
      f.PaintsDuring.push_back(Seconds(p) * 1000);
      probes += Seconds(p);
    }
  };
  b.RequestDirectory(dir);
  f.Total = Seconds(start) - probes;
  b.OnPrepare = nullptr;
  return f;
}

std::vector<double> PaintsAfter(TPhoto_Browser& b) {
  std::vector<double> ms;
  for (int i = 0; i < 100; ++i) {
    const auto p = Clock::now();
    b.DoMouseWheel(0, (i / 25) % 2 ? 120 : -120, TPoint{});
    b.PaintToSurface();
    ms.push_back(Seconds(p) * 1000);
  }
  return ms;
}

// QPainter drawing the visible cells of the grid into a QImage.
std::vector<double> ReferencePaints(TPhoto_Browser& b) {
  QImage target(1600, 1000, QImage::Format_RGB32);
  std::vector<QImage> cells;
  for (int32_t i = 1; i <= std::min(b.GetFileCount(), 200); ++i) {
    const TBitmap32* c = b.Images()->Peek(i);
    if (!c) continue;
    QImage img(c->Width(), c->Height(), QImage::Format_ARGB32);
    for (int y = 0; y < c->Height(); ++y) std::memcpy(img.scanLine(y), c->ScanLine(y), size_t(c->Width()) * 4);
    cells.push_back(img);
  }
  std::vector<double> ms;
  const int t = b.ThumbSize(), ch = b.CellHeight();
  const int cols = std::max(1, 1590 / (t + 10)), rows = 1000 / (ch + 10) + 2;
  for (int i = 0; i < 100 && !cells.empty(); ++i) {
    const auto p = Clock::now();
    QPainter painter(&target);
    painter.fillRect(target.rect(), Qt::white);
    const int shift = (i * 60) % (ch + 10);
    for (int r = 0; r < rows; ++r)
      for (int c = 0; c < cols; ++c)
        painter.drawImage(10 + c * (t + 10), 10 + r * (ch + 10) - shift, cells[size_t(r * cols + c) % cells.size()]);
    painter.end();
    ms.push_back(Seconds(p) * 1000);
  }
  return ms;
}

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}
double Worst(const std::vector<double>& v) { return v.empty() ? 0 : *std::max_element(v.begin(), v.end()); }

double MaxRssMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

void BM_FolderLoad(benchmark::State& state) {
  App();
  const int thumb = int(state.range(0));
  const std::string& dir = Folder("10000", 10000, 640, 480);
  const auto browser = [thumb] {
    auto b = std::make_unique<TPhoto_Browser>(nullptr);
    b->SetBounds(0, 0, 1600, 1000);
    b->SetCMYD_Active(false);
    b->SetFilter_Size(xTypes_Photo::psAll);
    b->ThumbStyle = xTypes_Photo::tsSquare;
    b->SetThumbSize(thumb);
    return b;
  };
  for (auto _ : state) {
    DropCache(dir);
    const TLoadFigures probed = Load(*browser(), dir, true);
    DropCache(dir);
    auto b = browser();
    const TLoadFigures cold = Load(*b, dir, false);
    const std::vector<double> after = PaintsAfter(*b);
    std::vector<std::string> files;
    b->GetAllFiles(files);
    const int32_t listed = b->GetFileCount();
    const std::vector<double> ref = ReferencePaints(*b);
    b.reset();  // the cache file is free again
    const double turbo = TurboSeconds(files, thumb);
    const double listing = ListAndStatSeconds(dir);
    const TLoadFigures warm = Load(*browser(), dir, false);
    state.counters["listed"] = listed;
    state.counters["grid_ready_s"] = probed.GridReady;
    state.counters["list_stat_s"] = listing;
    state.counters["cold_s"] = cold.Total;
    state.counters["cold_vs_turbo"] = cold.Total / turbo;
    state.counters["warm_s"] = warm.Total;
    state.counters["warm_speedup"] = cold.Total / warm.Total;
    state.counters["paint_during_med_ms"] = Median(probed.PaintsDuring);
    state.counters["paint_during_worst_ms"] = Worst(probed.PaintsDuring);
    state.counters["paint_after_med_ms"] = Median(after);
    state.counters["paint_after_worst_ms"] = Worst(after);
    state.counters["ref_paint_med_ms"] = Median(ref);
    state.counters["ref_paint_worst_ms"] = Worst(ref);
    state.counters["max_rss_mb"] = MaxRssMb();
  }
}

double VipsSeconds(const std::string& dir, int thumb, int procs) {
  if (std::system("command -v vipsthumbnail >/dev/null 2>&1") != 0) return 0;
  const std::string out = (fs::temp_directory_path() / "brevano-bench-vips").string();
  fs::create_directories(out);
  const std::string cmd = "cd '" + dir + "' && ls IMG_*.jpg | xargs -P " + std::to_string(procs) +
                          " -n 20 vipsthumbnail --size " + std::to_string(thumb) + " -o '" + out + "/%s.jpg'";
  const auto start = Clock::now();
  const int rc = std::system(cmd.c_str());
  const double t = Seconds(start);
  return rc == 0 ? t : 0;
}

void BM_LargePhotos(benchmark::State& state) {
  App();
  if (!std::getenv("BREVANO_BENCH_LARGE")) {
    state.SkipWithError("set BREVANO_BENCH_LARGE=1 for the 12 MP figure");
    return;
  }
  const std::string& dir = Folder("12mp", 1000, 4000, 3000);
  double cpu = 0;  // the process' CPU seconds of the last load
  auto cold = [&](int workers) {
    DropCache(dir);
    TThumbnailPool::MaxWorkers = workers;
    TPhoto_Browser b(nullptr);
    b.SetBounds(0, 0, 1600, 1000);
    b.SetCMYD_Active(false);
    b.SetFilter_Size(xTypes_Photo::psAll);
    b.SetThumbSize(145);
    rusage u0{}, u1{};
    getrusage(RUSAGE_SELF, &u0);
    const auto start = Clock::now();
    b.RequestDirectory(dir);
    const double t = Seconds(start);
    getrusage(RUSAGE_SELF, &u1);
    const auto sec = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) * 1e-6; };
    cpu = sec(u1.ru_utime) - sec(u0.ru_utime) + sec(u1.ru_stime) - sec(u0.ru_stime);
    return t;
  };
  // Both timed loads find the memory of cells and decodes faulted in, as
  // every load after the first does.
  cold(0);
  for (auto _ : state) {
    const int cores = TThumbnailPool::WorkerCount();
    const double all = cold(0);
    // Well below the core count: other processes had cores.
    state.counters["all_cores_used"] = cpu / all;
    const double allCpu = cpu;
    // One core: one worker, and the load's own thread on the same core
    // (the workers take the thread's core set).
    cpu_set_t was, one;
    sched_getaffinity(0, sizeof was, &was);
    CPU_ZERO(&one);
    CPU_SET(std::max(0, sched_getcpu()), &one);
    sched_setaffinity(0, sizeof one, &one);
    const double single = cold(1);
    sched_setaffinity(0, sizeof was, &was);
    state.counters["one_core_used"] = cpu / single;
    // The CPU time of the one-core load over that of the all-core one: the
    // scaling the cores the process had allowed.
    state.counters["cpu_efficiency"] = cpu / allCpu;
    TThumbnailPool::MaxWorkers = 0;
    const double vips = VipsSeconds(dir, 145, cores);
    state.counters["cores"] = cores;
    state.counters["all_cores_s"] = all;
    state.counters["one_core_s"] = single;
    state.counters["scaling_per_core"] = single / all / cores;
    if (vips > 0) {
      state.counters["vips_xargs_s"] = vips;
      state.counters["vs_vips"] = all / vips;
    }
  }
}

}  // namespace

BENCHMARK(BM_FolderLoad)->Arg(80)->Arg(145)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_LargePhotos)->Iterations(1)->Unit(benchmark::kMillisecond);
