// Folder loads: the directory request, the operation state with its stop
// flag, the one-deep deferred command, the load itself and the making of one
// cell picture.
//
// No worker thread waits for the idle state: QueueCommand keeps one command
// (a later one replaces it) and SetBusy(osIdle) posts the hand-over that
// sets Pending and enables the command timer. Nothing nests in a running
// load: reloading requests stop it and run once it is idle.
#include <QTime>
#include <algorithm>
#include <cstdio>
#include <filesystem>
#include <set>

#include "controls/progress_osx.h"
#include "controls/scroll_bar_ex.h"
#include "document/meta_tags.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/language_texts.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/pixel_primitives.h"
#include "imaging/resample.h"
#include "photos/cache_db.h"
#include "photos/dsp_effect.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "photos/print_sizes.h"
#include "photos/thumbnail_pool.h"
#include "platform/application.h"
#include "platform/folder_watcher.h"
#include "platform/status_bar.h"
#include "platform/timer.h"

using namespace xTypes_Photo;

namespace VCL_PhotoBrowser {

namespace {

// Internal deferred codes (the public table ends at 11).
// "Only the first 3500 are listed."
constexpr int ListLimitText = 731;

constexpr uint8_t cmdRescan = 100, cmdSortBy = 101, cmdRebuildCache = 102, cmdReload = 103;

std::string FileNamePart(const std::string& path) {
  const size_t slash = path.rfind('/');
  return slash == std::string::npos ? path : path.substr(slash + 1);
}

uint32_t PixelOf(TColor c) { return 0xFF000000u | SwapRB(ColorToRGB(c) & 0xFFFFFF); }

TThumbnailPool::TCellLook LookOf(int32_t thumbSize, int32_t cellHeight, TColor background) {
  return {thumbSize, cellHeight, PixelOf(background)};
}

bool IsFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_directory(path, ec);
}

bool FileExists(const std::string& path) {
  std::error_code ec;
  return std::filesystem::is_regular_file(path, ec);
}

int64_t ElapsedMs(const QTime& start) {
  int64_t ms = start.msecsTo(QTime::currentTime());
  if (ms < 0) ms += 24LL * 3600 * 1000;
  return ms;
}

}  // namespace

void TPhoto_Browser::RequestDirectory(const std::string& folder) {
  if (FOperation.Busy == osIdle) SetDirectoryNow(folder);
  else QueueCommand(2, 0, folder);
}

void TPhoto_Browser::SetDirectoryNow(const std::string& folderIn) {
  DebugInfo("SetDirectory.Started");
  SetCacheActive(false);
  SetCacheActive(true);
  if (folderIn.empty()) {
    FDirectory.clear();
    ClearTable();
    Refresh();
    SetCacheActive(false);
    DebugInfo("SetDirectory.Directory Nul");
    return;
  }
  std::string folder = folderIn;
  if (!((folder.front() == '/' || FChgThumbSize) && IsFolder(folder))) return;
  if (folder.back() != '/') folder += '/';
  Application.ProcessMessages();
  if (FOperation.Busy == osBusy) {
    // A load started while messages were pumped: this request follows it.
    QueueCommand(2, 0, folder);
    return;
  }
  FDirectory = folder;
  FDSP->BorderWidth = BorderWidth;
  if (FBrowserMode == bmOrder) {
    // Partner names brought into the option-prefix form; the order's number.
    std::string orderNo, orderDate;
    FDSP->PrepareOrderFolder(FDirectory, orderNo, orderDate);
    if (!orderNo.empty() && OnOrderID) OnOrderID(this, orderNo, orderDate);
  }
  DebugInfo("SetDirectory.Directory " + FDirectory);
  HideInfoBar();
  FScrollBar->SetPageSize(0);
  FScrollBar->SetPosition(0);
  FScrollBar->SetMax(100000);
  FScroll.ScrollPos = 0;
  DebugInfo("SetDirectory.Started");
  if (FOperation.Busy == osIdle) Get_ScreenDir(FDirectory);
  DebugInfo("SetDirectory.Stop");
}

void TPhoto_Browser::Rescan() {
  if (FDirectory.empty() || !IsFolder(FDirectory)) return;
  if (FOperation.Busy == osBusy) {
    StopNow();
    QueueCommand(cmdRescan, 0, "");
    return;
  }
  HideInfoBar();
  Get_ScreenDir(FDirectory);
}

void TPhoto_Browser::ReloadAfterWriter(uint8_t mode) {
  if (FOperation.Busy == osBusy) {
    StopNow();
    QueueCommand(cmdReload, mode, "");
    return;
  }
  if (mode == 1) FImgDB->Count = 0;
  if (!FDirectory.empty() && IsFolder(FDirectory)) Get_ScreenDir(FDirectory);
}

void TPhoto_Browser::RebuildCache(const std::string& tracePrefix) {
  if (FOperation.Busy == osBusy) {
    StopNow();
    QueueCommand(cmdRebuildCache, 0, tracePrefix);
    return;
  }
  if (FDirectory.empty()) return;
  SetCacheActive(false);
  DebugInfo(tracePrefix + ".FCacheDB:False");
  std::error_code ec;
  const std::string file = FCacheDB->FileName();
  if (!file.empty()) std::filesystem::remove(file, ec);
  SetCacheActive(true);
  DebugInfo(tracePrefix + ".FCacheDB:True");
  if (tracePrefix == "VK_F5") FScroll.ScrollPos = 0;
  Rescan();
}

void TPhoto_Browser::QueueCommand(uint8_t code, int32_t value, const std::string& text) {
  FQueued = true;
  FQueuedCode = code;
  FQueuedValue = value;
  FQueuedText = text;
  if (FOperation.Busy == osIdle) HandOver();
}

void TPhoto_Browser::HandOver() {
  if (FHandOverPosted) return;
  FHandOverPosted = true;
  Application.PostCall(this, [this] {
    FHandOverPosted = false;
    if (!FQueued || FOperation.Busy != osIdle) return;
    DebugInfo("--------------- Thread.Execute.Stop");
    FOperation.Pending = true;
    FOperation.Code = FQueuedCode;
    FOperation.Value = FQueuedValue;
    FOperation.Text = FQueuedText;
    FQueued = false;
    FCommandTimer->SetEnabled(true);
  });
}

void TPhoto_Browser::Stop() {
  DebugInfo("Stop.Start ");
  StopNow();
}

void TPhoto_Browser::StopNow() {
  if (FOperation.Busy != osBusy) return;
  DebugInfo("StopNow.Thread Spawn");
  FOperation.Stop = true;
  FOperation.Code = 0;
  // The empty command never replaces a request that waits for the idle state.
  if (!FQueued) QueueCommand(0, 0, "");
}

void TPhoto_Browser::SetBusy(TOpStatus busy, bool stop, const std::string& name) {
  FOperation.Busy = busy;
  FOperation.Stop = stop;
  const std::string head = name.empty() ? "-- " : "-- " + name + " ";
  DebugInfo(head + (busy == osBusy ? "Busy" : "Idle") + " , " + (stop ? "Stop" : "None"));
  if (busy == osIdle && FQueued) HandOver();
}

void TPhoto_Browser::DeferredCommandTimer() {
  DebugInfo("Timer ... ");
  FCommandTimer->SetEnabled(false);
  if (!FOperation.Pending) return;
  FOperation.Pending = false;
  const int32_t value = FOperation.Value;
  const std::string text = FOperation.Text;
  switch (FOperation.Code) {
    case 0: break;
    case 1: SetThumbSize(value); break;
    case 2: RequestDirectory(text); break;
    case 3: SelectAll(); ChangeFitSelected(fsPaper); break;
    case 4: SelectAll(); ChangeFitSelected(fsImage); break;
    case 5: SelectAll(); ChangeRetouchAll(rtPerfect); break;
    case 6: SelectAll(); ChangeRetouchAll(rtNone); break;
    case 7: SelectAll(); ChangeBorderSelected(bsBorderYes, clWhite, value); break;
    case 8: SelectAll(); ChangeBorderSelected(bsBorderNo, clWhite, value); break;
    case 9: SelectAll(); SetCopiesSelected(value); break;
    case 10: SelectAll(); ChangeDateSelected(dtDateOn); break;
    case 11: SelectAll(); ChangeDateSelected(dtDateOff); break;
    case cmdRescan: Rescan(); break;
    case cmdSortBy: SortBy(static_cast<TSortItem>(value & 0xFF), static_cast<TSortStyle>((value >> 8) & 0xFF)); break;
    case cmdRebuildCache: RebuildCache(text); break;
    case cmdReload: ReloadAfterWriter(static_cast<uint8_t>(value)); break;
    default: break;
  }
}

void TPhoto_Browser::MakeDummy(TBitmap32& dummy) const {
  dummy.SetSize(FThumbSize, FCellHeight);
  FillRect32(&dummy, TRect{0, 0, FThumbSize, FCellHeight}, PixelOf(Color()));
  if (!FDummyBase.Empty()) {
    const TPoint off = TDSP_Effect::CenterOffset({FThumbSize, FThumbSize}, {FDummyBase.Width(), FDummyBase.Height()});
    TBitmap32 base = FDummyBase;
    if (base.PixelFormat() != pf32bit) base.SetPixelFormat(pf32bit);
    DrawBitmapAlpha(&dummy, off.X, off.Y, &base, 255);
  }
  TImgDBEntry blank;
  ClearEntry(blank);
  blank.PaperSize = static_cast<uint16_t>(ps04x06);
  blank.Retouch = rtNone;
  PaintStripInto(dummy, blank, false);
  SetBitmapAlpha(&dummy, 255);
}

void TPhoto_Browser::Get_ScreenDir(const std::string& folder) {
  TImgDB& db = *FImgDB;
  // 1.
  DebugInfo("Get_ScreenDir.Started");
  if (OnBrowseStart) OnBrowseStart(this);
  Screen.SetCursor(crHourGlass);
  const QTime start = QTime::currentTime();
  SetBusy(osBusy, false, "Get_ScreenDir");
  Application.ProcessMessages();
  FScroll.ScrollPos = 0;
  // 2.
  if (db.Count == 0) FChgThumbSize = false;
  // 3.
  bool overflow = false;
  std::vector<TListedFile> listed;  // the scan's facts of each entry, in its order
  if (!FChgThumbSize) {
    ClearTable();
    SetStatusText(2, "Gathering File Info.");
    EndProgressBar();
    int64_t total = 0;
    int32_t files = 0;
    if (FBrowserMode == bmImage)
      FDSP->ScanFolder(folder, bmImage, FFilter_Size, pDnCare, prsAll, FormatFilter, total, db, &listed, &files);
    else
      FDSP->ScanFolder(folder, bmOrder, FFilter_Size, FFilter_Paper, FFilter_PrintStyle, FormatFilter, total, db,
                       nullptr, &files);
    if (db.Count >= ImgDBCapacity) overflow = files > ImgDBCapacity;
    if (db.Count < 1500) SortEntries(FSortItem, FSortStyle);
    DebugInfo("Get_ScreenDir.FChgThumbSize False");
  } else {
    DebugInfo("Get_ScreenDir.FChgThumbSize True");
  }
  // 4.
  UpdateCountPanels();
  BeginProgressBar(db.Count);
  if (db.Count == 0 && OnEmpty) OnEmpty(this);
  DebugInfo("Get_ScreenDir.Before Dummy Thumb");
  // 5. Placeholders: one shared picture for every entry.
  if (!FChgThumbSize) {
    SetStatusText(2, "Making Initial Thumbnail");
    auto dummy = std::make_shared<TBitmap32>();
    MakeDummy(*dummy);
    std::shared_ptr<const TBitmap32> shared = dummy;
    for (int32_t i = 1; i <= db.Count; ++i) {
      db.Items[static_cast<size_t>(i)].ImageId = i;
      FImages->PutShared(i, shared);
      if (i % 200 == 0) {
        StepProgressBar(i);
        Application.ProcessMessages();
      }
      if (FOperation.Stop) {
        DebugInfo("Get_ScreenDir.Dummy Thumb.Stop");
        break;
      }
    }
  } else {
    for (int32_t i = 1; i <= db.Count && !FOperation.Stop; ++i) {
      const TBitmap32* stored = FImages->Peek(i);
      if (!stored) continue;
      TBitmap32 square = *stored;
      square.SetHeight(square.Width());
      TBitmap32 scaled;
      ResampleBitmap(&square, &scaled, FThumbSize, FThumbSize, rkBilinear);
      FImages->PutBitmap(i, scaled);
    }
  }
  EndProgressBar();
  // 6.
  DebugInfo("Get_ScreenDir.After Dummy Thumb");
  FChgThumbSize = false;
  Screen.SetCursor(crDefault);
  // 7. The cache file of this folder.
  if (FCacheDB->Active()) {
    FCacheDB->SetActive(false);
    DebugInfo("Get_ScreenDir.FCacheDB:False");
  }
  FCacheDB->SetFileName(folder + CacheFile);
  DebugInfo("Get_ScreenDir.Cache DB : " + folder + CacheFile);
  FCacheDB->SetActive(true);
  DebugInfo("Get_ScreenDir.Cache DB Active");
  // 8. Thumbnails in order, the window kept alive. The files the cache
  // misses are decoded ahead on the workers.
  DebugInfo("################ Now Get_Thumbnail");
  std::unique_ptr<TThumbnailPool> pool;
  if (FBrowserMode == bmImage && !FOperation.Stop) {
    std::vector<TThumbnailPool::TJob> jobs;
    jobs.reserve(static_cast<size_t>(db.Count));
    TCacheFindResult found;
    for (int32_t i = 1; i <= db.Count; ++i) {
      std::string name = FileNamePart(LenStrToStr(db.Items[static_cast<size_t>(i)].Path));
      // The scan's facts name the record (the load checks it again, by a
      // stat, when it takes the cell); a sorted table falls back to a stat.
      const size_t k = static_cast<size_t>(i - 1);
      const bool listedHere = k < listed.size() && listed[k].Name == name;
      std::string path = folder + name;
      const bool hit = listedHere ? FCacheDB->DB_FindListed(listed[k], FThumbSize, found)
                                  : FCacheDB->DB_Find(path, FThumbSize, found);
      jobs.push_back({i, std::move(path), hit ? found.Offset : -1});
    }
    if (jobs.size() >= 2) {
      const size_t workers = static_cast<size_t>(TThumbnailPool::WorkerCount());
      while (FPoolEngines.size() < workers) FPoolEngines.push_back(new TDSP_Effect(this));
      std::vector<TDSP_Effect*> engines(FPoolEngines.begin(), FPoolEngines.begin() + static_cast<ptrdiff_t>(workers));
      for (TDSP_Effect* e : engines) {
        e->JpegOrient = FDSP->JpegOrient;
        e->JpegThumbnail = FDSP->JpegThumbnail;
      }
      pool = std::make_unique<TThumbnailPool>(engines, std::move(jobs), FThumbSize, ThumbStyle, FCacheDB,
                                              LookOf(FThumbSize, FCellHeight, Color()),
                                              [this](TBitmap32& cell, const TImgDBEntry& e) { FinishCell(cell, e, false); });
      FPool = pool.get();
    }
  }
  BeginProgressBar(db.Count);
  int32_t laidOut = 0;
  int32_t refreshedTo = 0;  // the cells before it are drawn as made
  FGridDrawn = false;       // the grid shows another table
  for (int32_t i = 1; i <= db.Count; ++i) {
    if (FOperation.Stop) break;
    const std::string path = folder + FileNamePart(LenStrToStr(db.Items[static_cast<size_t>(i)].Path));
    Get_Thumbnail(db.Items[static_cast<size_t>(i)].Cell, path, 1, i);
    StepProgressBar(i);
    // The layout follows the width (a resize while loading); the cells move
    // only when the column count changes.
    TPoint size;
    int32_t rows = 0, columns = 1;
    GridMetrics(db.Count, ClientWidth() - FScrollBar->Width(), size, rows, columns);
    if (columns != laidOut) {
      Layout(columns, rows);
      laidOut = columns;
    }
    // The visible part: a browser not drawn with entries yet has no page.
    FScroll.PageHeight = ClientHeight() - (FStatusBar->Visible() ? FStatusBar->Height() : 0);
    if (i % 4 == 0) {
      const TPoint at = db.Items[static_cast<size_t>(i)].Cell;
      if (at.Y + FCellHeight > FScroll.ScrollPos && at.Y < FScroll.ScrollPos + FScroll.PageHeight) {
        RefreshCells(refreshedTo + 1, i);
        refreshedTo = i;
      }
    }
    if (OnPrepare) OnPrepare(this, db.Count, i);
    // One pass over the event loop a frame: on a real display a pass costs
    // more than a cell.
    Application.ProcessMessagesEvery(10);
  }
  FPool = nullptr;
  pool.reset();
  // 9.
  DebugInfo("Get_ScreenDir.Repeat End");
  if (FOperation.Stop) DebugInfo("Get_ScreenDir.Repeat.Stop");
  const int64_t ms = ElapsedMs(start);
  char avg[64];
  std::snprintf(avg, sizeof avg, "%4.2F", db.Count > 0 ? static_cast<double>(ms) / db.Count : 0.0);
  std::string status = LangTextUtf8(255) + " : " + std::to_string(ms) + "ms, " + LangTextUtf8(256) + " : " + avg + "ms";
  if (overflow) status += "  " + LangTextUtf8(ListLimitText);
  SetStatusText(2, status);
  // 10.
  if (db.Count == 0 && OnEmpty) OnEmpty(this);
  if (OnBrowseEnd) OnBrowseEnd(this);
  EndProgressBar();
  // The cells made since the last refresh (or the whole grid, when anything
  // else changed), then the whole control.
  RefreshCells(refreshedTo + 1, db.Count);
  Invalidate();
  SetBusy(osIdle, false, "Get_ScreenDir");
  WatchDirectory();
}

void TPhoto_Browser::WatchDirectory() {
  if (FBrowserMode != bmImage || FDirectory.empty()) {
    FWatcher.reset();
    return;
  }
  std::string folder = FDirectory;
  if (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  if (FWatcher && FWatcher->Watching(folder)) return;
  if (!FWatcher) {
    FWatcher = std::make_unique<TFolderWatcher>();
    FWatcher->OnEvent = [this](const TFolderEvent& e) {
      // Only the listed kinds of file count (the cache file is written here too).
      const bool listed = !e.IsFolder && !e.Name.empty() && e.Name[0] != '.' &&
                          InFormats(FormatFilter, File_Format(e.Name, false));
      const bool moved = e.Kind == feMoved && !e.NewName.empty() && InFormats(FormatFilter, File_Format(e.NewName, false));
      if (listed || moved || e.Kind == feGone) {
        FWatchTimer->SetEnabled(false);
        FWatchTimer->SetEnabled(true);
      }
    };
  }
  FWatcher->UnwatchAll();
  FWatcher->Watch(folder);
}

void TPhoto_Browser::FollowFolder() {
  if (FBrowserMode != bmImage || FDirectory.empty()) return;
  if (FOperation.Busy != osIdle) {
    FWatchTimer->SetEnabled(true);  // once the load or file operation ends
    return;
  }
  TImgDB& db = *FImgDB;
  std::set<std::string> disk;
  std::error_code ec;
  for (auto it = std::filesystem::directory_iterator(FDirectory, ec);
       !ec && it != std::filesystem::directory_iterator(); it.increment(ec)) {
    const std::string name = it->path().filename().string();
    std::error_code fec;
    if (name.empty() || name[0] == '.' || !it->is_regular_file(fec)) continue;
    if (InFormats(FormatFilter, File_Format(name, false))) disk.insert(name);
  }
  if (ec) {
    // The folder itself went: the list empties.
    if (!IsFolder(FDirectory)) {
      ClearTable();
      UpdateCountPanels();
      Refresh();
    }
    return;
  }
  std::set<std::string> shown, selected;
  for (int32_t i = 1; i <= db.Count; ++i) {
    const TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    const std::string name = FileNamePart(LenStrToStr(e.Path));
    shown.insert(name);
    if (e.Selected) selected.insert(name);
  }
  bool added = false;
  for (const std::string& name : disk) added = added || !shown.count(name);
  if (!added) {
    bool removed = false;
    for (int32_t i = db.Count; i >= 1; --i)
      if (!disk.count(FileNamePart(LenStrToStr(db.Items[static_cast<size_t>(i)].Path)))) {
        RemoveEntry(i);
        removed = true;
      }
    if (!removed) return;
    UpdateCountPanels();
    Refresh();
    if (OnFileSelectedCnt) OnFileSelectedCnt(this, SelectedCount());
    return;
  }
  const int32_t scroll = FScroll.ScrollPos;
  Get_ScreenDir(FDirectory);
  for (int32_t i = 1; i <= db.Count; ++i) {
    TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    if (!selected.count(FileNamePart(LenStrToStr(e.Path)))) continue;
    e.Selected = 1;
    e.Copies = PrintNo;
  }
  FScroll.ScrollPos = scroll;
  Refresh();
}

bool TPhoto_Browser::Get_Thumbnail(TPoint cellAt, const std::string& path, uint8_t mode, int32_t index) {
  TImgDB& db = *FImgDB;
  if (index < 1 || index > ImgDBCapacity) return false;
  TImgDBEntry& cur = db.Items[static_cast<size_t>(index)];
  // 1.
  int32_t keep = mode == 0 ? cur.Copies : 0;
  std::shared_ptr<TBitmap32> cell;  // made ahead by the pool
  bool stripPainted = false;        // and its strip, for stripEntry
  TImgDBEntry stripEntry;
  TBitmap32 thumb;
  TImgDBEntry work;
  ClearEntry(work);
  uint8_t retouch = 0;
  uint32_t cmyd = 0;
  bool result = true;
  bool read = true;  // false: a picture its loader refused, shown as a blank cell, not cached
  // In the image mode the cache lookup stats the file (in the cache's
  // folder, the one loaded); a cell made ahead comes with its worker's stat,
  // and stands when that names the record the cell was made from.
  TCacheFindResult found;
  const bool inCache = FBrowserMode == bmImage && FCacheDB->GetFolder() + FileNamePart(path) == path;
  TThumbnailPool::TMade made;
  bool pooled = inCache && FPool && FPool->Take(index, path, made);
  bool hit = false, exists = false;
  if (pooled) {
    exists = made.FileFound;
    hit = exists && FCacheDB->DB_FindListed(made.Facts, FThumbSize, found);
    if (exists && (hit ? found.Offset : -1) != made.CacheOffset) pooled = false;  // changed since the scan
  } else {
    hit = FBrowserMode == bmImage && FCacheDB->DB_Find(path, FThumbSize, found);
    exists = inCache ? found.FileFound : FileExists(path);
  }
  // 2.
  if (exists) {
    if (FBrowserMode == bmImage) {
      if (pooled) {
        work = made.Entry;
        thumb = std::move(made.Thumb);
        cell = std::move(made.Cell);
        stripPainted = made.StripPainted;
        if (stripPainted) stripEntry = made.StripEntry;
      }
      if (pooled ? !made.FromCache : !hit || !FCacheDB->DB_Read(path, thumb, work, FThumbSize)) {
        DebugInfo("Get_Thumbnail : Cache : DB_Find -> False ");
        TPoint want{FThumbSize, FThumbSize};
        read = pooled ? made.Decoded : FDSP->MakeThumbnail(path, thumb, rtNone, FThumbSize, 0, want, work, ThumbStyle);
        if (read) {
          work.Copies = keep;
          result = FCacheDB->DB_Add(path, thumb, work, FThumbSize);
        } else {
          result = false;
        }
      } else {
        DebugInfo("Get_Thumbnail : Cache : DB_Find -> True ");
        keep = work.Copies;
      }
    } else {
      DSP::TEditOptions o;
      TDSP_Effect::DecodeOrderName(FDSP->GetOrderName(path, 0), o);
      retouch = static_cast<uint8_t>(o.RetouchType);
      // A fresh load shows the name's copy count (not 0 until the next draw).
      if (mode == 1) keep = o.Count;
      cmyd = PackCMYD(o.CMYD.C, o.CMYD.M, o.CMYD.Y, o.CMYD.D);
      if (!FCacheDB->DB_Find(path, FThumbSize, found) || !FCacheDB->DB_Read(path, thumb, work, FThumbSize)) {
        // The print preview of the options, on the browser's colour.
        TMetaTagRec stamps{};
        ReadMetaTag(path, stamps);
        int32_t dpi = o.DPI;
        int16_t cursor = 0;
        TRect cut, inner;
        FDSP->RenderPreview(TDSP_Effect::MakeInput(0, nullptr, path), thumb, o.RetouchType, o.DateType, FThumbSize,
                            o.PaperSize, o.BorderStyle, o.BorderWidth, static_cast<TColor>(o.BorderColor),
                            o.FullStyle, o.Center, dpi, work, cursor, cut, inner,
                            PackCMYD(FBaseCMYD.C, FBaseCMYD.M, FBaseCMYD.Y, FBaseCMYD.D), cmyd, Color(), stamps,
                            false);
        StrToLenStr(FDSP->GetOrderName(path, 1), work.SourceName, 510);
        work.Dpi = dpi;
        work.PaperSize = static_cast<uint16_t>(o.PaperSize);
        work.Copies = keep;
        work.Selected = cur.Selected;
        StrToLenStr(path, work.Path, 510);
        result = FCacheDB->DB_Add(path, thumb, work, FThumbSize);
      } else {
        const std::string dir = FCacheDB->GetFolder();
        StrToLenStr(dir + FileNamePart(LenStrToStr(work.Path)), work.Path, 510);
        StrToLenStr(dir + FileNamePart(LenStrToStr(work.SourceName)), work.SourceName, 510);
      }
    }
    // 3. The fresh entry replaces the slot; the scan's facts stay.
    if (read) {
      work.Selected = cur.Selected;
      work.ExifDate = cur.ExifDate;
      work.FileSize = cur.FileSize;
      work.FileTime = cur.FileTime;
      cur = work;
    }
  }
  // A file gone by now keeps its scanned entry and gets a blank cell.
  cur.Copies = keep;
  cur.ImageId = index;
  cur.Cell = cellAt;
  cur.Retouch = FBrowserMode == bmOrder ? retouch : 0;
  cur.CMYD = FBrowserMode == bmOrder ? cmyd : 0;
  // 4. The thumbnail on the background, then the strip below it.
  if (!cell) {
    const TPoint off = FBrowserMode == bmImage ? static_cast<TPoint>(cur.ThumbOffset) : TPoint{0, 0};
    static const TBitmap32 none;
    cell = TThumbnailPool::MakeCell(LookOf(FThumbSize, FCellHeight, Color()), exists && read ? thumb : none, off);
  }
  // A strip the pool painted stands when it shows what this one would.
  if (!stripPainted || cur.Selected != 0 || !SameStrip(stripEntry, cur)) FinishCell(*cell, cur, cur.Selected != 0);
  FImages->PutShared(index, std::move(cell));
  return result;
}

void TPhoto_Browser::FinishCell(TBitmap32& cell, const TImgDBEntry& e, bool selected) const {
  PaintStripInto(cell, e, selected);
  for (int32_t y = FThumbSize; y < cell.Height(); ++y)
    SetAlphaPixels32(reinterpret_cast<uint32_t*>(cell.ScanLine(y)), 255, cell.Width());
}

bool TPhoto_Browser::SameStrip(const TImgDBEntry& a, const TImgDBEntry& b) {
  const TPoint pa = a.PixelSize, pb = b.PixelSize;
  return a.Format == b.Format && a.Copies == b.Copies && a.PaperSize == b.PaperSize && a.Retouch == b.Retouch &&
         a.CMYD == b.CMYD && pa.X == pb.X && pa.Y == pb.Y && LenStrToStr(a.Path) == LenStrToStr(b.Path);
}

}  // namespace VCL_PhotoBrowser
