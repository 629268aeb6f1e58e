// Photos for the page editor's automatic fill, read and decoded ahead on
// kept threads, in the order the fill takes them. A JPEG file is prepared as
// the picture store would take it in (its reduced copy for a large camera
// photo, the bytes kept as they are) and decoded at the size the editing
// view needs (JpegScaleForSize) when that is smaller than the decoding in
// force, with the automatic correction made when the fill asks for it (on
// the photo at full size, as the output makes it). Everything else is left
// to the usual path.
#pragma once
#include <condition_variable>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/picture_store_file.h"
#include "foundation/geometry.h"
#include "imaging/bitmap32.h"
#include "platform/kept_threads.h"

class TPhotoPrefetch {
public:
  struct TPhoto {
    TPictureBlock Block;         // the picture block the store keeps
    TBitmap32 Bmp;               // 32-bit, opaque
    TPoint DecodedSize{};        // the bitmap's size at the decoding in force
    bool Corrected = false;      // AutoCorrectBitmap made on Bmp
  };

  // files in the order the fill may take them; copyFolder: where the store
  // puts reduced copies; correct: the fill corrects its photos. At most
  // ahead photos wait to be taken.
  TPhotoPrefetch(const std::vector<std::string>& files, const std::string& copyFolder, size_t ahead,
                 bool correct = false);
  ~TPhotoPrefetch();
  TPhotoPrefetch(const TPhotoPrefetch&) = delete;
  TPhotoPrefetch& operator=(const TPhotoPrefetch&) = delete;

  // The photo of file when it was prepared (waits for it); false: the
  // caller takes the file in as before. Files are taken in list order; one
  // passed over is dropped.
  bool Take(const std::string& file, TPhoto& photo);

private:
  struct TJob {
    std::string File;
    bool Ready = false, Ok = false, Waited = false;
    TPhoto Photo;
  };
  void Work();
  static bool Prepare(const std::string& file, const std::string& copyFolder, int32_t scale, bool correct,
                      TPhoto& photo);

  std::vector<TJob> FJobs;
  std::string FCopyFolder;
  int32_t FScale = 0;
  bool FCorrect = false;
  size_t FAhead, FNext = 0, FTaken = 0, FStarted = 0;
  bool FStop = false;
  std::mutex FLock;
  std::condition_variable FChanged;
  KeptThreads::TGroup FWorkers;
};
