// Peak memory of an editing session: a 40-page design with 240 photos of
// 3000 x 2000 (JPEGs of about 2 MB, 6 a page) opened in the page editor,
// every page shown once, then a folder of 1,000 photos browsed in the photo
// browser. The session runs in a fresh process of this program; its peak
// (VmHWM) is set beside the 600 MB goal ("peak_vs_goal" < 1 meets it) and
// beside the same process right after start-up. The resident size after each
// step and the picture store's bytes (kept in its file, off the heap) are
// reported too. The design and the folder are made once under the system's
// temporary folder.
#include <benchmark/benchmark.h>
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>

#include <QApplication>
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <thread>
#include <vector>

#include "bench/bench_support.h"
#include "bench/qfd_strip.h"
#include "document/doc_ops.h"
#include "document/picture_store.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/language_texts.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"
#include "photos/photo_browser.h"
#include "platform/cores.h"

// The same program plays two parts. As the benchmark it prepares the design and folder once,
// starts itself again with "--session" and three paths, waits, and turns the figures that come
// back into counters. As the session it drives the viewer and then the photo browser, noting
// memory along the way, and writes its results to a text file. That file and the exit code are all
// that passes back. Making the photos therefore adds nothing to the measured peak, because that
// work happens in the parent.
extern char** environ;

namespace fs = std::filesystem;

namespace {

// MakeDesign and MakeFolder reuse files by name alone, so after changing a size or count here,
// delete the work folder or the old pictures are measured.
constexpr int32_t Pages = 40, PerPage = 6, PicW = 3000, PicH = 2000, FolderPhotos = 1000;
constexpr double GoalMb = 600;

fs::path WorkDir() { return fs::temp_directory_path() / "brevano-bench-memory"; }

// A photo with grain: JPEG bytes of about 2 MB, as a camera's reduced copy.
std::vector<uint8_t> GrainyJpeg(uint32_t seed) {
  TBitmap32 b = bench::Photo(PicW, PicH, int(seed));
  std::mt19937 rng(seed);
  for (int32_t y = 0; y < PicH; ++y) {
    uint8_t* row = b.ScanLine(y);
    // Noise of 0 to 31 is added to three bytes of each pixel and capped, so 240 + 31 gives 255
    // instead of wrapping to 15. The fourth byte stays as it was.
    for (int32_t x = 0; x < PicW * 4; ++x)
      if (x % 4 != 3) row[x] = uint8_t(std::min<uint32_t>(255u, uint32_t(row[x]) + uint32_t(rng() & 31)));
  }
  TMemoryStream jpeg;
  EncodeJpeg(b, jpeg, 90);
  return jpeg.TakeBytes();
}

std::string MakeDesign() {
  const fs::path name = WorkDir() / "design240.qfd";
  if (fs::exists(name)) return name.string();
  fs::create_directories(WorkDir());
  std::vector<std::vector<uint8_t>> photos(12);
  std::vector<std::thread> workers;
  // The vector already has its final size and each thread writes only its own element, so no lock
  // is needed.
  for (size_t i = 0; i < photos.size(); ++i) workers.emplace_back([&, i] { photos[i] = GrainyJpeg(uint32_t(i + 1)); });
  for (auto& t : workers) t.join();
  // The record is far too large for the stack, so it lives on the heap.
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  doc->PageCount = Pages;
  for (int32_t p = 0; p < Pages; ++p) {
    TPxPageRec& page = doc->Pages[p];
    page.Attr = ppaPageDouble;
    page.Dim = {unInch, {0, 0, 0}, 16, 8, 300};
    page.ObjCount = PerPage;
    for (int32_t o = 0; o < PerPage; ++o) {
      const int32_t id = store.Counter();
      // The 240 pictures share 12 sets of JPEG bytes: picture 13 uses photos[1]. Each is still
      // added under its own id and name.
      store.AddEncodedBytes(id, "photo" + std::to_string(p * PerPage + o) + ".jpg", fmtJpg,
                            photos[size_t(p * PerPage + o) % photos.size()], {});
      // Three columns by two rows on the 16 x 8 inch page. For o = 5, l = 0.3 + 2 * 5.2 = 10.7 and
      // t = 0.3 + 3.9 = 4.2, so the box ends at 15.7 by 7.6, inside the page.
      const float l = 0.3f + float(o % 3) * 5.2f, t = 0.3f + float(o / 3) * 3.9f;
      const TFQuad q = FQuad(l, t, l + 5.0f, t, l + 5.0f, t + 3.4f, l, t + 3.4f);
      TPxObjRec& obj = page.Objs[o];
      InitObjRec(obj, true);
      obj.Attr = paImgS;
      obj.Visible = 1;
      obj.PtUnit = unInch;
      obj.PtsCnt = 4;
      for (int k = 0; k < 4; ++k) obj.Pts[k] = q.P[k];
      obj.CtrlPt = FQuadCenter(q);
      TPxPiPRec& pip = obj.PiPs[0];
      pip.ImgID = id;
      pip.PtUnit = unInch;
      pip.DimWH = {float(PicW), float(PicH)};
      pip.ImgQuad = q;
      pip.WinQuad = q;
    }
  }
  bench::TStrip strip;
  const TBitmap32 preview(300, 150, pf32bit);
  // Saved under another name and renamed when complete, so an interrupted run leaves no
  // half-written file for the exists check above to accept.
  const std::string tmp = name.string() + ".part";
  SaveQfdFile(tmp, *doc, store, true, nullptr, qcLzh, &strip, &preview);
  fs::rename(tmp, name);
  return name.string();
}

std::string MakeFolder() {
  const fs::path dir = WorkDir() / "folder1000";
  fs::create_directories(dir);
  std::vector<std::thread> workers;
  const int n = int(AllowedCores());
  for (int t = 0; t < n; ++t)
    workers.emplace_back([&, t] {
      // Each thread strides by the thread count, so no two write the same file: with 8 threads,
      // thread 3 makes 3, 11, 19 and so on.
      for (int i = t; i < FolderPhotos; i += n) {
        char file[64];
        std::snprintf(file, sizeof file, "IMG_%05d.jpg", i);
        if (fs::exists(dir / file)) continue;
        const TBitmap32 p = i % 7 == 3 ? bench::Photo(1200, 1600, i) : bench::Photo(1600, 1200, i);
        SaveJpegFile(&p, (dir / file).string(), 85);
      }
    });
  for (auto& t : workers) t.join();
  fs::remove(dir / ".quillfen.qfc");  // every run browses the folder cold
  return dir.string();
}

// VmRSS or VmHWM of this process in MB.
double StatusMb(const char* key) {
  std::ifstream f("/proc/self/status");
  std::string line;
  // The key must include its colon. atof skips the padding after it and stops at the unit, so
  // 204800 kB gives 200.
  while (std::getline(f, line))
    if (line.rfind(key, 0) == 0) return std::atof(line.c_str() + std::strlen(key)) / 1024.0;
  return 0;
}

// The session itself, in the child: figures as "name value" lines into out.
int Session(const std::string& design, const std::string& folder, const std::string& out) {
  const std::string config = (fs::temp_directory_path() / "brevano-bench-screen.json").string();
  {
    std::ofstream f(config);
    f << R"({"screens": [{"name": "bench", "x": 0, "y": 0, "width": 1920, "height": 1080,)"
      << R"( "logicalDpi": 96, "logicalBaseDpi": 96, "dpr": 1}]})";
  }
  // Qt reads this when the application object is built, so it must be set first. The block above
  // has closed the screen file by then.
  qputenv("QT_QPA_PLATFORM", ("offscreen:configfile=" + config).c_str());
  // QApplication keeps references to argc and argv, so they must live as long as it does.
  int argc = 1;
  char arg0[] = "editor_memory_bench";
  char* argv[] = {arg0, nullptr};
  QApplication app(argc, argv);
  InitializeLanguageTexts();
  std::map<std::string, double> figures;
  {
    TObjViewer viewer(nullptr);
    viewer.SetBounds(0, 0, 1920, 1080);
    viewer.Redraw(1);
    figures["start_mb"] = StatusMb("VmRSS:");
    TBitmap32 preview;
    // Returning here writes no figures; the parent sees the non-zero exit code and reports a
    // failed session.
    if (!viewer.LoadFromFile(design, &preview, nullptr, nullptr, 0)) return 2;
    viewer.GoToPage(0, false, nullptr, nullptr, 1);
    viewer.Redraw(1);
    figures["open_mb"] = StatusMb("VmRSS:");
    for (int32_t p = 1; p < Pages; ++p) {
      viewer.GoToPage(p, false, nullptr, nullptr, 1);
      viewer.Redraw(1);
    }
    figures["pages_mb"] = StatusMb("VmRSS:");
    int32_t count = 0, bytes = 0;
    viewer.FileDB->GetTotals(count, bytes);
    figures["store_pictures"] = count;
    figures["store_mb"] = bytes / 1048576.0;
    figures["store_in_file_mb"] = double(PictureBlockFileBytes()) / 1048576.0;
    VCL_PhotoBrowser::TPhoto_Browser browser(nullptr);
    browser.SetBounds(0, 0, 1600, 1000);
    browser.SetCMYD_Active(false);
    browser.SetFilter_Size(xTypes_Photo::psAll);
    browser.SetThumbSize(145);
    browser.RequestDirectory(folder);
    figures["browsed"] = browser.GetFileCount();
    figures["browsed_mb"] = StatusMb("VmRSS:");
    // The kernel keeps this high-water mark for the whole life of the process, so one reading at
    // the end also covers peaks between the steps above.
    figures["peak_mb"] = StatusMb("VmHWM:");
  }
  std::ofstream f(out);
  for (const auto& [k, v] : figures) f << k << ' ' << v << '\n';
  return 0;
}

void BM_EditingSessionPeak(benchmark::State& state) {
  const std::string design = MakeDesign(), folder = MakeFolder();
  const std::string out = (WorkDir() / "figures.txt").string();
  for (auto _ : state) {
    // Removes the last run's figures, so a session that dies early cannot have old numbers read as
    // its own.
    fs::remove(out);
    const std::string self = fs::read_symlink("/proc/self/exe").string();
    std::vector<std::string> args = {self, "--session", design, folder, out};
    std::vector<char*> argv;
    // The pointers refer to the strings in args, which must stay unchanged until the spawn.
    for (auto& a : args) argv.push_back(a.data());
    argv.push_back(nullptr);
    pid_t pid = 0;
    if (posix_spawn(&pid, self.c_str(), nullptr, nullptr, argv.data(), environ) != 0) {
      state.SkipWithError("cannot start the session");
      return;
    }
    int status = 0;
    rusage ru{};
    // wait4 returns the usage of this one child, giving a second peak figure independent of the
    // one the session reports.
    wait4(pid, &status, 0, &ru);
    std::ifstream f(out);
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0 || !f) {
      state.SkipWithError("the session failed");
      return;
    }
    std::string key;
    double value = 0;
    while (f >> key >> value) state.counters[key] = value;
    state.counters["child_maxrss_mb"] = double(ru.ru_maxrss) / 1024.0;
    // A peak of 450 MB gives 450 / 600 = 0.75.
    state.counters["peak_vs_goal"] = state.counters["peak_mb"] / GoalMb;
    state.counters["peak_vs_start"] = state.counters["peak_mb"] / state.counters["start_mb"];
  }
}
BENCHMARK(BM_EditingSessionPeak)->Unit(benchmark::kSecond)->Iterations(1);

}  // namespace

int main(int argc, char** argv) {
  // Checked before anything else because the session builds its own QApplication with its own
  // screen settings.
  if (argc == 5 && std::strcmp(argv[1], "--session") == 0) return Session(argv[2], argv[3], argv[4]);
  return bench::RunInApplication(argc, argv);
}
