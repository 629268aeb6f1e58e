#include "photos/thumbnail_pool.h"

#include <algorithm>
#include <chrono>
#include <thread>

#include "imaging/bitmap32_ops.h"
#include "imaging/pixel_primitives.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"
#include "photos/image_array.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"

TThumbnailPool::TThumbnailPool(const std::vector<TDSP_Effect*>& engines, std::vector<TJob> jobs, int32_t thumbSize,
                               xTypes_Photo::TThumbStyle style, const TCacheDB* cache, const TCellLook& look,
                               TStripPainter strip)
    : FJobs(std::move(jobs)), FThumbSize(thumbSize), FStyle(style), FCache(cache), FLook(look), FStrip(std::move(strip)) {
  FResults.resize(FJobs.size());
  FState = std::make_unique<std::atomic<uint8_t>[]>(FJobs.size());
  for (size_t k = 0; k < FJobs.size(); ++k) FState[k].store(jsPending, std::memory_order_relaxed);
  int32_t maxIndex = 0;
  for (const TJob& j : FJobs) maxIndex = std::max(maxIndex, j.Index);
  FJobOfIndex.assign(static_cast<size_t>(maxIndex) + 1, 0);
  for (size_t k = 0; k < FJobs.size(); ++k) FJobOfIndex[static_cast<size_t>(FJobs[k].Index)] = static_cast<int32_t>(k + 1);
  FWindow = 32 + 16 * engines.size();
  size_t started = 0;
  for (TDSP_Effect* e : engines) {
    // No thread to be had: the workers there take the others' share.
    if (!FWorkers.Start([this, e] { Work(e); })) break;
    ++started;
  }
  FNoWorkers = started == 0;
}

TThumbnailPool::~TThumbnailPool() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FCancel = true;
  }
  FRoom.notify_all();
  FWorkers.Wait();
}

int32_t TThumbnailPool::MaxWorkers = 0;

int32_t TThumbnailPool::WorkerCount() {
  const int32_t n = static_cast<int32_t>(std::min(AllowedCores(), 64u));
  return MaxWorkers > 0 ? std::min(n, MaxWorkers) : n;
}

std::shared_ptr<TBitmap32> TThumbnailPool::MakeCell(const TCellLook& look, const TBitmap32& thumb, TPoint offset) {
  auto cell = std::make_shared<TBitmap32>(TImageArray::NewCell(look.ThumbSize, look.CellHeight));
  if (cell->Empty()) return cell;
  const TBitmap32* src = thumb.Empty() ? nullptr : &thumb;
  TBitmap32 wide;
  if (src && src->PixelFormat() != pf32bit) {
    wide = thumb;
    wide.SetPixelFormat(pf32bit);
    src = &wide;
  }
  // What a fill, DrawBitmapAlpha and SetBitmapAlpha (with a thumbnail) over
  // the whole cell make, a row at a time while it is in the cache.
  const int32_t w = cell->Width(), h = cell->Height();
  TRect span;  // the thumbnail's part of the cell, edges included
  const bool drawn = src && IntersectRectIncl(TRect{offset.X, offset.Y, offset.X + src->Width() - 1,
                                                    offset.Y + src->Height() - 1},
                                              TRect{0, 0, w - 1, h - 1}, span);
  const int32_t srcX = std::max(-offset.X, 0);
  for (int32_t y = 0; y < h; ++y) {
    auto* row = reinterpret_cast<uint32_t*>(cell->ScanLine(y));
    FillPixels32(row, w, look.Background);
    if (!src) continue;
    if (drawn && y >= span.Top && y <= span.Bottom)
      MixLineMasterAlpha(row + span.Left, reinterpret_cast<const uint32_t*>(src->ScanLine(y - offset.Y)) + srcX,
                         span.Right - span.Left + 1, 255);
    SetAlphaPixels32(row, 255, w);
  }
  return cell;
}

void TThumbnailPool::Work(TDSP_Effect* engine) {
  TBitmap32 record;  // the pixels of cache records, memory kept from one to the next
  for (;;) {
    size_t k;
    {
      std::unique_lock<std::mutex> g(FLock);
      const auto go = [&] {
        const size_t next = FNext.load(std::memory_order_relaxed);
        return FCancel || next >= FJobs.size() || FJobs[next].CacheOffset >= 0 || next < FWaitedFor.load() + FWindow;
      };
      while (!go()) {
        // Timed: the load moves the window on without the lock.
        ++FSleepers;
        FRoom.wait_for(g, std::chrono::milliseconds(2), go);
        --FSleepers;
      }
      if (FCancel || FNext >= FJobs.size()) return;
      k = FNext.fetch_add(1, std::memory_order_relaxed);
    }
    auto m = std::make_unique<TMade>();
    const TJob& job = FJobs[k];
    m->CacheOffset = job.CacheOffset;
    // The file's facts as the load's check needs them; a file gone has no cell.
    m->FileFound = StatListedFile(job.Path, m->Facts);
    if (!m->FileFound) {
      Publish(k, std::move(m));
      continue;
    }
    m->FromCache = job.CacheOffset >= 0 && FCache && FCache->DB_ReadAt(job.CacheOffset, record, m->Entry);
    if (!m->FromCache) {
      TPoint want{FThumbSize, FThumbSize};
      ClearEntry(m->Entry);
      m->Decoded = engine->MakeThumbnail(job.Path, m->Thumb, rtNone, FThumbSize, 0, want, m->Entry, FStyle);
      if (!m->Decoded) m->Thumb = TBitmap32();
    }
    m->Cell = MakeCell(FLook, m->FromCache ? record : m->Thumb, static_cast<TPoint>(m->Entry.ThumbOffset));
    // A picture not read keeps the scanned entry, whose strip the load paints.
    if (FStrip && !m->Cell->Empty() && (m->FromCache || m->Decoded)) {
      // The entry as the load completes it: a made one has no copies yet.
      m->StripEntry = m->Entry;
      if (!m->FromCache) m->StripEntry.Copies = 0;
      m->StripEntry.Retouch = 0;
      m->StripEntry.CMYD = 0;
      FStrip(*m->Cell, m->StripEntry);
      m->StripPainted = true;
    }
    Publish(k, std::move(m));
  }
}

void TThumbnailPool::Publish(size_t k, std::unique_ptr<TMade> m) {
  // Without the lock: the load reads a result only once its flag is set,
  // and sleeps (under the lock) only after naming the job.
  FResults[k] = std::move(m);
  uint8_t pending = jsPending;
  if (!FState[k].compare_exchange_strong(pending, jsReady)) {
    FResults[k].reset();  // given up by the load
    return;
  }
  if (FTaking.load() == k) {
    std::lock_guard<std::mutex> g(FLock);
    FDone.notify_one();
  }
}

bool TThumbnailPool::Take(int32_t index, const std::string& path, TMade& made) {
  if (FNoWorkers || index < 0 || static_cast<size_t>(index) >= FJobOfIndex.size() ||
      FJobOfIndex[static_cast<size_t>(index)] == 0)
    return false;
  const size_t k = static_cast<size_t>(FJobOfIndex[static_cast<size_t>(index)] - 1);
  FJobOfIndex[static_cast<size_t>(index)] = 0;
  const size_t waited = FWaitedFor.load();
  if (k > waited) {
    FWaitedFor.store(k);
    // Sleeping workers are woken once their lead is down to half the
    // window, for a batch: a wake-up per cell costs the load more than the
    // cell (the workers' timed waits see the room in any case).
    if (FSleepers.load() > 0 && FNext.load(std::memory_order_relaxed) <= k + FWindow / 2) {
      std::lock_guard<std::mutex> g(FLock);
      FRoom.notify_all();
    }
  }
  if (FJobs[k].Path != path) {
    if (!GiveUp(k)) FResults[k].reset();
    return false;
  }
  // A cell due within moments is waited for awake, briefly: sleeping and
  // being woken costs more than making one cell. A cell from the cache that
  // is still not there (its worker lost its core) the caller makes itself.
  const auto ready = [&] { return FState[k].load() == jsReady; };
  if (k <= waited + 1 && !ready()) {
    const auto until = std::chrono::steady_clock::now() + std::chrono::microseconds(50);
    for (int spin = 1; !ready(); ++spin)
      if (spin % 64 == 0 && std::chrono::steady_clock::now() > until) {
        if (FJobs[k].CacheOffset >= 0 && GiveUp(k)) return false;
        break;
      }
  }
  if (!ready()) {
    std::unique_lock<std::mutex> g(FLock);
    FTaking.store(k);
    FDone.wait(g, ready);
    FTaking.store(SIZE_MAX);
  }
  made = std::move(*FResults[k]);
  FResults[k].reset();
  return true;
}

bool TThumbnailPool::GiveUp(size_t k) {
  uint8_t pending = jsPending;
  return FState[k].compare_exchange_strong(pending, jsGivenUp);
}
