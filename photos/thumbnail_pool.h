// Decoding ahead of a folder load: the thumbnails of the files the cache
// does not hold are made on worker threads, one per core, while the load
// completes, paints and announces the entries in their order on the GUI
// thread. Making a thumbnail is pure (a file in, pixels and entry facts
// out); every worker has its own engine, made on the GUI thread. Workers
// stay at most a window of files ahead of the one the load waits for.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "imaging/bitmap32.h"
#include "photos/img_db.h"
#include "photos/photo_types.h"

class TDSP_Effect;

class TThumbnailPool final {
public:
  struct TJob {
    int32_t Index = 0;
    std::string Path;
  };
  // engines: one per worker, owned by the caller, configured like its own.
  TThumbnailPool(const std::vector<TDSP_Effect*>& engines, std::vector<TJob> jobs, int32_t thumbSize,
                 xTypes_Photo::TThumbStyle style);
  ~TThumbnailPool();
  TThumbnailPool(const TThumbnailPool&) = delete;
  TThumbnailPool& operator=(const TThumbnailPool&) = delete;

  // The made thumbnail of a job for index and path (waits for it); false
  // when there is no such job, so the caller decodes it itself.
  bool Take(int32_t index, const std::string& path, TBitmap32& thumb, TImgDBEntry& entry);
  // Workers of the next pool: every core, or at most MaxWorkers when set.
  static int32_t WorkerCount();
  static int32_t MaxWorkers;

private:
  struct TResult {
    bool Ready = false;
    TBitmap32 Thumb;
    TImgDBEntry Entry;
  };
  void Work(TDSP_Effect* engine);

  std::vector<TJob> FJobs;
  std::vector<std::unique_ptr<TResult>> FResults;
  std::vector<int32_t> FJobOfIndex;  // index -> job + 1, 0 for none
  int32_t FThumbSize;
  xTypes_Photo::TThumbStyle FStyle;
  std::mutex FLock;
  std::condition_variable FDone, FRoom;
  size_t FNext = 0;      // next job to start
  size_t FWaitedFor = 0; // job the load waits for
  size_t FWindow;
  bool FCancel = false;
  std::vector<std::thread> FWorkers;
};
