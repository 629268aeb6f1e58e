#include "app/editor/render.h"

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <thread>

#include "document/doc_ops.h"
#include "document/picture_store.h"
#include "editor/obj_viewer.h"
#include "editor/page_render.h"
#include "platform/kept_threads.h"

// The pictures of the run in page order. The store changes while pages are
// visited (the undo ring purges it), so the run hands each picture's blocks
// over in a store of their own: a few ahead, and always those of the page it
// is at. Workers decode what was handed over; the run drops a page's
// pictures when it moves past it.
struct TViewerPages::TAhead {
  struct TJob {
    int32_t Page, ImgID;
    TPxEfts Efts;
    std::shared_ptr<TObjFileDB> Blocks;  // handed over; null: not yet, or nothing to decode
  };
  std::vector<TJob> Jobs;
  std::vector<int32_t> Left;  // pictures of each page not decoded yet
  size_t Fed = 0, Next = 0, Alive = 0, Budget = 2;
  bool Stop = false;
  std::mutex Lock;
  std::condition_variable Changed;
  TDecodedPictures Decoded;
  KeptThreads::TGroup Workers;

  // On the run's thread, under Lock: hands over the blocks of the next
  // pictures while fewer than Budget are decoded or under way, and all of page.
  void Feed(const TObjFileDB& store, int32_t page) {
    while (Fed < Jobs.size() && (Alive + (Fed - Next) < Budget || Jobs[Fed].Page <= page)) {
      TJob& job = Jobs[Fed++];
      if (const TObjFileItem* item = store.Item(job.ImgID)) {
        auto blocks = std::make_shared<TObjFileDB>(nullptr);
        blocks->ShowImgErr = store.ShowImgErr;
        if (blocks->AddEncodedBytes(job.ImgID, item->Name, item->Kind, item->Frame.Bytes(), item->Mask.Bytes()))
          job.Blocks = std::move(blocks);
      }
    }
    Changed.notify_all();
  }

  void Work() {
    std::unique_lock<std::mutex> l(Lock);
    for (;;) {
      Changed.wait(l, [&] { return Stop || Next < Fed; });
      if (Stop) return;
      const size_t j = Next++;
      const std::shared_ptr<TObjFileDB> blocks = Jobs[j].Blocks;
      const int32_t page = Jobs[j].Page, id = Jobs[j].ImgID;
      const TPxEfts efts = Jobs[j].Efts;
      ++Alive;
      l.unlock();
      TDecodedPicture picture;
      // Without blocks the render decodes (or misses) the picture as it always did.
      const bool ok = blocks && DecodeStorePicture(*blocks, id, efts, picture);
      picture.Tag = page;
      if (ok) Decoded.Add(std::move(picture));
      l.lock();
      if (!ok) --Alive;
      --Left[size_t(page)];
      Changed.notify_all();
    }
  }
};

TViewerPages::TViewerPages(TObjViewer& viewer, TObjPreviews* previews, IQfdProgress* progress)
    : FViewer(viewer), FPreviews(previews), FProgress(progress) {}

TViewerPages::~TViewerPages() { StopAhead(); }

int32_t TViewerPages::PageCount() { return FViewer.CountPages(0); }

bool TViewerPages::SaveQfd(const std::string& fileName) {
  return FViewer.SaveToFile(fileName, FPreviews, 2, FProgress, true);
}

void TViewerPages::RenderPage(int32_t page, TBitmap32& bmp) {
  if (FAhead && page >= 0 && size_t(page) < FAhead->Left.size()) {
    TAhead& a = *FAhead;
    std::unique_lock<std::mutex> l(a.Lock);
    a.Alive -= std::min(a.Alive, a.Decoded.DropBelow(page));
    for (size_t j = 0; j < a.Next; ++j)
      if (a.Jobs[j].Page < page) a.Jobs[j].Blocks.reset();
    a.Feed(*FViewer.FileDB, page);
    a.Changed.wait(l, [&] { return a.Left[size_t(page)] <= 0; });
  }
  FViewer.GoToPage(page, true, nullptr, nullptr, 1);
  FViewer.RenderPage(page, nullptr, 216, bmp, "");
}

void TViewerPages::BeginRender() {
  FPage = FViewer.GetCurPage();
  JpegScaleOff();
  FViewer.SetRetouchVirtual(false);
  // The slots' pictures with the effects their renders ask for (clip art
  // and backgrounds without the automatic retouch).
  auto ahead = std::make_unique<TAhead>();
  const int32_t n = std::clamp(PxDoc->PageCount, 0, PxMaxPages);
  ahead->Left.assign(size_t(n), 0);
  for (int32_t p = 0; p < n; ++p) {
    const TPxPageRec& page = PxDoc->Pages[p];
    for (int32_t o = 0; o < PageObjCount(page); ++o) {
      const TPxObjRec& obj = page.Objs[o];
      if (!obj.Visible) continue;
      for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
        if (obj.PiPs[k].ImgID == -1) continue;
        TPxEfts efts = obj.PiPs[k].Efts;
        if (k == 0 && (obj.Attr == paImgC || obj.Attr == paImgB)) efts.AutoRetouch = 0;
        ahead->Jobs.push_back({p, obj.PiPs[k].ImgID, efts});
        ++ahead->Left[size_t(p)];
      }
    }
  }
  const TObjFileDB* store = FViewer.FileDB;
  if (ahead->Jobs.empty() || !store) return;
  const unsigned cores = std::max(1u, std::thread::hardware_concurrency());
  ahead->Budget = std::max<size_t>(2, cores);
  FAhead = std::move(ahead);
  FViewer.SetDecodedPictures(&FAhead->Decoded);
  const size_t workers = std::min<size_t>(std::max(1u, cores - 1), FAhead->Jobs.size());
  size_t started = 0;
  while (started < workers && FAhead->Workers.Start([a = FAhead.get()] { a->Work(); })) ++started;
  {
    std::lock_guard<std::mutex> g(FAhead->Lock);
    FAhead->Feed(*store, 0);
  }
  // No thread to be had: the renders decode for themselves.
  if (started == 0) StopAhead();
}

void TViewerPages::StopAhead() {
  if (!FAhead) return;
  {
    std::lock_guard<std::mutex> g(FAhead->Lock);
    FAhead->Stop = true;
    // Pages a worker never reaches wait for nothing.
    std::fill(FAhead->Left.begin(), FAhead->Left.end(), 0);
  }
  FAhead->Changed.notify_all();
  FAhead->Workers.Wait();
  FViewer.SetDecodedPictures(nullptr);
  FAhead.reset();
}

void TViewerPages::EndRender(bool done) {
  StopAhead();
  JpegScaleOn();
  FViewer.SetRetouchVirtual(true);
  if (!done) FViewer.GoToPage(FPage, true, nullptr, nullptr, 1);
}
