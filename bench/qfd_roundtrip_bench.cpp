// Loading and saving a 40-page compressed book (what `brevano-tool qfd
// roundtrip` does) beside `gzip -6` over the same unpacked page bytes; the
// load alone beside plain reading of the file; and the peak memory of a
// load (in a child process, compressed and uncompressed files) beside the
// document record plus twice the file size. Medians of interleaved runs.
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/doc_ops.h"
#include "editor/qfd_file.h"

namespace {

class TStrip final : public IQfdThumbs {
public:
  TBitmap32 Thumb{120, 80, pf32bit};
  bool GetPageBitmap(int32_t, TBitmap32& bmp) override {
    bmp = Thumb;
    return true;
  }
  void AddPage(int32_t, const std::string&, const TBitmap32&, TFPoint, TPxPageAttr) override {}
};

double Now() {
  return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

// A 40-page book: 6 pictures and a caption a page, pictures of 20 KB.
void MakeBook(TPxDocRec& doc, TObjFileDB& store) {
  InitDocRec(doc);
  doc.PageCount = 40;
  std::mt19937 rng(5);
  for (int32_t p = 0; p < 40; ++p) {
    TPxPageRec& page = doc.Pages[p];
    page.Attr = p == 0 ? ppaCoverDouble : ppaPageDouble;
    SetShortStrText(page.Name, "Page " + std::to_string(p));
    page.ObjCount = 7;
    for (int32_t o = 0; o < 7; ++o) {
      TPxObjRec& obj = page.Objs[o];
      obj.PtsCnt = 4;
      for (int k = 0; k < 4; ++k)
        obj.Pts[k] = TFPoint{static_cast<float>(rng() % 400), static_cast<float>(rng() % 300)};
      if (o == 6) {
        obj.Attr = paPoly1;
        obj.TextInfo.Text = StrToPxWStr("Summer " + std::to_string(p));
        continue;
      }
      std::vector<uint8_t> jpeg(20000);
      for (auto& b : jpeg) b = static_cast<uint8_t>(rng());
      jpeg[0] = 0xFF, jpeg[1] = 0xD8;
      const int32_t id = store.AddEncodedBytes(-1, "photo.jpg", 0, std::move(jpeg), {});
      obj.Attr = paImgS;
      obj.PiPs[0].ImgID = id;
      obj.PiPs[0].ImgQuad = TFQuad{{obj.Pts[0], obj.Pts[1], obj.Pts[2], obj.Pts[3]}};
    }
  }
}

bool Load(const std::string& name, TPxDocRec& doc, TObjFileDB& store, TStrip& strip, TBitmap32& preview) {
  uint8_t productType = 0;
  return LoadQfdFile(name, doc, store, 0, productType, nullptr, &strip, &preview);
}

// Max RSS (bytes) of a child that loads name into a fresh document.
double PeakOfLoad(const std::string& name) {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
    InitDocRec(*doc);
    TObjFileDB store(nullptr);
    TStrip strip;
    TBitmap32 preview;
    Load(name, *doc, store, strip, preview);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double bytes = static_cast<double>(ru.ru_maxrss) * 1024.0;
    (void)!write(fds[1], &bytes, sizeof bytes);
    _exit(0);
  }
  close(fds[1]);
  double bytes = 0;
  (void)!read(fds[0], &bytes, sizeof bytes);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return bytes;
}

// Max RSS (bytes) of a child that only makes and touches a document record.
double PeakOfRecord() {
  int fds[2];
  if (pipe(fds) != 0) return 0;
  const pid_t pid = fork();
  if (pid == 0) {
    close(fds[0]);
    std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
    InitDocRec(*doc);
    std::memset(static_cast<void*>(doc->Pages), 0, sizeof doc->Pages);
    rusage ru{};
    getrusage(RUSAGE_SELF, &ru);
    const double bytes = static_cast<double>(ru.ru_maxrss) * 1024.0;
    (void)!write(fds[1], &bytes, sizeof bytes);
    _exit(0);
  }
  close(fds[1]);
  double bytes = 0;
  (void)!read(fds[0], &bytes, sizeof bytes);
  close(fds[0]);
  waitpid(pid, nullptr, 0);
  return bytes;
}

}  // namespace

int main() {
  const std::filesystem::path dir = std::filesystem::temp_directory_path() / ("brevano-roundtrip-bench-" + std::to_string(getpid()));
  std::filesystem::create_directories(dir);
  const std::string book = (dir / "book.qfd").string();
  const std::string copy = (dir / "copy.qfd").string();
  const std::string plain = (dir / "plain.qfd").string();
  const std::string pages = (dir / "pages.bin").string();

  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  TObjFileDB store(nullptr);
  MakeBook(*doc, store);
  TStrip strip;
  TBitmap32 preview(300, 200, pf32bit);
  if (!SaveQfdFile(book, *doc, store, true, nullptr, 2, &strip, &preview) ||
      !SaveQfdFile(plain, *doc, store, true, nullptr, 0, &strip, &preview)) {
    std::fprintf(stderr, "cannot write the book\n");
    return 1;
  }
  {
    std::vector<uint8_t> raw(sizeof(TPxPageRec));
    std::ofstream out(pages, std::ios::binary | std::ios::trunc);
    for (int32_t i = 0; i < doc->PageCount; ++i) {
      WritePageRecBytes(doc->Pages[i], raw.data());
      out.write(reinterpret_cast<const char*>(raw.data()), static_cast<std::streamsize>(raw.size()));
    }
  }
  const std::string gzip = "gzip -6 -c '" + pages + "' > '" + (dir / "pages.gz").string() + "'";

  std::unique_ptr<TPxDocRec> target(new TPxDocRec);
  InitDocRec(*target);
  TObjFileDB targetStore(nullptr);
  TStrip targetStrip;
  TBitmap32 targetPreview;
  const size_t fileSize = std::filesystem::file_size(book);
  std::vector<char> readBuf(fileSize);
  std::vector<double> roundTrip, gz, load, read;
  for (int run = 0; run < 7; ++run) {
    double t = Now();
    const bool ok = Load(book, *target, targetStore, targetStrip, targetPreview) &&
                    SaveQfdFile(copy, *target, targetStore, true, nullptr, 2, &targetStrip, &targetPreview);
    roundTrip.push_back(Now() - t);
    if (!ok) {
      std::fprintf(stderr, "round trip failed\n");
      return 1;
    }
    t = Now();
    if (std::system(gzip.c_str()) != 0) {
      std::fprintf(stderr, "gzip failed\n");
      return 1;
    }
    gz.push_back(Now() - t);
    t = Now();
    Load(book, *target, targetStore, targetStrip, targetPreview);
    load.push_back(Now() - t);
    t = Now();
    {
      std::ifstream in(book, std::ios::binary);
      in.read(readBuf.data(), static_cast<std::streamsize>(readBuf.size()));
    }
    read.push_back(Now() - t);
  }
  const double mb = 1024.0 * 1024.0;
  std::printf("book: 40 pages, %.2f MB compressed, %.1f MB of page bytes\n", static_cast<double>(fileSize) / mb,
              static_cast<double>(std::filesystem::file_size(pages)) / mb);
  std::printf("%-36s %10s %10s\n", "run", "seconds", "ratio");
  std::printf("%-36s %10.3f %10s\n", "gzip -6 over the page bytes", Median(gz), "");
  std::printf("%-36s %10.3f %10.2f\n", "load + save (qfd roundtrip)", Median(roundTrip), Median(roundTrip) / Median(gz));
  std::printf("%-36s %10.4f %10s\n", "plain read of the file", Median(read), "");
  std::printf("%-36s %10.4f %10.2f\n", "load", Median(load), Median(load) / Median(read));

  const double record = PeakOfRecord();
  for (const std::string& name : {book, plain}) {
    const double size = static_cast<double>(std::filesystem::file_size(name));
    const double peak = PeakOfLoad(name);
    const double budget = record + 2 * size;
    std::printf("peak memory of a load, %6.1f MB file: %7.1f MB; record + 2 x file %7.1f MB; ratio %.2f\n",
                size / mb, peak / mb, budget / mb, peak / budget);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
