#include "photos/thumbnail_pool.h"

#include <algorithm>

#include "photos/dsp_effect.h"

TThumbnailPool::TThumbnailPool(const std::vector<TDSP_Effect*>& engines, std::vector<TJob> jobs, int32_t thumbSize,
                               xTypes_Photo::TThumbStyle style)
    : FJobs(std::move(jobs)), FThumbSize(thumbSize), FStyle(style) {
  FResults.resize(FJobs.size());
  for (auto& r : FResults) r = std::make_unique<TResult>();
  int32_t maxIndex = 0;
  for (const TJob& j : FJobs) maxIndex = std::max(maxIndex, j.Index);
  FJobOfIndex.assign(static_cast<size_t>(maxIndex) + 1, 0);
  for (size_t k = 0; k < FJobs.size(); ++k) FJobOfIndex[static_cast<size_t>(FJobs[k].Index)] = static_cast<int32_t>(k + 1);
  FWindow = 16 + 4 * engines.size();
  for (TDSP_Effect* e : engines) FWorkers.emplace_back([this, e] { Work(e); });
}

TThumbnailPool::~TThumbnailPool() {
  {
    std::lock_guard<std::mutex> g(FLock);
    FCancel = true;
  }
  FRoom.notify_all();
  for (std::thread& t : FWorkers) t.join();
}

int32_t TThumbnailPool::MaxWorkers = 0;

int32_t TThumbnailPool::WorkerCount() {
  const int32_t n = static_cast<int32_t>(std::clamp(std::thread::hardware_concurrency(), 1u, 64u));
  return MaxWorkers > 0 ? std::min(n, MaxWorkers) : n;
}

void TThumbnailPool::Work(TDSP_Effect* engine) {
  for (;;) {
    size_t k;
    {
      std::unique_lock<std::mutex> g(FLock);
      FRoom.wait(g, [&] { return FCancel || FNext >= FJobs.size() || FNext < FWaitedFor + FWindow; });
      if (FCancel || FNext >= FJobs.size()) return;
      k = FNext++;
    }
    auto result = std::make_unique<TResult>();
    TPoint want{FThumbSize, FThumbSize};
    engine->MakeThumbnail(FJobs[k].Path, result->Thumb, rtNone, FThumbSize, 0, want, result->Entry, FStyle);
    {
      std::lock_guard<std::mutex> g(FLock);
      result->Ready = true;
      FResults[k] = std::move(result);
    }
    FDone.notify_all();
  }
}

bool TThumbnailPool::Take(int32_t index, const std::string& path, TBitmap32& thumb, TImgDBEntry& entry) {
  if (index < 0 || static_cast<size_t>(index) >= FJobOfIndex.size() || FJobOfIndex[static_cast<size_t>(index)] == 0)
    return false;
  const size_t k = static_cast<size_t>(FJobOfIndex[static_cast<size_t>(index)] - 1);
  if (FJobs[k].Path != path) return false;
  std::unique_lock<std::mutex> g(FLock);
  FWaitedFor = std::max(FWaitedFor, k);
  FRoom.notify_all();
  FDone.wait(g, [&] { return FResults[k]->Ready; });
  thumb = std::move(FResults[k]->Thumb);
  entry = FResults[k]->Entry;
  FResults[k] = std::make_unique<TResult>();
  FJobOfIndex[static_cast<size_t>(index)] = 0;
  return true;
}
