#include "editor/photo_prefetch.h"

#include <algorithm>
#include <filesystem>
#include <set>
#include <thread>

#include "document/doc_switches.h"
#include "document/picture_io.h"
#include "document/picture_store.h"
#include "foundation/file_format.h"
#include "foundation/streams.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_codec.h"
#include "imaging/jpeg_info.h"
#include "platform/cores.h"

namespace {

// The size DecodeJpeg gives a picture of info at scale with the automatic
// orientation: larger pictures decode at the scale their size forces.
TPoint DecodedSizeAt(const TJpegTInfo& info, int32_t scale) {
  const int32_t m = std::max(info.Width, info.Height);
  if (m >= 7001 && m <= 14000) scale = 1;
  else if (m >= 14001 && m <= 21000) scale = 2;
  else if (m >= 21001 && m <= 99999) scale = 3;
  const int32_t d = 1 << scale;
  TPoint size{(info.Width + d - 1) / d, (info.Height + d - 1) / d};
  if (info.OrientFound && info.Orientation >= 5 && info.Orientation <= 8) std::swap(size.X, size.Y);
  return size;
}

}  // namespace

TPhotoPrefetch::TPhotoPrefetch(const std::vector<std::string>& files, const std::string& copyFolder, size_t ahead,
                               bool correct)
    : FCopyFolder(copyFolder),
      FScale(PxJpegScale),
      // Both corrections are pure functions of the pixels.
      FCorrect(correct),
      FAhead(std::max<size_t>(1, ahead)) {
  // Two files of one name would share the store's reduced copy: the first only.
  std::set<std::string> names;
  for (const auto& f : files)
    if (names.insert(std::filesystem::path(f).filename().string()).second) {
      FJobs.emplace_back();
      FJobs.back().File = f;
    }
  if (FJobs.empty()) return;
  const size_t workers = std::min<size_t>(AllowedCores(), FJobs.size());
  while (FStarted < workers && FWorkers.Start([this] { Work(); })) ++FStarted;
}

TPhotoPrefetch::~TPhotoPrefetch() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FStop = true;
  }
  FChanged.notify_all();
  FWorkers.Wait();
}

void TPhotoPrefetch::Work() {
  std::unique_lock<std::mutex> l(FLock);
  for (;;) {
    FChanged.wait(l, [&] { return FStop || FNext >= FJobs.size() || FNext < FTaken + FAhead; });
    FNext = std::max(FNext, FTaken);  // photos passed over are not prepared
    if (FStop || FNext >= FJobs.size()) return;
    const size_t j = FNext++;
    const std::string file = FJobs[j].File;
    l.unlock();
    TPhoto photo;
    const bool ok = Prepare(file, FCopyFolder, FScale, FCorrect, photo);
    l.lock();
    TJob& job = FJobs[j];
    job.Ok = ok;
    if (j >= FTaken || job.Waited) job.Photo = std::move(photo);
    job.Ready = true;
    FChanged.notify_all();
  }
}

bool TPhotoPrefetch::Prepare(const std::string& file, const std::string& copyFolder, int32_t scale, bool correct,
                             TPhoto& photo) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(file, ec) || File_Format(file, true) != fmtJpg) return false;
  // As the store takes a JPEG file in: large or non-sRGB photos as a reduced copy.
  std::string source = file;
  std::string copy = (std::filesystem::path(copyFolder) / std::filesystem::path(file).filename()).string();
  std::filesystem::create_directories(std::filesystem::path(copy).parent_path(), ec);
  if (MakeReducedJpegCopy(file, copy, 3000, 5242880)) source = copy;
  TMemoryStream bytes;
  try {
    bytes.LoadFromFile(source);
  } catch (const std::exception&) {
    return false;
  }
  bytes.SetPosition(0);
  TJpegTInfo info;
  if (bytes.Size() <= 0 || SniffPictureStream(bytes) != fmtJpg || !ReadJpegInfoFromStream(bytes, info, 0) ||
      info.Width <= 0 || info.Height <= 0)
    return false;
  // Reduced decoding in force follows the picture's size, as the store's does.
  const int32_t bySize = JpegScaleForSize(TPoint{info.Width, info.Height});
  if (scale != 0) scale = bySize;
  const int32_t reduced = std::max(scale, bySize);
  bytes.SetPosition(0);
  TBitmap32 bmp;
  if (!DecodeJpeg(bmp, bytes, PxJpegOrient, reduced)) return false;
  ForceBitmap32(&bmp);
  SetBitmapAlpha(&bmp, 255);
  // The decoder must have given the size it is known to give, or the size
  // at the decoding in force cannot be told: the usual path then.
  const TPoint got{bmp.Width(), bmp.Height()};
  const TPoint expected = PxJpegOrient == jtoAuto ? DecodedSizeAt(info, reduced) : TPoint{-1, -1};
  if (got.X != expected.X || got.Y != expected.Y) return false;
  photo.DecodedSize = DecodedSizeAt(info, scale);
  photo.Corrected = correct && AutoCorrectAtFullSize(bytes.Memory(), size_t(bytes.Size()), PxJpegOrient, reduced, bmp);
  photo.Bmp = std::move(bmp);
  // Written to the store's block file here, off the fill's thread.
  photo.Block = TPictureBlock(bytes.TakeBytes());
  return !photo.Block.empty();
}

bool TPhotoPrefetch::Take(const std::string& file, TPhoto& photo) {
  std::unique_lock<std::mutex> l(FLock);
  size_t at = FTaken;
  while (at < FJobs.size() && FJobs[at].File != file) ++at;
  if (at >= FJobs.size()) return false;
  // Photos passed over are dropped; the workers may go on.
  for (size_t i = FTaken; i < at; ++i) FJobs[i].Photo = TPhoto{};
  if (FStarted == 0) return false;
  // The photos before this one are not prepared any more; this one is.
  FJobs[at].Waited = true;
  FTaken = at;
  FChanged.notify_all();
  FChanged.wait(l, [&] { return FJobs[at].Ready; });
  FTaken = at + 1;
  FChanged.notify_all();
  if (!FJobs[at].Ok) return false;
  photo = std::move(FJobs[at].Photo);
  return true;
}
