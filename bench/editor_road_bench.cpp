// The customer's waits in the real editor window, offscreen against the
// bundled shop on 127.0.0.1, each beside its floor measured in the same run:
// - open: the shop page's Download of the calendar until the editor shows
//   it, beside downloading the same file and loading it (LoadQfdFile);
// - autofill: the auto-fill button with 17 photos of 6000 x 4000 in the
//   photo panel, beside decoding those photos once, at the scale the
//   store decodes them for the pages, on all cores;
// - images: the page images of the design (1,000 pixels wide, JPEG), beside
//   the pages rendered one by one on one thread (the mean page times the
//   page count) divided by the cores;
// - upload: the window's upload of the filled design, beside saving it
//   (loaded before) and sending it to the same address in this process
//   (what `brevano-tool qfd roundtrip` and `brevano-tool upload` do);
// - folder: the photo panel's load of a folder of 300 small photos, beside
//   a photo browser of this process (made as `brevano-tool browse` makes
//   it) loading the same folder, its cache removed first.
// Each ratio is a counter "<stage>_vs_floor" (below 1: faster than the
// floor), medians over the rounds.
//
//   editor_road_bench [--benchmark_...]     (ROAD_ROUNDS=N, 3 by default;
//                                            ROAD_KEEP=FOLDER keeps the page pictures)
#include <benchmark/benchmark.h>

#include <QApplication>
#include <QCoreApplication>

#include <fcntl.h>
#include <sched.h>
#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "app/editor/render.h"
#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "app/shop/upload_client.h"
#include "bench/bench_support.h"
#include "bench/qfd_strip.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/obj_geometry.h"
#include "document/picture_io.h"
#include "imaging/bitmap32_ops.h"
#include "document/picture_store.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "foundation/debug_log.h"
#include "foundation/language_texts.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"
#include "platform/message_box.h"
#include "platform/web_view.h"
#include "tests/server/shop_process.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using TClock = std::chrono::steady_clock;

double Seconds(TClock::time_point from) { return std::chrono::duration<double>(TClock::now() - from).count(); }

double Median(std::vector<double> v) {
  if (v.empty()) return 0;
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

int Cores() { return int(AllowedCores()); }

bool PumpUntil(const std::function<bool()>& done, int timeoutMs) {
  const auto start = TClock::now();
  while (!done()) {
    if (Seconds(start) * 1000 > timeoutMs) return false;
    Application.ProcessMessages();
    std::this_thread::sleep_for(std::chrono::milliseconds(1));
  }
  return true;
}

// Runs a program to its end, its output thrown away; its exit code.
int RunProgram(const std::vector<std::string>& args) {
  std::vector<char*> argv;
  for (const auto& a : args) argv.push_back(const_cast<char*>(a.c_str()));
  argv.push_back(nullptr);
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid = 0;
  const int r = posix_spawn(&pid, argv[0], &actions, nullptr, argv.data(), environ);
  posix_spawn_file_actions_destroy(&actions);
  if (r != 0) return 127;
  int status = 0;
  waitpid(pid, &status, 0);
  return WIFEXITED(status) ? WEXITSTATUS(status) : 128;
}

std::string ToolPath() { return std::string(BREVANO_BINARY_DIR) + "/tools/brevano-tool"; }

// Photos with a little noise: about 1.3 MB a 24 MP file, as the shop sees them.
void WritePhotos(const fs::path& folder, int count, int w, int h) {
  fs::create_directories(folder);
  std::vector<std::thread> threads;
  std::atomic<int> next{0};
  for (int t = 0; t < Cores(); ++t)
    threads.emplace_back([&] {
      for (int i; (i = next++) < count;) {
        TBitmap32 b = bench::Photo(w, h, i + 1);
        uint32_t noise = 0x9E3779B9u * uint32_t(i + 1);
        for (int y = 0; y < h; ++y) {
          uint8_t* row = b.ScanLine(y);
          for (int x = 0; x < w * 4; ++x) {
            if ((x & 3) == 3) continue;
            noise = noise * 1664525u + 1013904223u;
            row[x] = uint8_t(std::clamp(int(row[x]) + int((noise >> 24) & 3) - 1, 0, 255));
          }
        }
        char name[32];
        std::snprintf(name, sizeof name, "photo%03d.jpg", i + 1);
        SaveJpegFile(&b, (folder / name).string(), 90);
      }
    });
  for (auto& t : threads) t.join();
}

struct TRoad {
  fs::path Dir, Photos, Folder, Out;
  shoptest::TShopProcess Shop;
  std::unique_ptr<TForm_Brevano> Form;
  std::string Home;
};

void Click(TRoad& road, const std::string& id) {
  road.Form->Web->RunScript("document.getElementById('" + id + "').click()");
}

bool At(TRoad& road, const std::string& url, int timeoutMs = 60000) {
  return PumpUntil([&] {
    return road.Form->Web->LocationURL() == url && !road.Form->Web->Busy() && !road.Form->CommandBusy();
  }, timeoutMs);
}

bool StartRoad(TRoad& road) {
  road.Dir = fs::temp_directory_path() / ("editor_road_bench." + std::to_string(getpid()));
  fs::remove_all(road.Dir);
  fs::create_directories(road.Dir);
  road.Photos = road.Dir / "photos";
  road.Folder = road.Dir / "folder";
  road.Out = road.Dir / "out";
  fs::create_directories(road.Out);
  WritePhotos(road.Photos, 17, 6000, 4000);
  WritePhotos(road.Folder, 300, 640, 480);
  if (!road.Shop.Start(road.Dir / "shop")) return false;
  InitializeDebugLog();
  StartupSettings.DataFolder = (road.Dir / "data").string() + "/";
  StartupSettings.DesktopFolder = (road.Dir / "no-desktop").string();
  ServerSettings.ConfigURL = road.Shop.Base + ConfigFolderPath;
  if (!PrepareWebView2Loader((road.Dir / "edge").string())) return false;
  road.Form = std::make_unique<TForm_Brevano>(nullptr);
  road.Form->SetBounds(0, 0, 1400, 900);
  road.Form->Show();
  if (!PumpUntil([&] { return road.Form->StartupDone() && !road.Form->Web->Busy() &&
                              road.Form->Web->LocationURL().find("/login.html") != std::string::npos; },
                 90000))
    return false;
  road.Form->Web->RunScript(
      "document.getElementById('id').value='kim';document.getElementById('pw').value='secret';"
      "document.getElementById('login').click()");
  road.Home = road.Shop.Base + "/home.html?id=kim&pw=secret";
  // The shop makes a design on its first request: that is not the editor's wait.
  DownloadToFile(road.Shop.Base + "/designs/calendar01.qfd", (road.Dir / "warm.qfd").string());
  return At(road, road.Home) && Form_Editor;
}

struct TFigures {
  std::map<std::string, std::vector<double>> Stage, Floor;
  void Add(const std::string& name, double stage, double floor) {
    Stage[name].push_back(stage);
    Floor[name].push_back(floor);
  }
};

// Download and load of the design file, as the open does without the window.
double OpenFloor(const std::string& url, const fs::path& file) {
  const auto start = TClock::now();
  if (!DownloadToFile(url, file.string())) return 0;
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  uint8_t productType = 0;
  bench::TStrip strip;
  TBitmap32 preview;
  if (!LoadQfdFile(file.string(), *doc, store, 0, productType, nullptr, &strip, &preview)) return 0;
  return Seconds(start);
}

// The photos read and decoded once each on all cores, at the size the
// editing view needs (the reduced decoding's scale for their size).
double DecodeFloor(const std::vector<std::string>& files) {
  const auto start = TClock::now();
  std::atomic<size_t> next{0};
  std::vector<std::thread> threads;
  for (int t = 0; t < Cores(); ++t)
    threads.emplace_back([&] {
      TBitmap32 bmp;
      for (size_t i; (i = next++) < files.size();) {
        TMemoryStream s;
        s.LoadFromFile(files[i]);
        TJpegTInfo info;
        ReadJpegInfoFromStream(s, info, 0);
        s.SetPosition(0);
        DecodeJpeg(bmp, s, jtoAuto, JpegScaleForSize(TPoint{info.Width, info.Height}));
      }
    });
  for (auto& t : threads) t.join();
  return Seconds(start);
}

// The upload's work without the window, in this process: the design (loaded
// before the clock starts) saved in its own compression, as `brevano-tool
// qfd roundtrip` saves it, then sent to the same address (`brevano-tool
// upload`).
double UploadFloor(const std::string& qfd, const std::string& copy, const std::string& host,
                   const std::vector<std::string>& fields) {
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  TObjFileDB store(nullptr);
  bench::TStrip strip;
  TBitmap32 preview;
  uint8_t productType = 0;
  if (!LoadQfdFile(qfd, *doc, store, 0, productType, nullptr, &strip, &preview)) return 0;
  TMemoryStream head;
  head.LoadFromFile(qfd);
  uint8_t compression = qcLzh;
  if (head.Size() >= static_cast<int64_t>(sizeof(TQfdHeader)))
    compression = std::min<uint8_t>(static_cast<uint8_t>(~head.Memory()[offsetof(TQfdHeader, Compression)]), qcLzh);
  // The window's design is in memory already: the floor's clock starts
  // with the save.
  const auto start = TClock::now();
  if (!SaveQfdFile(copy, *doc, store, true, nullptr, compression, &strip, &preview)) return 0;
  VCL_WebXfer::TWebXfer xfer;
  if (!VCL_WebXfer::WebXferUploadFile(xfer, host, copy, fields)) return 0;
  return Seconds(start);
}

// The folder's load without the editor, in this process: a photo browser
// of its own (as `brevano-tool browse` makes it) asked for the folder,
// until it is idle.
double FolderFloor(const std::string& folder) {
  const auto start = TClock::now();
  VCL_PhotoBrowser::TPhoto_Browser b(nullptr);
  b.SetBounds(0, 0, 800, 600);
  b.SetCMYD_Active(false);
  b.ThumbStyle = xTypes_Photo::tsSquare;
  b.SetFilter_Size(xTypes_Photo::psAll);
  b.SetFilter_Paper(xTypes_Photo::pDnCare);
  b.SetThumbSize(80);
  b.RequestDirectory(folder);
  if (b.Directory().empty()) return 0;
  if (!PumpUntil([&] { return b.GetFileCount() == 300 && b.Busy() == VCL_PhotoBrowser::osIdle; }, 120000)) return 0;
  return Seconds(start);
}

// ROAD_TRACE=1: each stage's start on the wall clock (to match screenshots).
void Trace(const char* stage) {
  if (const char* t = std::getenv("ROAD_TRACE"); !t || *t != '1') return;
  timespec ts{};
  clock_gettime(CLOCK_REALTIME, &ts);
  std::fprintf(stderr, "stage %s at %ld.%03ld\n", stage, long(ts.tv_sec), ts.tv_nsec / 1000000);
}

void RunRound(TRoad& road, TFigures& fig, bool verbose) {
  TForm_Editor& editor = *Form_Editor;
  TForm_Brevano& form = *road.Form;
  form.ShowPage(0);
  form.NavigateWebURL(road.Home);
  if (!At(road, road.Home)) throw std::runtime_error("home page not reached");

  // Open.
  auto start = TClock::now();
  Trace("open");
  Click(road, "download-calendar01");
  if (!PumpUntil([&] { return form.ActivePage() == 1 && !form.CommandBusy() && !editor.IsDocEmpty(); }, 60000))
    throw std::runtime_error("the design did not open");
  const double open = Seconds(start);
  const std::string designURL = Server_Info.QFD.FileName;
  const double openFloor = OpenFloor(designURL, road.Dir / "floor.qfd");
  fig.Add("open", open, openFloor);

  // Auto-fill from the photo panel.
  editor.ShellTreeHistory(road.Photos.string());
  if (!PumpUntil([&] { return editor.BrowserAll->GetFileCount() == 17 &&
                              editor.BrowserAll->Busy() == VCL_PhotoBrowser::osIdle; }, 120000))
    throw std::runtime_error("the photo panel did not load the photos");
  for (int i = 0; i < 5; ++i) Application.ProcessMessages();
  DialogTestHook::Clear();
  DialogTestHook::QueueAnswer(IDOK, "", 1);  // the "all photos in" box, when it shows
  start = TClock::now();
  Trace("autofill");
  editor.Btn_XferBtnClick();
  const double autofill = Seconds(start);
  DialogTestHook::Clear();
  std::vector<std::string> photoFiles;
  for (const auto& e : fs::directory_iterator(road.Photos))
    if (e.path().extension() == ".jpg") photoFiles.push_back(e.path().string());
  fig.Add("autofill", autofill, DecodeFloor(photoFiles));

  // Page images.
  const int32_t pages = editor.OV->CountPages(0);
  for (const auto& e : fs::directory_iterator(road.Out)) fs::remove(e.path());
  DialogTestHook::Clear();
  DialogTestHook::QueueAnswer(IDOK, (road.Out / "cal.jpg").string(), 1);
  TRender render;
  start = TClock::now();
  Trace("images");
  editor.SaveAsImages(render);
  const double images = Seconds(start);
  DialogTestHook::Clear();
  if (!render.Done) throw std::runtime_error("the page images were not written");
  // ROAD_KEEP=FOLDER: the first round's page pictures are copied there (to
  // compare builds by their hashes).
  if (const char* keep = std::getenv("ROAD_KEEP"); keep && *keep && verbose) {
    fs::create_directories(keep);
    for (const auto& pair : render.Pairs) {
      const std::string temp = pair.substr(0, pair.find("::"));
      fs::copy_file(temp, fs::path(keep) / fs::path(temp).filename(), fs::copy_options::overwrite_existing);
    }
  }
  // Each page rendered, reduced and written on one thread, one after
  // another, its pictures decoded there at full size (a kept thread: its
  // work splits no further over the others). The floor is the mean page
  // times the pages over the cores; page 2's alone is printed beside it.
  double allPages = 0, pageTwo = 0;
  {
    TViewerPages source(*editor.OV, editor.Previews, nullptr);
    source.BeginRender(false);
    for (int32_t i = 0; i < pages; ++i) {
      std::function<void(TBitmap32&)> render = source.PageRender(i);
      if (!render) throw std::runtime_error("page " + std::to_string(i) + " has no render");
      double took = 0;
      KeptThreads::TGroup one;
      one.Start([&] {
        const auto at = TClock::now();
        TBitmap32 page, small;
        render(page);
        BmpShrinkSmooth(page, small, 1000);
        SetBitmapAlpha(&small, 255);
        SaveBitmapAs(&small, fmtJpg, (road.Dir / "one.bin").string(), 1, 100);
        took = Seconds(at);
      });
      one.Wait();
      source.PageRendered(i);
      allPages += took;
      if (i == 2) pageTwo = took;
    }
    source.EndRender(true);
  }
  if (verbose)
    std::printf("one thread: the %d pages %.3f s, page 2 %.3f s\n", pages, allPages, pageTwo);
  fig.Add("images", images, allPages / Cores());

  // Upload.
  const std::string url = BuildServerURL(ukUpload, 0);
  for (const auto& e : fs::directory_iterator(PathWSs.Order)) fs::remove(e.path());
  start = TClock::now();
  Trace("upload");
  const uint8_t uploaded = editor.UploadDesign(url);
  const double upload = Seconds(start);
  if (uploaded != 1) throw std::runtime_error("the upload failed");
  std::string qfd;
  for (const auto& e : fs::directory_iterator(PathWSs.Order)) qfd = e.path().string();
  std::string host;
  std::vector<std::string> fields;
  SplitUploadUrl(url, host, fields);
  const double uploadFloor = UploadFloor(qfd, (road.Dir / "copy.qfd").string(), host, fields);
  if (uploadFloor <= 0) throw std::runtime_error("the floor's save and send failed");
  Trace("end");
  fig.Add("upload", upload, uploadFloor);
  if (verbose)
    std::fprintf(stderr, "design: %d pages, %.1f MB uploaded\n", pages, double(fs::file_size(qfd)) / 1e6);
  editor.ResetDocument();
}

void RunFolder(TRoad& road, TFigures& fig) {
  TForm_Editor& editor = *Form_Editor;
  // Away and back: each visit loads the folder again.
  editor.ShellTreeHistory(road.Photos.string());
  PumpUntil([&] { return editor.BrowserAll->Busy() == VCL_PhotoBrowser::osIdle; }, 120000);
  for (const auto& e : fs::directory_iterator(road.Folder))
    if (e.path().extension() != ".jpg") fs::remove_all(e.path());
  auto start = TClock::now();
  editor.ShellTreeHistory(road.Folder.string());
  if (!PumpUntil([&] { return editor.BrowserAll->GetFileCount() == 300 &&
                              editor.BrowserAll->Busy() == VCL_PhotoBrowser::osIdle; }, 120000))
    throw std::runtime_error("the photo panel did not load the folder");
  const double folder = Seconds(start);
  for (const auto& e : fs::directory_iterator(road.Folder))
    if (e.path().extension() != ".jpg") fs::remove_all(e.path());
  const double folderFloor = FolderFloor(road.Folder.string());
  if (folderFloor <= 0) throw std::runtime_error("the floor's browser did not load the folder");
  fig.Add("folder", folder, folderFloor);
}

TRoad* gRoad = nullptr;

void Road(benchmark::State& state) {
  static TRoad road;
  gRoad = &road;
  static bool started = StartRoad(road);
  if (!started) {
    state.SkipWithError("the program did not start against the shop");
    return;
  }
  const char* n = std::getenv("ROAD_ROUNDS");
  const int rounds = n && std::atoi(n) > 0 ? std::atoi(n) : 3;
  TFigures fig;
  for (auto _ : state) {
    try {
      for (int r = 0; r < rounds; ++r) {
        RunRound(road, fig, r == 0);
        RunFolder(road, fig);
      }
    } catch (const std::exception& e) {
      state.SkipWithError(e.what());
      return;
    }
  }
  // The program's pools and the floors' threads (decoding, pages divided
  // by it) are sized by the cores this process may use.
  state.counters["threads"] = Cores();
  state.counters["floor_threads"] = Cores();
  for (const auto& [name, stage] : fig.Stage) {
    const double s = Median(stage), f = Median(fig.Floor[name]);
    std::vector<double> ratios;
    for (size_t i = 0; i < stage.size(); ++i) ratios.push_back(stage[i] / fig.Floor[name][i]);
    state.counters[name + "_vs_floor"] = Median(ratios);
    state.counters[name + "_s"] = s;
    state.counters[name + "_floor_s"] = f;
  }
}

}  // namespace

BENCHMARK(Road)->Iterations(1)->Unit(benchmark::kSecond);

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  setenv("QTWEBENGINE_DISABLE_SANDBOX", "1", 0);
  QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
  QApplication app(argc, argv);
  // A box nobody answers gets its refusal at once.
  DialogTestHook::Enable([](const TDialogRequest& r) { std::fprintf(stderr, "unanswered: %s\n", r.Text.c_str()); });
  benchmark::Initialize(&argc, argv);
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  if (gRoad) {
    gRoad->Shop.Stop();
    std::error_code ec;
    fs::remove_all(gRoad->Dir, ec);
  }
  std::_Exit(0);  // the windows go with the process
}
