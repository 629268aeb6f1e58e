// Saving and loading a 40-page compressed book beside the same work done
// the plainest way in this process on the same cores: the uncompressed
// file's bytes cut into page-sized pieces, each packed by zlib at level 6
// and by zstd at level 3 (one thread, and as many threads as the save may
// use), and the pieces written to a file as a save writes (a file beside
// it, flushed to the disk, renamed over it); the load beside one read of the
// file and the unpacking of the zstd pieces on those threads. Then the
// peak memory of a load (a fresh process, compressed and uncompressed
// files) beside making the document record alone and twice the file size.
// Medians of interleaved runs.
#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <thread>
#include <string>
#include <vector>

#include "document/doc_ops.h"
#include "bench/qfd_strip.h"
#include "editor/qfd_file.h"
#include "editor/qfd_format.h"
#include "platform/cores.h"

#include <zlib.h>
#ifdef BREVANO_HAVE_ZSTD
#include <zstd.h>
#endif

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

// part(0) .. part(n - 1) on threads workers taking the next part.
template <typename TPart>
void OnThreads(unsigned threads, size_t n, TPart part) {
  std::atomic<size_t> next{0};
  auto work = [&] {
    for (size_t k; (k = next.fetch_add(1)) < n;) part(k);
  };
  std::vector<std::thread> others;
  for (unsigned t = 1; t < threads; ++t) others.emplace_back(work);
  work();
  for (auto& t : others) t.join();
}

enum class TPacker { Zlib6, Zstd3 };

// The floor of a save: bytes cut into page-sized pieces, each packed on
// its own, written to name. Returns the packed size.
size_t PackAndWrite(const std::vector<uint8_t>& bytes, TPacker packer, unsigned threads, const std::string& name,
                    std::vector<std::vector<uint8_t>>& pieces) {
  const size_t n = (bytes.size() + QfdPageBytes - 1) / QfdPageBytes;
  pieces.resize(n);
  OnThreads(threads, n, [&](size_t k) {
    const uint8_t* from = bytes.data() + k * QfdPageBytes;
    const size_t size = std::min(QfdPageBytes, bytes.size() - k * QfdPageBytes);
    std::vector<uint8_t>& out = pieces[k];
    if (packer == TPacker::Zlib6) {
      uLongf packed = compressBound(uLong(size));
      out.resize(packed);
      if (compress2(out.data(), &packed, from, uLong(size), 6) != Z_OK) std::abort();
      out.resize(packed);
    } else {
#ifdef BREVANO_HAVE_ZSTD
      out.resize(ZSTD_compressBound(size));
      const size_t packed = ZSTD_compress(out.data(), out.size(), from, size, 3);
      if (ZSTD_isError(packed)) std::abort();
      out.resize(packed);
#endif
    }
  });
  // Written as a save writes: a file beside the target, flushed to the disk,
  // renamed over the target.
  const std::string temp = name + ".tmp";
  const int fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
  if (fd < 0) std::abort();
  size_t total = 0;
  for (const auto& p : pieces) {
    if (::write(fd, p.data(), p.size()) != ssize_t(p.size())) std::abort();
    total += p.size();
  }
  if (::fsync(fd) != 0 || ::close(fd) != 0 || std::rename(temp.c_str(), name.c_str()) != 0) std::abort();
  return total;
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
  std::vector<uint8_t> plainBytes(std::filesystem::file_size(plain));
  {
    std::ifstream in(plain, std::ios::binary);
    in.read(reinterpret_cast<char*>(plainBytes.data()), std::streamsize(plainBytes.size()));
  }
  const unsigned cores = AllowedCores();
  const std::string floorName = (dir / "floor.bin").string();

  std::unique_ptr<TPxDocRec> target(new TPxDocRec);
  InitDocRec(*target);
  TObjFileDB targetStore(nullptr);
  TStrip targetStrip;
  TBitmap32 targetPreview;
  if (!Load(book, *target, targetStore, targetStrip, targetPreview)) {
    std::fprintf(stderr, "cannot load the book\n");
    return 1;
  }
  const size_t fileSize = std::filesystem::file_size(book);
  std::vector<char> readBuf(fileSize);
  std::vector<std::vector<uint8_t>> pieces;
  size_t zstdSize = 0, zlibSize = 0;
  std::vector<double> save, zlib, zstdOne, zstdAll, load, read, unzstd;
  for (int run = 0; run < 7; ++run) {
    double t = Now();
    if (!SaveQfdFile(copy, *target, targetStore, true, nullptr, 2, &targetStrip, &targetPreview)) {
      std::fprintf(stderr, "save failed\n");
      return 1;
    }
    save.push_back(Now() - t);
    t = Now();
    zlibSize = PackAndWrite(plainBytes, TPacker::Zlib6, cores, floorName, pieces);
    zlib.push_back(Now() - t);
#ifdef BREVANO_HAVE_ZSTD
    t = Now();
    PackAndWrite(plainBytes, TPacker::Zstd3, 1, floorName, pieces);
    zstdOne.push_back(Now() - t);
    t = Now();
    zstdSize = PackAndWrite(plainBytes, TPacker::Zstd3, cores, floorName, pieces);
    zstdAll.push_back(Now() - t);
#endif
    t = Now();
    Load(book, *target, targetStore, targetStrip, targetPreview);
    load.push_back(Now() - t);
    t = Now();
    {
      std::ifstream in(book, std::ios::binary);
      in.read(readBuf.data(), static_cast<std::streamsize>(readBuf.size()));
    }
    read.push_back(Now() - t);
#ifdef BREVANO_HAVE_ZSTD
    // The load's floor: the packed pieces read back and unpacked.
    t = Now();
    {
      std::ifstream in(floorName, std::ios::binary);
      in.read(readBuf.data(), static_cast<std::streamsize>(std::min(readBuf.size(), zstdSize)));
      std::vector<std::vector<uint8_t>> out(pieces.size());
      OnThreads(cores, pieces.size(), [&](size_t k) {
        out[k].resize(QfdPageBytes);
        if (ZSTD_isError(ZSTD_decompress(out[k].data(), out[k].size(), pieces[k].data(), pieces[k].size()))) std::abort();
      });
    }
    unzstd.push_back(Now() - t);
#endif
  }
  const double mb = 1024.0 * 1024.0;
  std::printf("book: 40 pages, %.2f MB compressed, uncompressed file %.1f MB (%.1f MB of page bytes); "
              "floors: zlib %.2f MB, zstd %.2f MB\n",
              static_cast<double>(fileSize) / mb, static_cast<double>(plainBytes.size()) / mb,
              static_cast<double>(std::filesystem::file_size(pages)) / mb, double(zlibSize) / mb, double(zstdSize) / mb);
  std::printf("threads: the save and load up to %u (allowed cores), the floors %u\n", cores, cores);
  std::printf("%-44s %10s %10s\n", "run", "seconds", "ratio");
  std::printf("%-44s %10.4f %10s\n", "save (LZH)", Median(save), "");
  std::printf("%-44s %10.4f %10.2f\n", "  floor: zlib -6 pieces, same threads", Median(zlib), Median(save) / Median(zlib));
  if (!zstdAll.empty()) {
    std::printf("%-44s %10.4f %10.2f\n", "  floor: zstd -3 pieces, one thread", Median(zstdOne),
                Median(save) / Median(zstdOne));
    std::printf("%-44s %10.4f %10.2f\n", "  floor: zstd -3 pieces, same threads", Median(zstdAll),
                Median(save) / Median(zstdAll));
  }
  std::printf("%-44s %10.4f %10s\n", "load (LZH)", Median(load), "");
  std::printf("%-44s %10.4f %10.2f\n", "  floor: one read of the file", Median(read), Median(load) / Median(read));
  if (!unzstd.empty())
    std::printf("%-44s %10.4f %10.2f\n", "  floor: read + unzstd pieces, same threads", Median(unzstd),
                Median(load) / Median(unzstd));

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
