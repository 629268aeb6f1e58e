// Folder scans into the browser's table and thumbnails with their picture
// facts, for every file kind the browser lists.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <climits>
#include <cstdio>
#include <filesystem>
#include <thread>
#include <utility>
#include <vector>

#include "foundation/date_time.h"
#include "foundation/file_format.h"
#include "foundation/streams.h"
#include "foundation/sys_info.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/bmp_reader.h"
#include "imaging/gif_reader.h"
#include "imaging/heif_decoder.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "imaging/picture_reader.h"
#include "imaging/png_reader.h"
#include "imaging/psd_reader.h"
#include "imaging/qfd_preview.h"
#include "imaging/raw_picture.h"
#include "imaging/resample.h"
#include "imaging/tiff_reader.h"
#include "imaging/tone_effects.h"
#include "imaging/webp_decoder.h"
#include "controls/skin_pictures.h"
#include "photos/dsp_effect.h"
#include "platform/application.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"

using namespace xTypes_Photo;

namespace {

// Fills the browser's table from a folder, and turns single files into a thumbnail with a filled
// entry. A scan lists names by mask, drops the unwanted ones, reads each file's facts in parallel
// and appends the entries serially, so the threads never touch the table. A thumbnail call finds
// the format, measures the picture, decodes it with the matching reader, then resizes, retouches
// and centres it. Reduced JPEG decodes pass through a one-picture memo kept in the object without
// a lock, so threads that decode at the same time need an object each.
constexpr int64_t MaxStoredSize = INT32_MAX;
constexpr size_t MaxPathChars = 510;

// Saturates instead of wrapping: a file of 3221225472 bytes is stored as 2147483647, and a
// negative size as 0.
int32_t ClampSize(int64_t size) { return static_cast<int32_t>(std::clamp<int64_t>(size, 0, MaxStoredSize)); }

// A path too long for its field is stored as its bare name, which every use
// joins to the folder; a cut path could name another file.
void StorePath(const std::string& path, TLenStr<514>& field) {
  if (path.size() <= MaxPathChars) {
    StrToLenStr(path, field);
    return;
  }
  size_t slash = path.rfind('/');
  std::string bare = slash == std::string::npos ? path : path.substr(slash + 1);
  // A bare name that is itself over the limit leaves the field empty; it is not cut either.
  StrToLenStr(bare.size() <= MaxPathChars ? bare : std::string(), field);
}

bool LoadIcon(const char* name, TBitmap32& bmp) { return LoadSkinBitmap(name, bmp); }

}  // namespace

// Picks the paper by the longer side, each limit being exclusive: 1199 gives ps04x06 and 1200
// gives ps05x07. From 3400 pixels on the answer is ps04x06 again, and an unread size of 0 x 0
// falls into the first step, ps03x05.
int32_t TDSP_Effect::SizeForPixels(TPoint size) {
  int32_t l = std::max(size.X, size.Y);
  if (l < 1000) return ps03x05;
  if (l < 1200) return ps04x06;
  if (l < 1400) return ps05x07;
  if (l < 2000) return ps08x10;
  if (l < 2400) return ps10x15;
  if (l < 2800) return ps11x14;
  if (l < 3400) return ps12x17;
  return ps04x06;
}

// A square picture counts with the wide ones and gets 1.
uint8_t TDSP_Effect::OrientationOf(TPoint size) { return size.X < size.Y ? 2 : 1; }

// Gives the size as the picture is shown, not as it is stored. For JPEG and MPO a failed header
// read returns false and leaves the size at 0 x 0.
bool TDSP_Effect::UprightImageSize(const std::string& fileName, TPoint& size) const {
  size = {0, 0};
  TFormat f = File_Format(fileName, true);
  if (f != fmtJpg && f != fmtMPO) return GetImageFileSize(fileName, size);
  TJpegTInfo info;
  if (!ReadJpegInfo(fileName, info, 1) || info.Width <= 0 || info.Height <= 0) return false;
  size = {info.Width, info.Height};
  // A JpegOrient other than jtoAuto overrides the file's own tag. Orientations 5 to 8 include a
  // quarter turn, so a 4000 x 3000 frame tagged 6 is reported as 3000 x 4000.
  int32_t turn = JpegOrient == jtoAuto ? (info.OrientFound ? info.Orientation : 1) : JpegOrient;
  if (turn >= 5 && turn <= 8) std::swap(size.X, size.Y);
  return true;
}

// Appends to the table from db.Count on; only a missing folder sets the count to 0, so the caller
// clears the table for a fresh list. The optional listed vector gets one element for each entry
// added, in the same order: for a table that was empty at the start, listed[0] belongs to
// Items[1].
void TDSP_Effect::ScanFolder(const std::string& folder, TBrowserMode mode, int32_t size, TPaperMaterial paper,
                             TPrintStyle style, TFormats formats, int64_t& totalBytes, TImgDB& db,
                             std::vector<TListedFile>* listed, int32_t* folderFiles) {
  totalBytes = 0;
  if (listed) listed->clear();
  if (folderFiles) *folderFiles = 0;
  std::string dir = folder;
  // Paths are joined with their own slash below, so a trailing one is dropped; the root folder
  // keeps its only character.
  if (dir.size() > 1 && dir.back() == '/') dir.pop_back();
  std::error_code ec;
  if (!std::filesystem::is_directory(dir, ec)) {
    db.Count = 0;
    return;
  }
  std::string mask;
  std::string codes = GetSizeFileCode(size) + "?" + PaperMaterialCode(paper);
  if (mode == bmImage) {
    // Without a paper and size filter the mask stays empty here and ends up as plain "*.*".
    if (!(paper == pDnCare && size == psAll)) mask = "?????P????" + codes;
  } else {
    static const char* const starts[] = {"?????P????", "?????Photo", "?????PhotP", "?????PhotS", "?????Photo",
                                         "?????Photo"};
    // The style value is the index, so the order of the patterns must follow the order of the
    // enum. A style above prsAlbumPage uses the first pattern.
    mask = std::string(style <= prsAlbumPage ? starts[style] : starts[0]) + codes;
  }
  mask += "*.*";
  auto ofFormats = [formats](const std::string& name) { return InFormats(formats, File_Format(name, false)); };
  std::vector<std::string> names;
  const int32_t files =
      ListFolderNames(dir, mask, names, folderFiles ? std::function<bool(const std::string&)>(ofFormats) : nullptr);
  // A negative result becomes 0. Get_ScreenDir compares this number with the table's capacity to
  // tell whether files were left out.
  if (folderFiles) *folderFiles = std::max(0, files);
  // The names the browser takes, in their order.
  size_t taken = 0;
  int32_t examined = 0;
  for (size_t i = 0; i < names.size(); ++i) {
    const std::string& name = names[i];
    if (!ofFormats(name)) continue;
    if (mode == bmOrder) {
      const std::string path = dir + "/" + name;
      bool take = HasOptionPrefix(GetOrderName(path, 0));
      if (take && style == prsAlbumCover) take = IsAlbumCoverSize(SizeIdOfOrderName(path));
      if (take && style == prsAlbumPage) take = IsAlbumPageSize(SizeIdOfOrderName(path));
      // The count covers refused names too, so a long run of them still lets messages through.
      // Other handlers can therefore run here, before this scan has added its first entry.
      if (++examined % 200 == 0) Application.ProcessMessages();
      if (!take) continue;
    }
    // Packs the taken names to the front in place: if the second of three is refused, the third
    // moves to index 1 and the resize below cuts the list to two. The test avoids moving a string
    // onto itself, which could lose its text.
    if (taken != i) names[taken] = std::move(names[i]);
    ++taken;
  }
  names.resize(taken);
  // Each file's facts and date read, on one thread per core, in runs as
  // long as the room left in the table: the files after a full table are not
  // even stat'ed. The entries go in serially, in the names' order.
  struct TProbe {
    TListedFile File;
    bool Plain = false;
    TDateTime Date = DefaultPhotoDate;
  };
  std::vector<TProbe> probes;
  for (size_t next = 0; next < names.size() && db.Count < ImgDBCapacity;) {
    // Files that turn out not to be plain use no room, so the outer loop may go round again. With
    // 100 places left and 250 names, the first run probes 100; if 10 of them are refused, the next
    // run probes 10 more.
    const size_t run = std::min(names.size() - next, static_cast<size_t>(ImgDBCapacity - db.Count));
    // Resets every slot, so no date or flag of the previous run survives into this one.
    probes.assign(run, TProbe{});
    // A short run is not spread over all cores: 63 files use one thread, 200 files at most four.
    const size_t threads = std::min<size_t>(AllowedCores(), run / 64 + 1);
    auto probeSome = [&](size_t first) {
      // Each part takes every threads-th slot, so with four threads part 1 handles 1, 5, 9 and so
      // on. No two parts share a probe, and the names are only read, so no lock is needed.
      for (size_t k = first; k < run; k += threads) {
        TProbe& p = probes[k];
        const std::string& name = names[next + k];
        const std::string path = dir + "/" + name;
        // The facts from the handle the date is read through (a FIFO opens
        // without waiting, and is no plain file); a file that cannot be
        // read is listed by a stat of its path, without a date.
        const int fd = ::open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
        if (fd < 0) {
          p.Plain = StatListedFile(path, p.File);
          continue;
        }
        struct stat st;
        p.Plain = ::fstat(fd, &st) == 0 && ListedFileOf(st, name, p.File);
        // No stream has been given the descriptor yet at this point, so it is closed by hand.
        if (!p.Plain) {
          ::close(fd);
          continue;
        }
        TBufferedFileStream file(fd, st.st_size);
        p.Date = ReadScanDate(file);
      }
    };
    KeptThreads::RunParts(threads, probeSome);
    for (TProbe& p : probes) {
      if (!p.Plain || !AddScanFacts(dir, p.File, totalBytes, db)) continue;
      // AddScanFacts has just raised the count, so Items[Count] is the entry it added; its default
      // date is replaced here.
      db.Items[static_cast<size_t>(db.Count)].ExifDate = p.Date;
      // The move comes last because it empties the probe's name, which AddScanFacts still needed
      // for the path.
      if (listed) listed->push_back(std::move(p.File));
    }
    next += run;
  }
}

// Entries are numbered from 1, so the capacity is itself a valid index and Items[0] is not filled.
// A full table returns false with the count and the byte total unchanged. Only path, size, time
// and date are written; the slot's other fields keep what they held.
bool TDSP_Effect::AddScanFacts(const std::string& folder, const TListedFile& file, int64_t& totalBytes, TImgDB& db) {
  if (db.Count >= ImgDBCapacity) return false;
  TImgDBEntry& e = db.Items[static_cast<size_t>(++db.Count)];
  std::string path = folder + "/" + file.Name;
  if (path.size() > MaxPathChars) DoDspDbg("* Path kept as its name: " + path);
  StorePath(path, e.Path);
  e.FileSize = ClampSize(file.Size);
  e.FileTime = file.DosTime;
  e.ExifDate = DefaultPhotoDate;
  // The total adds the real size, not the clamped one stored in the entry.
  totalBytes += file.Size;
  return true;
}

// A file that cannot be opened or read gets the default date instead of an exception, so one bad
// file does not end the caller's work.
TDateTime TDSP_Effect::ReadScanDate(const std::string& path) {
  try {
    TBufferedFileStream file(path);
    return ReadScanDate(file);
  } catch (const EStreamError&) {
    return DefaultPhotoDate;
  }
}

TDateTime TDSP_Effect::ReadScanDate(TStream& file) {
  // For most files one read (the walk stops at a file that does not start
  // as a JPEG).
  TJpegTInfo info;
  return ReadJpegInfoFromStream(file, info, 0) && info.DateFound ? info.Date : DefaultPhotoDate;
}

// The one-file counterpart of the folder scan. The date is read only if the entry found room,
// since otherwise Items[Count] would be another file's entry.
void TDSP_Effect::AddScanEntry(const std::string& folder, const TListedFile& file, int64_t& totalBytes, TImgDB& db) {
  if (AddScanFacts(folder, file, totalBytes, db)) db.Items[size_t(db.Count)].ExifDate = ReadScanDate(folder + "/" + file.Name);
}

// Decodes a JPEG no larger than needed. The scale is a power of two to divide by: with a long side
// of 4000, a thumbnail of 400 fits within 500 and takes scale 3 (one eighth), 600 takes scale 2,
// and 3000 takes 0, the full size. The reduced picture is thus never shorter than the thumbnail. A
// zero in either length also means a full decode.
bool TDSP_Effect::Thumbnail_Quick(const std::string& fileName, TBitmap32& bitmap, int32_t thumbSize,
                                  int32_t longSide) {
  int32_t scale = 0;
  if (thumbSize != 0 && longSide != 0) {
    int32_t q8 = longSide / 8, q4 = longSide / 4, q2 = longSide / 2;
    if (thumbSize <= q8) scale = 3;
    else if (thumbSize <= q4) scale = 2;
    else if (thumbSize <= q2) scale = 1;
  }
  if (bitmap.Empty()) bitmap.SetSize(12, 12);
  DoDspDbg("* Before Jpg_Load[fl_maxthumb]");
  if (JpegThumbnail) {
    TJpegTInfo info;
    // The embedded thumbnail is taken without comparing it with thumbSize; any result other than 1
    // goes on to the real decode.
    if (LoadJpegExifThumbFile(fileName, info, bitmap, JpegOrient) == 1) return true;
  }
  return DecodeJpegScaled(fileName, JpegOrient, scale, bitmap);
}

// Remembers the last reduced decode, so asking again for the same file and scale skips the
// decoder. Path, size, inode, modification time, orientation and scale must all match, so a file
// replaced or rewritten under the same name normally misses. A failed decode is remembered as well
// and fails again from the memo.
bool TDSP_Effect::DecodeJpegScaled(const std::string& fileName, int32_t orientation, int32_t scale, TBitmap32& out) {
  struct stat st {};
  const bool known = ::stat(fileName.c_str(), &st) == 0;
  const int64_t timeNs = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  TDecodeMemo& m = FDecodeMemo;
  if (known && scale > 0 && m.Scale == scale && m.Orientation == orientation && m.File == fileName &&
      m.Size == static_cast<int64_t>(st.st_size) && m.Inode == static_cast<int64_t>(st.st_ino) && m.TimeNs == timeNs) {
    out = m.Picture;
    return m.Ok;
  }
  const bool ok = LoadJpegFile(out, fileName, orientation, scale);
  // Only reduced decodes of a moderate size are kept.
  constexpr int64_t MemoPixels = 1000000;
  // The product is taken in 64 bits. A 1000 x 1000 picture is just kept, while 1200 x 900 is not.
  if (known && scale > 0 && static_cast<int64_t>(out.Width()) * out.Height() <= MemoPixels) {
    m.File = fileName;
    m.Size = static_cast<int64_t>(st.st_size);
    m.Inode = static_cast<int64_t>(st.st_ino);
    m.TimeNs = timeNs;
    m.Orientation = orientation;
    m.Scale = scale;
    m.Ok = ok;
    m.Picture = out;
  } else {
    // A decode that is not kept also drops the earlier one, so its picture does not stay in
    // memory.
    m = TDecodeMemo{};
  }
  return ok;
}

// Makes a square by scaling the shorter side to size and cutting the longer one evenly. For 4000 x
// 3000 and size 200, longer becomes 267, the decode at one eighth gives 500 x 375, and the resize
// gives 267 x 200. The offset of -33.5 rounds to -34, so columns 34 to 233 are copied.
bool TDSP_Effect::SquareJpegThumb(const std::string& fileName, TBitmap32& bitmap, int32_t size) {
  if (size < 1) return false;
  TJpegTInfo info;
  if (!ReadJpegInfo(fileName, info, 0) && info.Width <= 0) return false;
  // The floor of 1 keeps the division below defined when the header gives a zero side.
  const int32_t lo = std::max(1, std::min(info.Width, info.Height)), hi = std::max(info.Width, info.Height);
  const int32_t longer = static_cast<int32_t>(std::nearbyint(double(size) * hi / lo));
  // The decode scale: the smallest DCT reduction still as long as wanted.
  TBitmap32 scaled;
  if (longer == hi) {
    if (!DecodeJpegScaled(fileName, jtoAuto, 0, scaled)) return false;
  } else {
    const int32_t d8 = hi / 8, d4 = hi / 4, d2 = hi / 2;
    const int32_t scale = longer <= d8 ? 3 : longer <= d4 ? 2 : longer <= d2 ? 1 : 0;
    TBitmap32 t;
    if (!DecodeJpegScaled(fileName, jtoAuto, scale, t)) return false;
    if (t.PixelFormat() != pf32bit) {
      t.SetPixelFormat(pf32bit);
      SetBitmapAlpha(&t, 255);
    }
    if (t.Empty()) return false;
    int32_t w, h;
    // Compares the decoded picture's own sides, because the automatic orientation may have turned
    // it against the header's width and height.
    if (t.Height() > t.Width()) {
      h = longer;
      w = static_cast<int32_t>(std::nearbyint(double(longer) * t.Width() / t.Height()));
    } else {
      w = longer;
      h = static_cast<int32_t>(std::nearbyint(double(t.Height()) / t.Width() * longer));
    }
    scaled.SetPixelFormat(pf32bit);
    // A very long, narrow picture could round to a side of 0, hence the floor of 1.
    ResampleBilinear(t, std::max(w, 1), std::max(h, 1), scaled);
  }
  TBitmap32 square(size, size);
  const int32_t ox = static_cast<int32_t>(std::nearbyint((size - scaled.Width()) / 2.0)),
                oy = static_cast<int32_t>(std::nearbyint((size - scaled.Height()) / 2.0));
  if (scaled.PixelFormat() == pf32bit) {
    for (int32_t y = 0; y < size; ++y) {
      const int32_t sy = y - oy;
      if (sy < 0 || sy >= scaled.Height()) continue;
      // The clamping serves both cases: a negative ox skips source columns on the left, a positive
      // one leaves a margin in the square.
      const int32_t x0 = std::max(0, ox), x1 = std::min(size, ox + scaled.Width());
      if (x1 > x0)
        std::memcpy(square.ScanLine(y) + size_t(x0) * 4, scaled.ScanLine(sy) + size_t(x0 - ox) * 4,
                    size_t(x1 - x0) * 4);
    }
  }
  bitmap = std::move(square);
  return true;
}

void TDSP_Effect::RetouchThumbnail(TBitmap32& bmp, TRetouchType retouch) {
  // Indexed by the distance from rtSF1, so rtSF1 uses preset 1 and rtSF8 uses 14. The eight
  // entries need the values from rtSF1 to rtSF8 to stay consecutive.
  static const int32_t presets[] = {1, 4, 5, 6, 7, 9, 10, 14};
  switch (retouch) {
    case rtSharpen: SharpenBitmap(&bmp, 1); break;
    case rtPerfect:
    case rtAll:
    case rtSF0:
    case rtSF9: AutoCorrect(&bmp, 0); break;
    case rtCurve: ApplyRgbCurve(&bmp, MakeCurvePoints({0, 0}, {116, 137}, {255, 255})); break;
    default:
      if (retouch >= rtSF1 && retouch <= rtSF8) {
        AutoCorrect(&bmp, 0);
        ApplyRetouchPreset(&bmp, presets[retouch - rtSF1]);
      }
      break;
  }
}

// On entry size is the target for resizeMode 1; on success it returns the picture's full
// dimensions. When the result is false the entry may be partly filled, so the caller must not use
// it; Get_Thumbnail then keeps the scanned entry. A resizeMode above 1 fills the entry but makes
// no thumbnail from the picture, except for fmtEtc.
bool TDSP_Effect::MakeThumbnail(const std::string& fileName, TBitmap32& thumb, TRetouchType retouch,
                                int32_t thumbSize, uint8_t resizeMode, TPoint& size, TImgDBEntry& entry,
                                TThumbStyle style) {
  ClearEntry(entry);
  DoDspDbg("* before MakeThumb");
  TFormat fmt = File_Format(fileName, true);
  entry.Format = fmt;
  DoDspDbg(std::string("* After File_Format :") + File_FormatInfo(fmt).Ext);
  TListedFile facts;
  // A file that is gone or under 100 bytes stops here, with only the format set in the entry.
  if (!StatListedFile(fileName, facts) || facts.Size < 100) return false;

  entry.FileSize = ClampSize(facts.Size);
  StorePath(fileName, entry.Path);
  StorePath(fileName, entry.SourceName);
  TDateTime modified = DosTimeToDateTime(facts.DosTime);
  StrToShortStr(ShortDateText("-", modified), entry.DateText);
  StrToShortStr(TimeText(":", modified), entry.TimeText);
  entry.FileTime = facts.DosTime;

  DoDspDbg("* Before GetDim ");
  TPoint dim;
  UprightImageSize(fileName, dim);
  DoDspDbg("* After GetDim ");
  // For a PDF these 32 pixels only decide the paper size, since the switch below replaces them
  // with the size of the work bitmap. For fmtEtc they remain as the entry's pixel size.
  if (fmt == fmtPDF || fmt == fmtEtc) dim = {32, 32};
  int32_t longSide = 0;
  entry.PaperSize = static_cast<uint16_t>(ps04x06);
  if (fmt != fmtEtc) {
    entry.PaperSize = static_cast<uint16_t>(SizeForPixels(dim));
    longSide = std::max(dim.X, dim.Y);
  }

  // Kinds without a decoder, such as PDF, leave this small bitmap as it is, so the resize still
  // has a picture to work on.
  TBitmap32 work(12, 12, pf32bit);
  bool takeWorkSize = false;
  // A picture whose loader fails is not read: no thumbnail, result False.
  bool read = true;
  switch (fmt) {
    case fmtJpg:
    case fmtMPO:
      DoDspDbg("* TQ_ImgInfo.Format");
      // A frame the header reader refuses (over the size limit) is not shown
      // through its embedded thumbnail either.
      if (int64_t(dim.X) * dim.Y <= 0) read = false;
      else if (fmt == fmtJpg && style == tsSquare) read = SquareJpegThumb(fileName, work, thumbSize);
      else read = Thumbnail_Quick(fileName, work, thumbSize, longSide);
      DoDspDbg("* TQ_ImgInfo.Format End " + std::to_string(work.Width()));
      break;
    case fmtBmp: read = LoadBmpFile(work, fileName); takeWorkSize = true; break;
    case fmtPNG: read = LoadPngExFile(work, fileName, nullptr, nullptr) > 0; takeWorkSize = true; break;
    case fmtGIF: work.SetSize(60, 60); read = LoadGifFile(work, fileName); takeWorkSize = true; break;
    case fmtTif: read = LoadTiffFile(work, fileName); takeWorkSize = true; break;
    case fmtPSD: read = LoadPsdFile(work, fileName); takeWorkSize = true; break;
    case fmtRAW: read = LoadRawFile(work, fileName); takeWorkSize = true; break;
    case fmtWebP: read = LoadWebPFile(work, fileName); takeWorkSize = true; break;
    case fmtHeif: read = LoadHeifFile(work, fileName); takeWorkSize = true; break;
    case fmtPDF: case fmtPS: case fmtEPS: case fmtAI: takeWorkSize = true; break;
    // The icon loaders' results are not looked at, here and in the cases below: a missing icon
    // does not make the thumbnail fail.
    case fmtIndd: LoadIconInDesign(fileName, work); takeWorkSize = true; break;
    case fmtPPT: LoadIconPowerPoint(fileName, work); takeWorkSize = true; break;
    case fmtXLS: LoadIconExcel(fileName, work); takeWorkSize = true; break;
    case fmtHWP: LoadIconHwp(fileName, work); takeWorkSize = true; break;
    case fmtZIP: LoadIconZip(fileName, work); takeWorkSize = true; break;
    case fmtQFD: work.SetSize(60, 60); read = LoadQfdPreview(fileName, work); takeWorkSize = true; break;
    case fmtEtc: LoadShellIcon(fileName, work); break;
    default: break;
  }
  if (!read) return false;
  if (work.PixelFormat() != pf32bit) work = As32WithAlpha(work);
  // The decoded size replaces the header's, but the paper size chosen earlier stays. JPEG and MPO
  // keep the header's size, because their work bitmap may be a reduced or cropped picture.
  if (takeWorkSize) dim = {work.Width(), work.Height()};
  entry.PixelSize = dim;
  entry.Orientation = OrientationOf(dim);

  TPoint extent = size;
  if (fmt != fmtEtc) {
    // Mode 1 resizes to exactly size.X by size.Y, while mode 0 fits the picture to thumbSize.
    if (resizeMode == 1) ResampleBitmap(&work, &thumb, size.X, size.Y, rkBilinear);
    else if (resizeMode == 0) ResampleBitmapFit(&work, &thumb, thumbSize, rkBilinear);
    if (resizeMode <= 1) extent = {thumb.Width(), thumb.Height()};
  } else {
    thumb = work;
    extent = {thumb.Width(), thumb.Height()};
  }
  entry.ThumbExtent = extent;
  // Must follow the resize, which still reads size as the wanted target.
  size = dim;
  RetouchThumbnail(thumb, retouch);
  entry.ThumbOffset = CenterOffset({thumbSize, thumbSize}, extent);
  return true;
}

// Does the same for a picture already in memory. There is no file, so path, date and file size
// stay as ClearEntry left them, and the format is given as fmtBmp.
bool TDSP_Effect::MakeThumbnailFromBitmap(const TBitmap32& source, TBitmap32& thumb, TRetouchType retouch,
                                          int32_t thumbSize, uint8_t resizeMode, TPoint& size, TImgDBEntry& entry) {
  ClearEntry(entry);
  entry.Format = fmtBmp;
  TPoint dim{source.Width(), source.Height()};
  entry.PixelSize = dim;
  entry.Orientation = OrientationOf(dim);
  entry.PaperSize = static_cast<uint16_t>(SizeForPixels(dim));
  // Taken before size is overwritten with the source's dimensions further down.
  TPoint extent = size;
  entry.ThumbExtent = extent;
  TBitmap32 src = source.PixelFormat() == pf32bit ? source : As32WithAlpha(source);
  if (resizeMode == 0) ResampleBitmapFit(&src, &thumb, thumbSize, rkBilinear);
  else if (resizeMode == 1) ResampleBitmap(&src, &thumb, size.X, size.Y, rkBilinear);
  size = dim;
  RetouchThumbnail(thumb, retouch);
  entry.ThumbOffset = CenterOffset({thumbSize, thumbSize}, extent);
  return true;
}

bool TDSP_Effect::LoadQfdPreview(const std::string& fileName, TBitmap32& bmp) {
  std::error_code ec;
  // The error_code form reports a failed lookup as a missing file instead of throwing.
  if (!std::filesystem::exists(fileName, ec)) return false;
  return LoadQfdPreviewFile(bmp, fileName);
}

// This and the icon loaders below ignore the file name, so all files of one kind show the same
// skin picture.
bool TDSP_Effect::LoadShellIcon(const std::string&, TBitmap32& bmp) { return LoadSkinBitmap("ICN_File", bmp); }
bool TDSP_Effect::LoadIconPowerPoint(const std::string&, TBitmap32& bmp) { return LoadIcon("ICN_PowerPoint", bmp); }
bool TDSP_Effect::LoadIconExcel(const std::string&, TBitmap32& bmp) { return LoadIcon("ICN_Excel", bmp); }
bool TDSP_Effect::LoadIconHwp(const std::string&, TBitmap32& bmp) { return LoadIcon("ICN_HWP", bmp); }
bool TDSP_Effect::LoadIconInDesign(const std::string&, TBitmap32& bmp) { return LoadIcon("ICN_InDesign", bmp); }
bool TDSP_Effect::LoadIconZip(const std::string&, TBitmap32& bmp) { return LoadIcon("ICN_Zip", bmp); }
