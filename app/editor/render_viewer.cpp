#include "app/editor/render.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <condition_variable>
#include <mutex>
#include <system_error>
#include <thread>

#include "document/doc_ops.h"
#include "document/doc_records.h"
#include "document/page_view.h"
#include "document/picture_store.h"
#include "document/picture_xfer.h"
#include "editor/obj_viewer.h"
#include "editor/page_render.h"
#include "platform/cores.h"
#include "platform/kept_threads.h"

// The pictures of the run in page order, decoded on workers from the run's
// own store (the editor's store changes while pages are visited: the undo
// ring purges it). The pictures of every page whose render waits for them
// are decoded, and a few more ahead; a page's pictures are dropped as soon
// as its render has ended and the page editor has moved past it (so later
// pictures take the memory of earlier ones). Decodes and the renders of
// other threads take turns, at most Turns at once, the work of the lowest
// page first: pages end in page order, as the run takes them.
struct TViewerPages::TAhead {
  struct TJob {
    int32_t Page, ImgID;
    TPxEfts Efts;
  };
  const TObjFileDB* Store = nullptr;
  std::vector<TJob> Jobs;
  std::vector<int32_t> Left;  // pictures of each page not decoded yet
  std::vector<char> Ended;    // pages whose renders have ended
  int32_t Passed = 0;         // the page editor has moved past the pages below
  size_t Next = 0, Budget = 2;
  int32_t Asked = 0;  // renders wait for the pages below
  size_t Turns = 1, Busy = 0;
  std::vector<int32_t> Ready;  // pages whose renders wait for a turn
  bool Stop = false;
  std::mutex Lock;
  std::condition_variable Changed;
  TDecodedPictures Decoded;
  KeptThreads::TGroup Workers;

  // Under Lock. The pictures of the pages below are decoded whatever the
  // budget: those asked for, up to Turns pages past the first whose render
  // has not ended.
  int32_t Due() const {
    const int32_t ended = int32_t(std::find(Ended.begin(), Ended.end(), 0) - Ended.begin());
    return std::min(Asked, ended + int32_t(Turns));
  }

  // Under Lock. The page of the next decode when it may start (jobs start
  // in order: those for pages from Due on are the pictures ahead, and at
  // most Budget of them); else past every page.
  int32_t NextDecode() const {
    if (Next >= Jobs.size()) return INT32_MAX;
    const int32_t due = Due(), page = Jobs[Next].Page;
    if (page < due) return page;
    const auto firstAhead = std::partition_point(Jobs.begin(), Jobs.begin() + ptrdiff_t(Next),
                                                 [&](const TJob& j) { return j.Page < due; });
    return size_t(Jobs.begin() + ptrdiff_t(Next) - firstAhead) < Budget ? page : INT32_MAX;
  }

  // Under Lock. The work of the lowest page goes first, a render before a
  // decode of the same page.
  int32_t FirstReady() const { return Ready.empty() ? INT32_MAX : *std::min_element(Ready.begin(), Ready.end()); }
  bool MayStart() const {
    const int32_t page = NextDecode();
    return Busy < Turns && page != INT32_MAX && page < FirstReady();
  }

  void Work() {
    std::unique_lock<std::mutex> l(Lock);
    for (;;) {
      Changed.wait(l, [&] { return Stop || MayStart(); });
      if (Stop) return;
      const TJob job = Jobs[Next++];
      ++Busy;
      l.unlock();
      TDecodedPicture picture;
      // A picture that gives no bitmap is decoded (or missed) by its render as it always was.
      const bool ok = DecodeStorePicture(*Store, job.ImgID, job.Efts, picture);
      picture.Tag = job.Page;
      if (ok) Decoded.Add(std::move(picture));
      l.lock();
      --Busy;
      --Left[size_t(job.Page)];
      Changed.notify_all();
    }
  }

  // Until the page's pictures are decoded; with turn, then until it is the
  // page's turn (EndRender gives it back).
  void WaitFor(int32_t page, bool turn) {
    if (page < 0 || size_t(page) >= Left.size()) return;
    std::unique_lock<std::mutex> l(Lock);
    Asked = std::max(Asked, page + 1);
    Changed.notify_all();
    Changed.wait(l, [&] { return Left[size_t(page)] <= 0; });
    if (!turn) return;
    Ready.push_back(page);
    Changed.wait(l, [&] { return Stop || (Busy < Turns && page == FirstReady() && page <= NextDecode()); });
    std::erase(Ready, page);
    ++Busy;
    Changed.notify_all();
  }

  // The renders not ended are few enough to split over the cores left.
  bool LastRenders() {
    std::lock_guard<std::mutex> g(Lock);
    return std::count(Ended.begin(), Ended.end(), 0) <= std::max<ptrdiff_t>(1, ptrdiff_t(Turns / 2));
  }

  // Under Lock. The pictures of pages rendered and passed, into dropped.
  void DropDone(std::vector<TDecodedPicture>& dropped) {
    // Tags are the pages of Jobs.
    Decoded.DropTagged([&](int32_t page) { return page < Passed && Ended[size_t(page)]; }, &dropped);
  }

  // The page's pictures go here when the page editor has passed it already.
  void EndRender(int32_t page, bool turn) {
    std::vector<TDecodedPicture> dropped;
    std::lock_guard<std::mutex> g(Lock);
    if (turn) --Busy;
    if (page >= 0 && size_t(page) < Ended.size()) Ended[size_t(page)] = 1;
    DropDone(dropped);
    Changed.notify_all();
  }
};

// A page's render away from the page editor: a copy of its record (no
// pictures of the editor's), the view and the mouse and drag states as the
// page editor's move to the page sets them up, and the debug lines the
// render writes, handed on when the page editor moves there.
struct TViewerPages::TRun {
  struct TPage {
    TPxPageRec* Page = nullptr;
    TPxView View;
    TPxMouseState Mouse;
    TPxXferState Xfer;
    std::vector<std::string> Traces;
    TPage() : Page(NewPageBuf()) {}
    TPage(const TPage&) = delete;
    TPage& operator=(const TPage&) = delete;
    ~TPage() {
      if (!Page) return;
      ReleasePageBitmaps(*Page, 0);
      FreePageBuf(Page);
    }
  };
  TObjFileDB Store{nullptr};
  bool HasStore = false;
  TPxPageDim ViewDim{};  // the view's page as the moves to the pages before leave it
  int32_t Reached = -1;  // the page the page editor was moved to last
  std::function<void(const std::string&)> Trace;
  std::vector<std::unique_ptr<TPage>> Pages;
};

TViewerPages::TViewerPages(TObjViewer& viewer, TObjPreviews* previews, IQfdProgress* progress)
    : FViewer(viewer), FPreviews(previews), FProgress(progress) {}

TViewerPages::~TViewerPages() {
  StopAhead();
  FRun.reset();
}

int32_t TViewerPages::PageCount() { return FViewer.CountPages(0); }

bool TViewerPages::SaveQfd(const std::string& fileName) {
  return FViewer.SaveToFile(fileName, FPreviews, 2, FProgress, true);
}

std::function<bool()> TViewerPages::SaveQfdAside(const std::string& fileName) {
  if (FProgress) return {};  // its steps belong to this thread
  return FViewer.PrepareSave(fileName, FPreviews, 2, nullptr, true);
}

void TViewerPages::SavedAside(bool written) { FViewer.EndSave(written); }

void TViewerPages::RenderPage(int32_t page, TBitmap32& bmp) {
  if (const auto render = PrepareRender(page, false)) {
    render(bmp);
    PageRendered(page);
    return;
  }
  if (FAhead) FAhead->WaitFor(page, false);
  FViewer.GoToPage(page, true, nullptr, nullptr, 1);
  FViewer.RenderPage(page, nullptr, 216, bmp, "");
}

std::function<void(TBitmap32& bmp)> TViewerPages::PageRender(int32_t page) { return PrepareRender(page, true); }

std::function<void(TBitmap32& bmp)> TViewerPages::PrepareRender(int32_t page, bool turn) {
  if (!FRun || page < 0 || page >= PxMaxPages) return {};
  TRun& run = *FRun;
  auto job = std::make_unique<TRun::TPage>();
  if (!job->Page) return {};
  // The page record and view as GoToPage sets them up for the page.
  CopyPageNoBitmaps(PxDoc->Pages[page], *job->Page);
  TPxPageRec& p = *job->Page;
  SetPageDefaults(p, run.ViewDim);
  run.ViewDim = p.Dim;
  TPxView& v = job->View;
  v = PxView;
  v.PageAttr = 0;
  v.PxPerInch = 75.0f;
  v.PageDim = p.Dim;
  v.ZoomStyle = zsZoomInFix;
  v.Zoom = 100.0f;
  v.RulerUnit = unInch;
  v.VisRect = {0, 0, p.Dim.Width, p.Dim.Height};
  job->Mouse = PxMouseState;
  ResetMouseState(job->Mouse, false);
  job->Xfer = PxXferState;

  TPageRenderer renderer = FViewer.MakeRenderer();
  TPageRenderSettings& s = renderer.Settings;
  s.FileDB = run.HasStore ? &run.Store : nullptr;
  s.MouseState = &job->Mouse;
  s.XferState = &job->Xfer;
  s.XferPage = job->Page;
  TRun::TPage* j = job.get();
  s.Trace = [j](const std::string& line) { j->Traces.push_back(line); };
  if (run.Pages.size() <= size_t(page)) run.Pages.resize(size_t(page) + 1);
  run.Pages[size_t(page)] = std::move(job);
  TAhead* ahead = FAhead.get();
  return [renderer, j, ahead, page, turn](TBitmap32& bmp) mutable {
    if (ahead) ahead->WaitFor(page, turn);
    struct TEnd {
      TAhead* Ahead;
      int32_t Page;
      bool Turn;
      ~TEnd() {
        if (Ahead) Ahead->EndRender(Page, Turn);
      }
    } ended{ahead, page, turn};
    const KeptThreads::TSplitHere split(ahead && ahead->LastRenders());
    renderer.RenderPageAtDpi(bmp, nullptr, "", 216, *j->Page, j->View);
  };
}

void TViewerPages::PageReached(int32_t page) {
  if (!FRun || page < 0 || page >= PxMaxPages) return;
  // The editing view of the page takes the pictures decoded for it.
  if (FAhead) FAhead->WaitFor(page, false);
  FViewer.GoToPage(page, true, nullptr, nullptr, 1);
  FRun->Reached = page;
  DropPassedPictures();
}

void TViewerPages::PageRendered(int32_t page) {
  if (!FRun || page < 0 || size_t(page) >= FRun->Pages.size() || !FRun->Pages[size_t(page)]) return;
  const std::unique_ptr<TRun::TPage> job = std::move(FRun->Pages[size_t(page)]);
  if (FRun->Reached < page) PageReached(page);
  DropPassedPictures();
  if (FRun->Trace)
    for (const std::string& line : job->Traces) FRun->Trace(line);
}

// The pictures of the pages the page editor has left whose renders have ended.
void TViewerPages::DropPassedPictures() {
  if (!FAhead || !FRun) return;
  TAhead& a = *FAhead;
  std::vector<TDecodedPicture> dropped;
  {
    std::lock_guard<std::mutex> g(a.Lock);
    a.Passed = std::max(a.Passed, FRun->Reached);
    a.DropDone(dropped);
  }
  // Full-size pictures take a while to give back: not on the run's thread.
  if (dropped.empty()) return;
  auto gone = std::make_shared<std::vector<TDecodedPicture>>(std::move(dropped));
  try {
    KeptThreads::Run([gone = std::move(gone)]() mutable { gone.reset(); });
  } catch (const std::system_error&) {
  }
}

void TViewerPages::BeginRender(bool decodeAhead) {
  FPage = FViewer.GetCurPage();
  JpegScaleOff();
  FViewer.SetRetouchVirtual(false);
  FViewer.SetViewReduced(false);
  FRun = std::make_unique<TRun>();
  FRun->ViewDim = PxView.PageDim;
  FRun->Trace = FViewer.MakeRenderer().Settings.Trace;
  const TObjFileDB* store = FViewer.FileDB;
  FRun->HasStore = store != nullptr;
  if (store) FRun->Store.ShowImgErr = store->ShowImgErr;
  // The slots' pictures with the effects their renders ask for (clip art
  // and backgrounds without the automatic retouch).
  auto ahead = std::make_unique<TAhead>();
  const int32_t n = std::clamp(PxDoc->PageCount, 0, PxMaxPages);
  ahead->Left.assign(size_t(n), 0);
  ahead->Ended.assign(size_t(n), 0);
  for (int32_t p = 0; p < n; ++p) {
    const TPxPageRec& page = PxDoc->Pages[p];
    for (int32_t o = 0; o < PageObjCount(page); ++o) {
      const TPxObjRec& obj = page.Objs[o];
      if (!obj.Visible) continue;
      for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) {
        const int32_t id = obj.PiPs[k].ImgID;
        if (id == -1) continue;
        TPxEfts efts = obj.PiPs[k].Efts;
        if (k == 0 && (obj.Attr == paImgC || obj.Attr == paImgB)) efts.AutoRetouch = 0;
        ahead->Jobs.push_back({p, id, efts});
        ++ahead->Left[size_t(p)];
        if (const TObjFileItem* item = store ? store->Item(id) : nullptr; item && !FRun->Store.Exists(id))
          FRun->Store.AddEncodedBlocks(id, item->Name, item->Kind, item->Frame, item->Mask);
      }
    }
  }
  if (!decodeAhead || ahead->Jobs.empty() || !store) return;
  const unsigned cores = AllowedCores();
  ahead->Budget = std::max<size_t>(2, cores / 2);
  ahead->Turns = std::max(1u, cores - 1);
  ahead->Store = &FRun->Store;
  FAhead = std::move(ahead);
  FViewer.SetDecodedPictures(&FAhead->Decoded);
  const size_t workers = std::min<size_t>(std::max(1u, cores - 1), FAhead->Jobs.size());
  size_t started = 0;
  while (started < workers && FAhead->Workers.Start([a = FAhead.get()] { a->Work(); })) ++started;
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
  FRun.reset();
  JpegScaleOn();
  FViewer.SetViewReduced(true);
  if (!done) FViewer.GoToPage(FPage, true, nullptr, nullptr, 1);
}
