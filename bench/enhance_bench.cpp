// Automatic correction mode 0 (the correction library) measured on real
// photos: each photo is degraded (exposure one stop down or up, a colour cast
// of +25 in red or blue, contrast squeezed into 64..192, combinations),
// corrected, and compared with the original by the mean CIEDE2000
// difference; beside it, in the same run, ImageMagick's
// -auto-level -auto-gamma and our mode 1 (AutoEnhance). Then the time of
// mode 0 on a 12-megapixel photo on one core against mode 1, with mode 0's
// parts (the caller's 24-bit copy, the library, the copy written back).
// Targets: every degradation's difference at least halved, the set's below
// ImageMagick's, originals moved by less than 3, 12 MP in under 250 ms.
// A second table holds pictures with nothing to correct (single colours, a
// product on white, a cut-out on white, near-whites) against ImageMagick.
// Photos: the test photos of opencv-doc
// (scripts/install-deps.sh --bench); BENCH_PHOTOS=dir adds the photos of a
// folder. --sheet FILE writes a before/after sheet of a few photos; --speed
// measures the time only.
#include <unistd.h>

#include <QCoreApplication>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>
#include <QString>
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <functional>
#include <string>
#include <vector>

#include "imaging/auto_enhance.h"
#include "imaging/bitmap32.h"
#include "imaging/correction_library.h"
#include "imaging/tone_effects.h"
#include "tests/support/colour_difference.h"
#include "tests/support/correction_scenes.h"

namespace fs = std::filesystem;

namespace {

const char* const PhotoFiles[] = {
    "/usr/share/doc/opencv-doc/examples/data/baboon.jpg",
    "/usr/share/doc/opencv-doc/examples/data/fruits.jpg",
    "/usr/share/doc/opencv-doc/examples/data/building.jpg",
    "/usr/share/doc/opencv-doc/examples/data/aero1.jpg",
    "/usr/share/doc/opencv-doc/examples/data/aero3.jpg",
    "/usr/share/doc/opencv-doc/examples/data/butterfly.jpg",
    "/usr/share/doc/opencv-doc/examples/data/leuvenA.jpg",
    "/usr/share/doc/opencv-doc/examples/data/messi5.jpg",
    "/usr/share/doc/opencv-doc/examples/data/squirrel_cls.jpg",
    "/usr/share/doc/opencv-doc/examples/data/home.jpg",
    "/usr/share/doc/opencv-doc/examples/data/aloeL.jpg",
    "/usr/share/doc/opencv-doc/examples/data/apple.jpg",
    "/usr/share/doc/opencv-doc/examples/data/orange.jpg",
    "/usr/share/doc/opencv-doc/examples/data/chicky_512.png",
    "/usr/share/doc/opencv-doc/examples/data/basketball1.png",
    "/usr/share/doc/opencv-doc/examples/data/ela_original.jpg",
};

TBitmap32 FromImage(const QImage& in) {
  const QImage image = in.convertToFormat(QImage::Format_ARGB32);
  TBitmap32 out(image.width(), image.height(), pf32bit);
  for (int32_t y = 0; y < out.Height(); ++y)
    std::memcpy(out.ScanLine(y), image.constScanLine(y), size_t(out.Width()) * 4);
  return out;
}

QImage ToImage(const TBitmap32& bmp) {
  QImage image(bmp.Width(), bmp.Height(), QImage::Format_ARGB32);
  for (int32_t y = 0; y < bmp.Height(); ++y)
    std::memcpy(image.scanLine(y), bmp.ScanLine(y), size_t(bmp.Width()) * 4);
  return image;
}

// --- degradations

using testsupport::MapChannels;
using testsupport::Stops;
using testsupport::TChannelMap;

// Mean over every other pixel of every other row.
double MeanDifference(const TBitmap32& a, const TBitmap32& b) { return testsupport::MeanDifference(a, b, 2); }

struct TDegradation {
  const char* Name;
  TChannelMap Map;  // null: the original itself
};

const std::vector<TDegradation>& Degradations() {
  static const std::vector<TDegradation> list = {
      {"original", nullptr},
      {"one stop darker", [](int, int v) { return Stops(v, 0.5); }},
      {"one stop brighter", [](int, int v) { return Stops(v, 2.0); }},
      {"red cast +25", [](int c, int v) { return c == 2 ? v + 25 : v; }},
      {"blue cast +25", [](int c, int v) { return c == 0 ? v + 25 : v; }},
      {"contrast 64..192", [](int, int v) { return 64 + (v * 128 + 127) / 255; }},
      {"darker + red cast", [](int c, int v) { return Stops(v, 0.5) + (c == 2 ? 25 : 0); }},
      {"squeezed + blue cast", [](int c, int v) { return 64 + (v * 128 + 127) / 255 + (c == 0 ? 25 : 0); }},
      {"brighter + squeezed", [](int, int v) { return 64 + (Stops(v, 2.0) * 128 + 127) / 255; }},
  };
  return list;
}

// --- corrections

bool ImageMagick(const TBitmap32& in, TBitmap32& out, const fs::path& dir) {
  const fs::path a = dir / "in.png", b = dir / "out.png";
  if (!ToImage(in).save(QString::fromStdString(a.string()))) return false;
  const std::string cmd = "convert '" + a.string() + "' -auto-level -auto-gamma '" + b.string() + "' 2>/dev/null";
  if (std::system(cmd.c_str()) != 0) return false;
  QImage r(QString::fromStdString(b.string()));
  if (r.isNull()) return false;
  out = FromImage(r);
  return true;
}

// Median wall and processor time of runs; the processor time is what one
// core spent, whatever else the machine runs.
struct TTimes {
  double Wall, Cpu;
};
TTimes MedianMs(int runs, const std::function<void()>& prepare, const std::function<void()>& fn) {
  std::vector<double> wall, cpu;
  for (int i = 0; i < runs; ++i) {
    prepare();
    const auto t0 = std::chrono::steady_clock::now();
    const std::clock_t c0 = std::clock();
    fn();
    cpu.push_back(double(std::clock() - c0) * 1000.0 / CLOCKS_PER_SEC);
    wall.push_back(std::chrono::duration<double, std::milli>(std::chrono::steady_clock::now() - t0).count());
  }
  std::sort(wall.begin(), wall.end());
  std::sort(cpu.begin(), cpu.end());
  return {wall[wall.size() / 2], cpu[cpu.size() / 2]};
}

struct TPhoto {
  std::string Name;
  TBitmap32 Picture;
};

void WriteSheet(const std::vector<TPhoto>& photos, const fs::path& dir, const std::string& file) {
  // Rows: photos; columns: original, degraded, mode 0, ImageMagick, mode 1.
  const int cell = 240, gap = 6, head = 22;
  const std::vector<std::pair<size_t, size_t>> picks = {{0, 1}, {6, 8}, {9, 6}, {8, 2}, {12, 7}, {5, 3}};
  const char* columns[] = {"original", "degraded", "mode 0 (ours)", "ImageMagick", "mode 1"};
  std::vector<std::pair<size_t, size_t>> rows;
  for (const auto& p : picks)
    if (p.first < photos.size()) rows.push_back(p);
  QImage sheet(5 * (cell + gap) + gap, int(rows.size()) * (cell + head + gap) + gap, QImage::Format_RGB32);
  sheet.fill(QColor(250, 250, 250));
  QPainter painter(&sheet);
  for (size_t r = 0; r < rows.size(); ++r) {
    const TPhoto& photo = photos[rows[r].first];
    const TDegradation& d = Degradations()[rows[r].second];
    const TBitmap32 degraded = MapChannels(photo.Picture, d.Map);
    TBitmap32 ours = degraded, im = degraded, own = degraded;
    AutoCorrect(&ours, 0);
    ImageMagick(degraded, im, dir);
    AutoEnhance(&own);
    const TBitmap32* cells[] = {&photo.Picture, &degraded, &ours, &im, &own};
    const int top = gap + int(r) * (cell + head + gap);
    for (int c = 0; c < 5; ++c) {
      const QImage scaled = ToImage(*cells[c]).scaled(cell, cell, Qt::KeepAspectRatio, Qt::SmoothTransformation);
      const int left = gap + c * (cell + gap);
      painter.drawImage(left, top + head, scaled);
      const std::string label = c == 1 ? d.Name
                              : c == 0 ? photo.Name
                                       : std::string(columns[c]) + "  " +
                                             std::to_string(MeanDifference(photo.Picture, *cells[c])).substr(0, 4);
      painter.setPen(Qt::black);
      painter.drawText(left, top + 16, QString::fromStdString(label));
    }
  }
  painter.end();
  sheet.save(QString::fromStdString(file));
  std::printf("sheet: %s\n", file.c_str());
}

// The table of differences to the originals, per degradation.
void QualityTable(const std::vector<TPhoto>& photos, const fs::path& dir) {
  const bool withReferences = !std::getenv("BENCH_QUICK");
  std::printf("%zu photos; mean CIEDE2000 to the original%s\n\n", photos.size(),
              withReferences ? "" : " (BENCH_QUICK: mode 0 only)");
  std::printf("%-22s %8s %8s %8s %12s %8s\n", "degradation", "before", "mode 0", "ratio", "ImageMagick", "mode 1");

  double setBefore = 0, setOurs = 0, setIm = 0, setOwn = 0;
  int kinds = 0;
  bool halved = true;
  double originalMoved = 0;
  for (const TDegradation& d : Degradations()) {
    double before = 0, ours = 0, im = 0, own = 0;
    for (const TPhoto& p : photos) {
      const TBitmap32 degraded = d.Map ? MapChannels(p.Picture, d.Map) : p.Picture;
      before += MeanDifference(p.Picture, degraded);
      TBitmap32 a = degraded;
      AutoCorrect(&a, 0);
      ours += MeanDifference(p.Picture, a);
      if (withReferences) {
        TBitmap32 b;
        if (ImageMagick(degraded, b, dir)) im += MeanDifference(p.Picture, b);
        TBitmap32 c = degraded;
        AutoEnhance(&c);
        own += MeanDifference(p.Picture, c);
      }
    }
    const double n = double(photos.size());
    before /= n, ours /= n, im /= n, own /= n;
    std::printf("%-22s %8.2f %8.2f %8s %12.2f %8.2f\n", d.Name, before, ours,
                d.Map ? std::to_string(ours / before).substr(0, 4).c_str() : "-", im, own);
    if (d.Map) halved = halved && ours <= before / 2;
    else originalMoved = ours;
    setBefore += before, setOurs += ours, setIm += im, setOwn += own;
    ++kinds;
  }
  std::printf("%-22s %8.2f %8.2f %8s %12.2f %8.2f\n\n", "whole set", setBefore / kinds, setOurs / kinds, "",
              setIm / kinds, setOwn / kinds);
  std::printf("every degradation at least halved: %s; originals moved %.2f (target < 3)%s\n",
              halved ? "yes" : "NO", originalMoved,
              withReferences ? (setOurs < setIm ? "; below ImageMagick: yes" : "; below ImageMagick: NO") : "");
}

// Pictures with nothing to correct: single colours (flat and in a few
// shades), a product photo on white, a white-background cut-out, a ramp of
// near-whites. Each row: the mean CIEDE2000 to the picture itself and the
// level of its white (the darkest channel of the mean of a white block; -
// for the colours), ours beside ImageMagick's.
void NeutralTable(const fs::path& dir) {
  struct TRow {
    std::string Name;
    TBitmap32 Picture;
    int32_t WhiteX = -1, WhiteY = -1;  // a block of white, or none
  };
  std::vector<TRow> rows;
  const int colours[][3] = {{184, 126, 46}, {90, 150, 220}, {70, 125, 45}, {150, 40, 60}, {240, 220, 60}};
  for (const auto& c : colours)
    for (const int noise : {0, 6}) {
      char name[48];
      std::snprintf(name, sizeof name, "%s (%d,%d,%d)", noise ? "shaded" : "flat", c[0], c[1], c[2]);
      rows.push_back({name, testsupport::OneColour(400, 300, c[0], c[1], c[2], noise)});
    }
  rows.push_back({"product on white", testsupport::ProductOnWhite(600, 450), 8, 8});
  rows.push_back({"product on JPEG white", testsupport::ProductOnWhite(600, 450, true), 8, 8});
  rows.push_back({"cut-out on white", testsupport::CutOutOnWhite(450, 600), 8, 8});
  rows.push_back({"near-white ramp", testsupport::NearWhiteRamp(600, 400), 590, 20});
  auto white = [](const TBitmap32& b, const TRow& r) {
    if (r.WhiteX < 0) return std::string("-");
    double sum[3] = {0, 0, 0};
    for (int32_t y = r.WhiteY; y < r.WhiteY + 8; ++y)
      for (int32_t x = r.WhiteX; x < r.WhiteX + 8; ++x)
        for (int c = 0; c < 3; ++c) sum[c] += (b.Pixel(x, y) >> (8 * c)) & 255;
    return std::to_string(int(std::lround(std::min({sum[0], sum[1], sum[2]}) / 64.0)));
  };
  std::printf("\nnothing to correct: mean CIEDE2000 to the picture itself, and its white's level\n\n");
  std::printf("%-26s %8s %12s %8s %12s\n", "picture", "mode 0", "ImageMagick", "white", "IM white");
  for (const TRow& r : rows) {
    TBitmap32 ours = r.Picture, im;
    AutoCorrect(&ours, 0);
    const bool haveIm = ImageMagick(r.Picture, im, dir);
    std::printf("%-26s %8.2f %12s %8s %12s\n", r.Name.c_str(), MeanDifference(r.Picture, ours),
                haveIm ? std::to_string(MeanDifference(r.Picture, im)).substr(0, 5).c_str() : "-",
                white(ours, r).c_str(), haveIm ? white(im, r).c_str() : "-");
  }
  std::printf("\n");
}

}  // namespace

int main(int argc, char** argv) {
  setenv("QT_QPA_PLATFORM", "offscreen", 0);
  QGuiApplication app(argc, argv);
  std::string sheetFile;
  bool speedOnly = false;
  for (int i = 1; i < argc; ++i) {
    if (std::string(argv[i]) == "--sheet" && i + 1 < argc) sheetFile = argv[++i];
    if (std::string(argv[i]) == "--speed") speedOnly = true;
  }

  const fs::path dir = fs::temp_directory_path() / ("enhance_bench_" + std::to_string(::getpid()));
  fs::create_directories(dir);
  if (!InstallPerfectlyClear(dir.string() + "/")) {
    std::fprintf(stderr, "the correction library could not be written out and loaded\n");
    return 1;
  }
  InitializeToneEffects();

  std::vector<TPhoto> photos;
  std::vector<std::string> files(std::begin(PhotoFiles), std::end(PhotoFiles));
  if (const char* extra = std::getenv("BENCH_PHOTOS"))
    for (const auto& e : fs::directory_iterator(extra)) files.push_back(e.path().string());
  for (const std::string& f : files) {
    QImage image(QString::fromStdString(f));
    if (image.isNull()) continue;
    photos.push_back({fs::path(f).stem().string(), FromImage(image)});
  }
  if (photos.size() < 2) {
    std::fprintf(stderr, "too few photos: install opencv-doc (scripts/install-deps.sh --bench)\n");
    return 1;
  }
  if (!speedOnly) {
    QualityTable(photos, dir);
    NeutralTable(dir);
  }

  // 12 megapixels: the largest photo scaled up to 4000 x 3000.
  const TPhoto& big = *std::max_element(photos.begin(), photos.end(), [](const TPhoto& a, const TPhoto& b) {
    return int64_t(a.Picture.Width()) * a.Picture.Height() < int64_t(b.Picture.Width()) * b.Picture.Height();
  });
  const TBitmap32 large =
      FromImage(ToImage(big.Picture).scaled(4000, 3000, Qt::IgnoreAspectRatio, Qt::SmoothTransformation));
  TBitmap32 work, copy24;
  const auto reset = [&] { work = large; };
  const TTimes mode0 = MedianMs(7, reset, [&] { AutoCorrect(&work, 0); });
  const TTimes mode1 = MedianMs(5, reset, [&] { AutoCorrect(&work, 1); });
  // Mode 0's parts: the 24-bit copy its caller makes, the library's own
  // correction of that copy, and the copy written back.
  const TTimes copy = MedianMs(7, reset, [&] { copy24 = work.Converted(pf24bit); });
  const TTimes library = MedianMs(7, [&] { copy24 = large.Converted(pf24bit); }, [&] {
    uint8_t* first = copy24.Bits();
    TPCImageDesc desc{copy24.Width(), copy24.Height(), copy24.Stride(), 3, first, first + 1, first + 2};
    int32_t strength = 35;
    PerfectlyClearEntry()(&desc, 0, 0, 0, 1, 2, &strength, 1, 50, 1, 1.0f, 0, 0, 30, 0, 1.0f, 0, 0, 0);
  });
  const TTimes back = MedianMs(7, reset, [&] {
    for (int32_t row = 0; row < work.Height(); ++row)
      UnpackRow24(copy24.ScanLine(row), work.ScanLine(row), work.Width(), true);
  });
  std::printf("12-megapixel photo on one core (wall / processor ms): mode 0 %.0f / %.0f (target < 250), "
              "mode 1 %.0f / %.0f\n  mode 0's parts: 24-bit copy %.0f / %.0f, library %.0f / %.0f, "
              "written back %.0f / %.0f\n",
              mode0.Wall, mode0.Cpu, mode1.Wall, mode1.Cpu, copy.Wall, copy.Cpu, library.Wall, library.Cpu,
              back.Wall, back.Cpu);

  if (!sheetFile.empty()) WriteSheet(photos, dir, sheetFile);
  UnloadPerfectlyClear();
  fs::remove_all(dir);
  return 0;
}
