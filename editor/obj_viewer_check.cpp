// The order check of the page editor: photo places and missing pictures
// counted (and repaired), the order summary, the automatic fill of empty
// places from files or web addresses, and a few document header fields.
#include <algorithm>
#include <cstring>
#include <filesystem>
#include <memory>
#include <thread>

#include "document/doc_ops.h"
#include "document/doc_bitmaps.h"
#include "document/doc_switches.h"
#include "document/page_view.h"
#include "editor/obj_viewer.h"
#include "editor/photo_prefetch.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/geometry.h"
#include "foundation/http_transfer.h"
#include "foundation/url_routines.h"
#include "platform/application.h"
#include "platform/cores.h"

using namespace VCL_ObjViewer;

namespace {

bool IsPhotoPlaceObj(TPxAttr a) { return IsPolyAttr(a) || a == paIDPhoto; }

std::string Upper(std::string s) {
  for (char& c : s) c = char(std::toupper(static_cast<unsigned char>(c)));
  return s;
}

bool IsWebAddress(const std::string& entry) {
  const std::string u = Upper(entry);
  return u.rfind("HTTP://", 0) == 0 || u.rfind("HTTPS://", 0) == 0;
}

bool IsPictureFile(const std::string& name) {
  std::error_code ec;
  if (!std::filesystem::is_regular_file(name, ec)) return false;
  const TFormat f = File_Format(name, true);
  return f == fmtJpg || f == fmtBmp || f == fmtPNG;
}

// The address's last path part without its query, as one safe name in
// folder; a numbered name when that file exists already.
std::string DownloadName(const std::string& url, const std::string& folder) {
  std::string part = url.substr(0, url.find_first_of("?#"));
  part = part.substr(part.find_last_of('/') + 1);
  part = SafeFileName(part);
  const std::filesystem::path dir(folder);
  std::filesystem::path target = dir / part;
  std::error_code ec;
  const std::string stem = std::filesystem::path(part).stem().string();
  const std::string ext = std::filesystem::path(part).extension().string();
  for (int n = 1; std::filesystem::exists(target, ec); ++n) target = dir / (stem + "(" + std::to_string(n) + ")" + ext);
  return target.string();
}

// The decoded pictures of every page but the current one released, as a
// page change leaves them.
void ReleaseOtherPagesBitmaps(TPxDocRec& doc) {
  const TRecordChanges changes(&doc, sizeof(TPxDocRec));
  for (int32_t p = 0; p < PxMaxPages; ++p) {
    if (p == doc.CurPage) continue;
    for (TPxObjRec& o : doc.Pages[p].Objs)
      if (changes.Any(&o, sizeof(TPxObjRec))) ReleaseObjBitmaps(o, 0);
  }
}

}  // namespace

bool TObjViewer::CheckFrames(TFrameCheck& check, uint8_t flags) {
  check = TFrameCheck{};
  check.PageCount = PxDoc->PageCount;
  const int32_t pages = std::clamp(PxDoc->PageCount, 0, PxMaxPages);
  if (flags & 4) {
    bool changed = true;
    while (changed) {
      changed = false;
      for (int32_t pg = 0; pg < pages && !changed; ++pg) {
        TPxPageRec& page = PxDoc->Pages[pg];
        for (int32_t o = 0; o < PageObjCount(page) && !changed; ++o) {
          if (DebugSink) DebugSink->push_back("Page:" + std::to_string(pg) + " / Obj:" + std::to_string(o));
          TPxObjRec& obj = page.Objs[o];
          auto missing = [&](int32_t id) { return id != -1 && !FileDB->Exists(id); };
          if (IsPhotoPlaceObj(obj.Attr)) {
            if (missing(obj.PiPs[0].ImgID)) {
              ++check.Pages[pg].Missing;
              ClearPiP(page, o, 0, 0);
              changed = true;
            }
          } else if (obj.Attr == paImgS || obj.Attr == paImgC || obj.Attr == paImgB || obj.Attr == paImgM) {
            if (obj.Attr == paImgM) {
              for (int32_t k = 1; k <= std::min(ObjPiPMax(obj), 70) && !changed; ++k)
                if (missing(obj.PiPs[k].ImgID)) {
                  ++check.Pages[pg].Missing;
                  ClearPiP(page, o, k, 0);
                  changed = true;
                }
              if (changed) break;
            }
            if (!FileDB->Exists(obj.PiPs[0].ImgID)) {
              ++check.Pages[pg].Missing;
              DeletePageObj(page, o, 0);
              changed = true;
            }
          }
        }
      }
    }
  }
  if (flags & 2) {
    for (int32_t pg = 0; pg < pages; ++pg) {
      const TPxPageRec& page = PxDoc->Pages[pg];
      for (int32_t o = 0; o < PageObjCount(page); ++o) {
        const TPxObjRec& obj = page.Objs[o];
        if ((IsPolyAttr(obj.Attr) && obj.Include_Imgs) || obj.Attr == paIDPhoto) {
          if (obj.PiPs[0].ImgID == -1) ++check.Pages[pg].Empty;
        } else if (obj.Attr == paImgM) {
          for (int32_t k = 1; k <= std::min(ObjPiPMax(obj), 70); ++k)
            if (obj.PiPs[k].ImgID == -1) ++check.Pages[pg].Empty;
        }
      }
    }
  }
  for (int32_t pg = 0; pg < PxMaxPages; ++pg) {
    if (check.Pages[pg].Empty > 0) ++check.EmptyPages;
    if (check.Pages[pg].Missing > 0) ++check.MissingPages;
  }
  // True when none of the asked checks flags a page.
  if (!(flags & 6)) return false;
  if ((flags & 4) && check.MissingPages > 0) return false;
  if ((flags & 2) && check.EmptyPages > 0) return false;
  return true;
}

bool TObjViewer::HasNoEmptyFrames() {
  static TFrameCheck check;
  CheckFrames(check, 6);
  return check.EmptyPages == 0;
}

void TObjViewer::GetOrderSummary(const TFrameCheck& check, uint8_t flags, int style, std::string& text) {
  text.clear();
  auto part = [&](bool empty) {
    std::string cover, list;
    for (int32_t pg = 0; pg < std::clamp(check.PageCount, 0, PxMaxPages); ++pg) {
      const int32_t n = empty ? check.Pages[pg].Empty : check.Pages[pg].Missing;
      if (n <= 0) continue;
      const TPxPageAttr kind = PxDoc->Pages[pg].Attr;
      if (kind == ppaCoverSingle || kind == ppaCoverDouble) {
        cover = "커버";
        continue;
      }
      const std::string number = std::to_string(CountPrintedSidesUpTo(*PxDoc, pg));
      list += style == 0 ? number + "(#" + std::to_string(n) + ")," : number + ",";
    }
    while (!list.empty() && list.back() == ' ') list.pop_back();
    if (!list.empty() && list.back() == ',') list.pop_back();
    if (!cover.empty()) text += cover + (list.empty() ? " " : ", ");
    if (!list.empty()) text += "페이지:" + list + " ";
  };
  if ((flags & 2) && check.EmptyPages > 0) {
    part(true);
    text += "\r\n";
  }
  if ((flags & 4) && check.MissingPages > 0) part(false);
}

std::string TObjViewer::NextAutoFillFile(const std::vector<std::string>& files, size_t& position, bool loop,
                                         const std::string& tempFolder) {
  if (files.empty()) return std::string();
  // With Loop one full pass without a usable entry ends the search.
  size_t looked = 0;
  while (looked < files.size()) {
    if (position >= files.size()) {
      if (!loop) return std::string();
      position = 0;
    }
    const std::string entry = files[position++];
    ++looked;
    if (IsWebAddress(entry)) {
      const std::string target = DownloadName(entry, tempFolder);
      THTTP http;
      http.XferType = xtFile;
      http.SetAgentName("tarskbrowser");
      http.URL_Request = entry;
      http.Result_File = target;
      http.SetActive(true);
      http.SetActive(false);
      // A download that is no picture goes again and the entry is passed over.
      if (IsPictureFile(target)) return target;
      std::error_code ec;
      std::filesystem::remove(target, ec);
      continue;
    }
    if (IsPictureFile(entry)) return entry;
  }
  return std::string();
}

int32_t TObjViewer::AutoFillFrames(const std::vector<std::string>& files, bool autoFix, IQfdProgress* progress,
                                   const std::string& folder, int32_t page) {
  return AutoFillFrames(files, autoFix, false, progress, folder, page);
}

int32_t TObjViewer::AutoFillFrames(const std::vector<std::string>& files, bool autoFix, bool loop,
                                   IQfdProgress* progress, const std::string& folder, int32_t page) {
  if (files.empty()) return 0;
  Screen.SetCursor(crHourGlass);
  SetSmoothLines(3);
  const int32_t count = std::clamp(PxDoc->PageCount, 0, PxMaxPages);
  const int32_t first = page < 0 ? 0 : page, last = page < 0 ? count - 1 : std::min(page, count - 1);
  // The bar counts the range's objects, each step one object, so that it
  // fills as the pages are worked through (a page already full steps over
  // its objects at once).
  int32_t objects = 0;
  for (int32_t pg = first; pg <= last; ++pg) objects += PageObjCount(PxDoc->Pages[pg]);
  if (progress) progress->BeginProgress(objects);
  // The photos the empty places will take are read and decoded ahead.
  size_t places = 0;
  for (int32_t pg = first; pg <= last; ++pg)
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[pg]); ++o) {
      const TPxObjRec& obj = PxDoc->Pages[pg].Objs[o];
      if (IsPhotoPlaceObj(obj.Attr) && obj.Include_Imgs) places += obj.PiPs[0].ImgID == -1 ? 1 : 0;
      else if (obj.Attr == paImgM)
        for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) places += obj.PiPs[k].ImgID == -1 ? 1 : 0;
    }
  std::vector<std::string> local;
  for (const std::string& f : files)
    if (!IsWebAddress(f) && local.size() < places + 2) local.push_back(f);
  const unsigned cores = AllowedCores();
  std::unique_ptr<TPhotoPrefetch> prefetch;
  if (places > 0 && !local.empty())
    prefetch = std::make_unique<TPhotoPrefetch>(
        local, (std::filesystem::path(GetSpecialFolder(7)) / "Quillfen").string(), 2 * cores, autoFix);
  Prefetched = prefetch.get();
  // Each placing and page change would scan the whole document for the
  // store's unused pictures: one scan at the end drops the same ones (a
  // picture unused once is never used again, the fill only adds new ones).
  FPurgesHeld = true;
  FPurgeSkipped = false;
  FImageListHeld = true;
  FImageListSkipped = false;
  InsertUndoHeld = true;
  struct TUnset {
    TObjViewer& V;
    ~TUnset() {
      V.InsertUndoHeld = false;
      V.Prefetched = nullptr;
      V.FPurgesHeld = false;
      if (V.FPurgeSkipped) V.PurgeStore();
      V.FPurgeSkipped = false;
      if (V.FOnlyCurrentDecoded) {
        V.FOnlyCurrentDecoded = false;
        ReleaseOtherPagesBitmaps(*PxDoc);
      }
      V.FImageListHeld = false;
      if (V.FImageListSkipped) V.NotifyImageList();
      V.FImageListSkipped = false;
    }
  } unset{*this};
  int32_t counter = 0;
  size_t position = 0;
  bool done = false;
  for (int32_t pg = first; pg <= last && !done; ++pg) {
    if (AllFramesFilled(PxDoc->Pages[pg], counter)) {
      for (int32_t o = 0; progress && o < PageObjCount(PxDoc->Pages[pg]); ++o) progress->StepProgress();
      continue;
    }
    GoToPage(pg, false, nullptr, nullptr, 1);
    // The first change released every page's pictures: from here on only
    // the current page's objects decode any (the safety net at the end
    // releases whatever else did).
    FOnlyCurrentDecoded = true;
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[pg]) && !done; ++o) {
      if (progress) progress->StepProgress();
      const TPxObjRec& obj = PxDoc->Pages[pg].Objs[o];
      if (IsPhotoPlaceObj(obj.Attr) && obj.Include_Imgs) {
        if (!PiPBmp(obj.PiPs[0])) {
          const std::string name = NextAutoFillFile(files, position, loop, folder);
          if (name.empty()) {
            done = true;
            break;
          }
          AddImgFileAt(pg, o, 0, name, autoFix, false);
        }
        ++counter;
      } else if (obj.Attr == paImgM) {
        ++counter;
        for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) {
          ++counter;
          if (PiPBmp(PxDoc->Pages[pg].Objs[o].PiPs[k])) continue;
          const std::string name = NextAutoFillFile(files, position, loop, folder);
          if (name.empty()) {
            done = true;
            break;
          }
          Redraw(1);
          const TPxPiPRec& pip = PxDoc->Pages[pg].Objs[o].PiPs[k];
          TFPoint vp{};
          DocToViewPt(PxView, pip.PtUnit, FQuadCenter(pip.WinQuad), vp, 75.0f, false);
          PlaceImgFile(pg, TPoint{FastRound(vp.X), FastRound(vp.Y)}, k, name, autoFix, false);
          Redraw(1);
        }
      }
      Redraw(0);
    }
  }
  // The photos placed on the page shown are one undo step (each page change
  // started the page's undo afresh).
  InsertUndoHeld = false;
  PushUndo();
  SetSmoothLines(2);
  if (progress) progress->EndProgress();
  Screen.SetCursor(crDefault);
  return 1;
}

void TObjViewer::GetDocFormat(uint8_t& productType, int32_t& width, int32_t& height, TUnit& unit,
                              int32_t& pageCount) const {
  productType = PxDoc->ProductType;
  width = PxDoc->ProductWidth;
  height = PxDoc->ProductHeight;
  unit = PxDoc->ProductUnit;
  pageCount = PxDoc->PageCount;
}

void TObjViewer::GetDocData(uint8_t data[PxDocVendorSize]) const {
  std::memcpy(data, PxDocHeaderBytes(*PxDoc) + PxDocVendorOffset, PxDocVendorSize);
}

void TObjViewer::SetDocData(const uint8_t data[PxDocVendorSize]) {
  std::memcpy(PxDocHeaderBytes(*PxDoc) + PxDocVendorOffset, data, PxDocVendorSize);
}

void TObjViewer::GetDocCode(TShortStr<12>& code, uint8_t& flag1, uint8_t& flag2) const {
  code = PxDoc->Code;
  flag1 = PxDoc->Flag1;
  flag2 = PxDoc->Flag2;
}
