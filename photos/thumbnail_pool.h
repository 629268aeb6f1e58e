// Cells made ahead of a folder load: on worker threads, one per core, each
// cell's thumbnail is read from the cache record the load found for it, or
// made from the file, and drawn on the cell's background, while the load
// completes, paints and announces the entries in their order on the GUI
// thread. Reading a record and making a thumbnail are pure (a file in,
// pixels and entry facts out); every worker has its own engine, made on
// the GUI thread. Workers making thumbnails stay at most a window of files
// ahead of the one the load waits for; cache records they read ahead without
// a bound (their cells are kept in any case, and a record costs no more than
// its cell). They run on kept threads: see platform/kept_threads.h.
#pragma once
#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "imaging/bitmap32.h"
#include "photos/folder_listing.h"
#include "photos/img_db.h"
#include "photos/photo_types.h"
#include "platform/kept_threads.h"

class TDSP_Effect;
class TCacheDB;

class TThumbnailPool final {
public:
  struct TJob {
    int32_t Index = 0;
    std::string Path;
    int64_t CacheOffset = -1;  // the cache record found for the file, -1 for none
  };
  // What a cell looks like before its strip is painted.
  struct TCellLook {
    int32_t ThumbSize = 0;
    int32_t CellHeight = 0;
    uint32_t Background = 0;  // opaque pixel
  };
  struct TMade {
    bool FileFound = false;  // the worker's stat found the file: its facts below
    TListedFile Facts;
    int64_t CacheOffset = -1;  // the job's record
    bool FromCache = false;    // read from the record; else made from the file
    TBitmap32 Thumb;         // the made thumbnail, empty when read from the cache
    bool Decoded = false;    // made from the file and read; a failed picture has a blank cell
    TImgDBEntry Entry;
    std::shared_ptr<TBitmap32> Cell;
    bool StripPainted = false;  // Cell carries the strip of StripEntry, unselected
    TImgDBEntry StripEntry;
  };
  // Paints a cell's strip for an entry, unselected; called on the workers
  // at once, so it must change nothing shared.
  using TStripPainter = std::function<void(TBitmap32& cell, const TImgDBEntry& entry)>;
  // engines: one per worker, owned by the caller, configured like its own.
  // cache: read at the jobs' offsets only; it stays open while the pool lives.
  TThumbnailPool(const std::vector<TDSP_Effect*>& engines, std::vector<TJob> jobs, int32_t thumbSize,
                 xTypes_Photo::TThumbStyle style, const TCacheDB* cache, const TCellLook& look,
                 TStripPainter strip = {});
  ~TThumbnailPool();
  TThumbnailPool(const TThumbnailPool&) = delete;
  TThumbnailPool& operator=(const TThumbnailPool&) = delete;

  // The made cell of the job for index and path (waits for it); false when
  // there is no such job, or when a cell from the cache is late, so the
  // caller makes it itself. The caller checks the worker's facts of the
  // file against its record.
  bool Take(int32_t index, const std::string& path, TMade& made);
  // A cell of the look, opaque, with thumb (when any) drawn at offset.
  static std::shared_ptr<TBitmap32> MakeCell(const TCellLook& look, const TBitmap32& thumb, TPoint offset);
  // Workers of the next pool: every core, or at most MaxWorkers when set.
  static int32_t WorkerCount();
  static int32_t MaxWorkers;

private:
  void Work(TDSP_Effect* engine);
  void Publish(size_t k, std::unique_ptr<TMade> m);

  std::vector<TJob> FJobs;
  // Per job: pending, then ready (the worker's result is in FResults) or
  // given up by the load (the worker drops its result).
  enum : uint8_t { jsPending, jsReady, jsGivenUp };
  // False when the job is made already (its result stays to be taken).
  bool GiveUp(size_t k);

  std::vector<std::unique_ptr<TMade>> FResults;  // written by a worker before it sets ready
  std::unique_ptr<std::atomic<uint8_t>[]> FState;
  std::vector<int32_t> FJobOfIndex;  // index -> job + 1, 0 for none
  int32_t FThumbSize;
  xTypes_Photo::TThumbStyle FStyle;
  const TCacheDB* FCache;
  TCellLook FLook;
  TStripPainter FStrip;
  std::mutex FLock;
  std::condition_variable FDone, FRoom;
  std::atomic<size_t> FNext{0};  // next job to start (written under the lock)
  std::atomic<size_t> FWaitedFor{0};  // job the load waits for
  size_t FWindow;
  std::atomic<size_t> FSleepers{0};         // workers waiting for room
  std::atomic<size_t> FTaking{SIZE_MAX};    // job the load sleeps for
  bool FCancel = false;
  bool FNoWorkers = false;  // none could start: the load makes every cell
  KeptThreads::TGroup FWorkers;
};
