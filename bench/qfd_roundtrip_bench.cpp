// Loading and saving a 40-page compressed book (what `brevano-tool qfd
// roundtrip` does) beside `gzip -6` over the same unpacked page bytes; the
// load alone beside plain reading of the file; and the peak memory of a
// load (a fresh process, compressed and uncompressed files) beside making
// the document record alone and twice the file size. Medians of
// interleaved runs.
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "document/doc_ops.h"
#include "bench/qfd_strip.h"
#include "editor/qfd_file.h"

namespace {

using bench::TStrip;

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
  int32_t nextId = 0;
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
      // AddEncodedBytes answers whether it stored the block, not the id.
      const int32_t id = nextId++;
      if (!store.AddEncodedBytes(id, "photo.jpg", 0, std::move(jpeg), {})) std::abort();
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

// Max RSS (bytes) of a fresh run of this program that makes a document
// record and, when name is given, loads name into it.
double PeakOfChild(const std::string& self, const std::string& name) {
  const std::string command = "'" + self + "' --peak " + (name.empty() ? std::string("-") : "'" + name + "'");
  FILE* p = popen(command.c_str(), "r");
  if (!p) return 0;
  double bytes = 0;
  if (std::fscanf(p, "%lf", &bytes) != 1) bytes = 0;
  pclose(p);
  return bytes;
}

int PeakMode(const std::string& name) {
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  std::memset(static_cast<void*>(doc->Pages), 0, sizeof doc->Pages);  // the record in memory
  TObjFileDB store(nullptr);
  TStrip strip;
  TBitmap32 preview;
  if (name != "-") Load(name, *doc, store, strip, preview);
  rusage ru{};
  getrusage(RUSAGE_SELF, &ru);
  std::printf("%.0f\n", static_cast<double>(ru.ru_maxrss) * 1024.0);
  return 0;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 3 && std::string(argv[1]) == "--peak") return PeakMode(argv[2]);
  const std::string self = std::filesystem::canonical("/proc/self/exe").string();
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
  std::vector<char> plainBuf(std::filesystem::file_size(plain));
  std::vector<double> roundTrip, gz, load, read, loadPlain, readPlain;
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
    t = Now();
    Load(plain, *target, targetStore, targetStrip, targetPreview);
    loadPlain.push_back(Now() - t);
    t = Now();
    {
      std::ifstream in(plain, std::ios::binary);
      in.read(plainBuf.data(), static_cast<std::streamsize>(plainBuf.size()));
    }
    readPlain.push_back(Now() - t);
  }
  const double mb = 1024.0 * 1024.0;
  std::printf("book: 40 pages, %.2f MB compressed, %.1f MB of page bytes\n", static_cast<double>(fileSize) / mb,
              static_cast<double>(std::filesystem::file_size(pages)) / mb);
  std::printf("%-36s %10s %10s\n", "run", "seconds", "ratio");
  std::printf("%-36s %10.3f %10s\n", "gzip -6 over the page bytes", Median(gz), "");
  std::printf("%-36s %10.3f %10.2f\n", "load + save (qfd roundtrip)", Median(roundTrip), Median(roundTrip) / Median(gz));
  std::printf("%-36s %10.4f %10s\n", "plain read of the file", Median(read), "");
  std::printf("%-36s %10.4f %10.2f\n", "load", Median(load), Median(load) / Median(read));
  std::printf("%-36s %10.4f %10s\n", "plain read of the uncompressed file", Median(readPlain), "");
  std::printf("%-36s %10.4f %10.2f\n", "load of the uncompressed file", Median(loadPlain),
              Median(loadPlain) / Median(readPlain));

  const double record = PeakOfChild(self, "");
  for (const std::string& name : {book, plain}) {
    const double size = static_cast<double>(std::filesystem::file_size(name));
    const double peak = PeakOfChild(self, name);
    std::printf("peak memory of a load, %6.1f MB file: %7.1f MB, of making the record alone %7.1f MB: "
                "the load's own %6.1f MB against 2 x file %6.1f MB\n",
                size / mb, peak / mb, record / mb, (peak - record) / mb, 2 * size / mb);
  }
  std::error_code ec;
  std::filesystem::remove_all(dir, ec);
  return 0;
}
