// Files of a few hundred bytes whose headers declare huge pictures (PNG and
// JPEG of 24000 x 24000, a JPEG of 11000 x 11000, GIF, TIFF, PSD, lossy,
// extended and lossless WebP, HEIF grids and an HEVC HEIF).
//   BM_ForgedFile    per kind: the slowest of decode, thumbnail and size
//                    (<kind>_ms, target under 50), the growth of the peak
//                    resident size (<kind>_MB, target under 50) and of the
//                    peak virtual size while a child decodes it
//                    (<kind>_vm_MB: what was reserved, touched or not; a
//                    fuzz target's malloc limit sees it),
//                    beside the thumbnail of a real 640 x 480 JPEG
//                    (photo_ms) made in the same run.
//   BM_ForgedFolder  a photo browser loading a folder of 100 such files and an
//                    empty folder, each in a fresh process (median of 3):
//                    load_s (target under 2), peak_MB and peak_vs_empty
//                    (target under 1.2).
#include <benchmark/benchmark.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "bench/bench_support.h"
#include "foundation/language_texts.h"
#include "imaging/jpeg_codec.h"
#include "imaging/picture_reader.h"
#include "photos/dsp_effect.h"
#include "photos/photo_browser.h"
#include "tests/imaging/forged_pictures.h"

namespace {

namespace fs = std::filesystem;

double PeakMb() {
  rusage u{};
  getrusage(RUSAGE_SELF, &u);
  return u.ru_maxrss / 1024.0;
}

double PeakVirtualMb() {
  std::ifstream status("/proc/self/status");
  for (std::string line; std::getline(status, line);)
    if (line.starts_with("VmPeak:")) return std::stod(line.substr(7)) / 1024;
  return 0;
}

std::string EncodedPhoto(int w, int h) {
  TMemoryStream out;
  EncodeJpeg(bench::Photo(w, h, 3), out, 90);
  return std::string(reinterpret_cast<const char*>(out.Memory()), size_t(out.Size()));
}

struct TForged {
  const char* Name;
  const char* Ext;
  std::string Bytes;
};

std::vector<TForged> ForgedFiles() {
  const std::string small = EncodedPhoto(16, 16);
  return {
      {"png24000", "png", forged::Png(24000, 24000)},
      {"greypng16000", "png", forged::Png(16000, 16000, 0)},
      {"jpeg24000", "jpg", forged::PatchJpegSides(small, 24000, 24000)},
      {"jpeg11000", "jpg", forged::PatchJpegSides(small, 11000, 11000)},
      {"gif30000x8000", "gif", forged::Gif(30000, 8000)},
      {"tiff16000", "tif", forged::Tiff(16000, 16000, 8)},
      {"psd16000", "psd", forged::Psd(16000, 16000)},
      {"webp16383", "webp", forged::WebPLossy(16383, 16383)},
      {"vp8xwebp16383", "webp", forged::WebPExtended(16383, 16383)},
      {"losslesswebp16383", "webp", forged::WebPLossless(16383, 16383)},
      // No bound from the file exists for this one (see the README).
      {"losslesssubwebp16383", "webp", forged::WebPLossless(16383, 16383, true)},
      {"heifgrid16000", "heic", forged::HeifGrid(16000, 16000)},
      {"heifgridtile16000", "heic", forged::HeifGrid(16000, 16000, 16000)},
      {"hevcheif16000", "heic", forged::HeifHevc(16000, 16000)},
  };
}

std::string WorkFolder(const std::string& name) {
  const fs::path dir = fs::temp_directory_path() / ("brevano_forged_bench_" + std::to_string(getpid())) / name;
  fs::create_directories(dir);
  return dir.string();
}

void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }

double Seconds(const std::chrono::steady_clock::time_point& t0) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - t0).count();
}

// The growth of the peak virtual size while a fresh child process decodes
// the file (the peak only rises, so each kind gets its own process).
double ReservedMb(const std::string& path) {
  int fds[2];
  if (pipe(fds) != 0) return -1;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    const double before = PeakVirtualMb();
    TBitmap32 bmp, thumb;
    LoadImageFile(path, bmp, 0);
    LoadImageFile(path, thumb, 145);
    const double grown = PeakVirtualMb() - before;
    (void)!write(fds[1], &grown, sizeof grown);
    _exit(0);
  }
  close(fds[1]);
  double grown = -1;
  if (read(fds[0], &grown, sizeof grown) != sizeof grown) grown = -1;
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return grown;
}

double ThumbnailSeconds(TDSP_Effect& dsp, const std::string& path) {
  TBitmap32 thumb;
  TImgDBEntry e;
  TPoint want{145, 145};
  const auto t0 = std::chrono::steady_clock::now();
  dsp.MakeThumbnail(path, thumb, rtNone, 145, 0, want, e, xTypes_Photo::tsRatio);
  return Seconds(t0);
}

void BM_ForgedFile(benchmark::State& state) {
  const std::string dir = WorkFolder("files");
  TDSP_Effect dsp(nullptr);
  // One photo warms the decoders, the other is measured.
  const std::string warm = dir + "/warm.jpg", photo = dir + "/photo.jpg";
  Write(warm, EncodedPhoto(640, 480));
  Write(photo, EncodedPhoto(480, 640));
  ThumbnailSeconds(dsp, warm);
  for (auto _ : state) {
    state.counters["photo_ms"] = ThumbnailSeconds(dsp, photo) * 1000;
    for (const TForged& f : ForgedFiles()) {
      const std::string path = dir + "/" + f.Name + "." + f.Ext;
      Write(path, f.Bytes);
      const double before = PeakMb();
      TBitmap32 bmp;
      auto t0 = std::chrono::steady_clock::now();
      const bool decoded = LoadImageFile(path, bmp, 0);
      double slowest = Seconds(t0);
      slowest = std::max(slowest, ThumbnailSeconds(dsp, path));
      TPoint size;
      t0 = std::chrono::steady_clock::now();
      GetImageFileSize(path, size);
      slowest = std::max(slowest, Seconds(t0));
      state.counters[std::string(f.Name) + "_ms"] = slowest * 1000;
      state.counters[std::string(f.Name) + "_MB"] = PeakMb() - before;
      state.counters[std::string(f.Name) + "_vm_MB"] = ReservedMb(path);
      if (decoded) state.counters[std::string(f.Name) + "_DECODED"] = 1;
    }
  }
  fs::remove_all(fs::path(dir).parent_path());
}

// The child's answer: load seconds and peak resident MB.
struct TChild {
  double Seconds = 0, PeakMb = 0;
};

TChild RunChild(const std::string& folder) {
  int fds[2];
  if (pipe(fds) != 0) return {};
  setenv("BREVANO_FORGED_CHILD", folder.c_str(), 1);
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    dup2(fds[1], 1);
    execl("/proc/self/exe", "forged_sizes_bench", static_cast<char*>(nullptr));
    _exit(127);
  }
  unsetenv("BREVANO_FORGED_CHILD");
  close(fds[1]);
  std::string out;
  char buf[256];
  for (ssize_t n; (n = read(fds[0], buf, sizeof buf)) > 0;) out.append(buf, size_t(n));
  close(fds[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  TChild c;
  std::sscanf(out.c_str(), "%lf %lf", &c.Seconds, &c.PeakMb);
  return c;
}

TChild Median(const std::string& folder) {
  std::vector<TChild> runs;
  for (int i = 0; i < 3; ++i) runs.push_back(RunChild(folder));
  std::sort(runs.begin(), runs.end(), [](const TChild& a, const TChild& b) { return a.Seconds < b.Seconds; });
  TChild m = runs[1];
  std::vector<double> peaks;
  for (const TChild& r : runs) peaks.push_back(r.PeakMb);
  std::sort(peaks.begin(), peaks.end());
  m.PeakMb = peaks[1];
  return m;
}

void BM_ForgedFolder(benchmark::State& state) {
  const std::string empty = WorkFolder("empty"), folder = WorkFolder("forged100");
  const std::vector<TForged> kinds = ForgedFiles();
  for (int i = 0; i < 100; ++i) {
    const TForged& f = kinds[size_t(i) % kinds.size()];
    Write(folder + "/" + std::to_string(1000 + i) + "_" + f.Name + "." + f.Ext, f.Bytes);
  }
  for (auto _ : state) {
    const TChild none = Median(empty), many = Median(folder);
    state.counters["empty_load_s"] = none.Seconds;
    state.counters["empty_peak_MB"] = none.PeakMb;
    state.counters["load_s"] = many.Seconds;
    state.counters["peak_MB"] = many.PeakMb;
    state.counters["peak_vs_empty"] = none.PeakMb > 0 ? many.PeakMb / none.PeakMb : 0;
  }
  fs::remove_all(fs::path(folder).parent_path());
}

// In the child: one folder load in an offscreen browser as the windows do it.
int ChildLoad(int argc, char** argv, const std::string& folder) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QApplication app(argc, argv);
  InitializeLanguageTexts();
  TPhoto_Browser b(nullptr);
  b.SetBounds(0, 0, 1600, 1000);
  b.SetCMYD_Active(false);
  b.SetFilter_Size(xTypes_Photo::psAll);
  b.ThumbStyle = xTypes_Photo::tsSquare;
  b.SetThumbSize(145);
  const auto t0 = std::chrono::steady_clock::now();
  b.RequestDirectory(folder);
  std::printf("%f %f\n", Seconds(t0), PeakMb());
  return 0;
}

}  // namespace

BENCHMARK(BM_ForgedFile)->Iterations(1)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_ForgedFolder)->Iterations(1)->Unit(benchmark::kMillisecond);

int main(int argc, char** argv) {
  if (const char* folder = std::getenv("BREVANO_FORGED_CHILD")) return ChildLoad(argc, argv, folder);
  return bench::RunInApplication(argc, argv);
}
