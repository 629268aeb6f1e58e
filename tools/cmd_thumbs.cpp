/*
 * Two commands around the photo browser's thumbnails. The first scans a folder, takes each
 * thumbnail from the cache or decodes it, and saves it as a PNG; decoded ones are added to the
 * cache when it is in use. The second reads a cache file directly, without TCacheDB, and walks its
 * records by their stored sizes, checking each head before its pixels. Both keep going past a
 * single bad item where they can and report it through the exit code.
 */
#include <fcntl.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <memory>
#include <vector>

#include "foundation/file_format.h"
#include "foundation/text_routines.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"
#include "tools/tool_commands.h"
#include "tools/tool_pictures.h"

using namespace xTypes_Photo;

// Scans a folder as the photo browser does and writes each thumbnail as a
// PNG, with one line of entry facts per file (from the cache with --cache).
int CmdThumbs(const TToolArgs& args) {
  const char* usage = "thumbs FOLDER OUTDIR [--size N] [--square] [--cache]";
  if (args.size() < 2) return ToolUsage(usage);
  int32_t size = 145;
  bool square = false, cached = false;
  for (size_t i = 2; i < args.size(); ++i) {
    // A --size at the very end has no value, fails this test and falls through to the usage text.
    if (args[i] == "--size" && i + 1 < args.size()) size = ParseIntDef(args[++i], 145);
    else if (args[i] == "--square") square = true;
    else if (args[i] == "--cache") cached = true;
    else return ToolUsage(usage);
  }
  if (size < 1 || size > 4096) return ToolUsage(usage);
  std::error_code ec;
  // The error code overload does not throw; the folder test that follows decides, so an output
  // folder that already exists is accepted.
  std::filesystem::create_directories(args[1], ec);
  if (!std::filesystem::is_directory(args[1], ec)) {
    std::fprintf(stderr, "thumbs: cannot make %s\n", args[1].c_str());
    return 1;
  }
  if (!std::filesystem::is_directory(args[0], ec)) {
    std::fprintf(stderr, "thumbs: not a folder: %s\n", args[0].c_str());
    return 1;
  }
  TDSP_Effect dsp(nullptr);
  TCacheDB cache(nullptr);
  if (cached) {
    cache.SetFileName(args[0] + "/quillfen.qfc");
    cache.SetActive(true);
    std::printf("cache: %s %s\n", cache.FileName().c_str(), cache.Active() ? "active" : "inactive");
  }
  auto db = std::make_unique<TImgDB>();
  int64_t total = 0;
  dsp.ScanFolder(args[0], bmImage, psAll, pDnCare, prsAll, 0xFFFFFFFF, total, *db);
  std::printf("files: %d, bytes: %lld\n", db->Count, static_cast<long long>(total));
  // Every file is tried; any that gives no thumbnail makes the exit code 1.
  bool allMade = true;
  // Entries are numbered from 1 up to and including Count.
  for (int32_t i = 1; i <= db->Count; ++i) {
    TLenStr<514> p = db->Items[static_cast<size_t>(i)].Path;
    std::string path = LenStrToStr(p);
    // Without a slash rfind returns npos, and npos + 1 wraps to 0, which keeps the whole path as
    // the name.
    std::string name = path.substr(path.rfind('/') + 1);
    TBitmap32 thumb;
    TImgDBEntry e;
    const char* from = "cache";
    // A cache hit supplies both thumb and e, so the decoder is skipped. After a miss the decoder
    // fills the same two, and with --cache they are stored for the next run.
    if (!(cached && cache.DB_Read(path, thumb, e, size))) {
      TPoint want{size, size};
      from = "decoded";
      if (!dsp.MakeThumbnail(path, thumb, rtNone, size, 0, want, e, square ? tsSquare : tsRatio)) {
        std::printf("%s: unreadable\n", name.c_str());
        allMade = false;
        continue;
      }
      if (cached) cache.DB_Add(path, thumb, e, size);
    }
    TPoint px = e.PixelSize, ext = e.ThumbExtent, off = e.ThumbOffset;
    std::printf("%s: %s %s %dx%d orient %d size %s thumb %dx%d at %d,%d %s\n", name.c_str(), from,
                FormatName(static_cast<TFormat>(e.Format)), px.X, px.Y, e.Orientation, PaperSizeName(e.PaperSize),
                ext.X, ext.Y, off.X, off.Y, thumb.Empty() ? "empty" : "");
    // The original extension stays in the name, so a.jpg and a.bmp become a.jpg.png and a.bmp.png
    // and do not overwrite each other.
    if (!thumb.Empty() && !SaveToolPicture(args[1] + "/" + name + ".png", thumb)) {
      std::fprintf(stderr, "thumbs: cannot write %s.png\n", name.c_str());
      allMade = false;
    }
  }
  return allMade ? 0 : 1;
}

// The header and records of a thumbnail cache file, up to the first
// record that does not hold.
int CmdThumbCache(const TToolArgs& args) {
  if (args.size() != 1) return ToolUsage("thumbcache FILE");
  int fd = ::open(args[0].c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) {
    std::fprintf(stderr, "thumbcache: cannot open %s\n", args[0].c_str());
    return 1;
  }
  // Every later bounds check is made against this size. Moving the file offset does no harm, as
  // pread is given its own position.
  int64_t fileSize = ::lseek(fd, 0, SEEK_END);
  TCacheHeader h{};
  if (::pread(fd, &h, sizeof h, 0) != static_cast<ssize_t>(sizeof h)) {
    std::printf("damaged: shorter than the header\n");
    ::close(fd);
    return 1;
  }
  std::string magic = ShortStrToStr(h.Magic);
  std::printf("magic: %s (%s)\ntype: %d\ncount: %d\nfolder: %s\nfile size: %lld\n", magic.c_str(),
              magic == CacheMagic ? "valid" : "invalid", h.CacheTypeR, h.Count, ShortStrToStr(h.Folder).c_str(),
              static_cast<long long>(fileSize));
  int64_t pos = sizeof h;
  // A wrong magic does not stop the walk: the records are still listed, but the final verdict is
  // "damaged" and the exit code 1.
  int rc = magic == CacheMagic ? 0 : 1;
  for (int32_t i = 0; i < h.Count; ++i) {
    TCacheRecordHead r;
    // The bounds test comes first, so a Count larger than the file can hold ends here and not in a
    // short read.
    if (pos + int64_t(sizeof r) > fileSize || ::pread(fd, &r, sizeof r, pos) != static_cast<ssize_t>(sizeof r)) {
      std::printf("record %d at %lld: damaged: head runs past the end of the file\n", i, static_cast<long long>(pos));
      rc = 1;
      break;
    }
    // RecSize must not be used before this check has passed: it sizes the pixel buffer below,
    // where a value under the head size would wrap around, and it moves pos to the next record.
    std::string why = CheckCacheRecord(r, pos, fileSize);
    if (!why.empty()) {
      std::printf("record %d at %lld: damaged: %s\n", i, static_cast<long long>(pos), why.c_str());
      rc = 1;
      break;
    }
    std::vector<uint8_t> pixels(r.RecSize - sizeof r);
    if (::pread(fd, pixels.data(), pixels.size(), pos + int64_t(sizeof r)) != static_cast<ssize_t>(pixels.size()))
      why = "pixels cannot be read";
    else
      why = CheckCachePixels(r, pixels.data(), pixels.size());
    // Bad pixels cost this record alone. Its head was accepted, so RecSize still leads to the next
    // one, whereas a bad head above ends the walk because the next position is unknown.
    if (!why.empty()) {
      std::printf("record %d at %lld: damaged: %s\n", i, static_cast<long long>(pos), why.c_str());
      rc = 1;
      pos += r.RecSize;
      continue;
    }
    TPoint px = r.Entry.PixelSize;
    std::printf("record %d at %lld: %s time %08X size %u attr %X thumb %dx%d for %d, picture %dx%d %s\n", i,
                static_cast<long long>(pos), LenStrToStr(r.Name).c_str(), r.FileTime, r.FileSize, r.FileAttr, r.Width,
                r.Height, r.ThumbSize, px.X, px.Y, FormatName(static_cast<TFormat>(r.Entry.Format)));
    pos += r.RecSize;
  }
  ::close(fd);
  std::printf("file: %s\n", rc == 0 ? "valid" : "damaged");
  return rc;
}
