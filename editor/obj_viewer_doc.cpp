// The page editor's document and page operations: page queries, moving
// between pages, adding, copying, deleting, swapping and moving pages,
// layouts, page import, new/open/save, and renders for output, thumbnails
// and the layer list.
#include <algorithm>
#include <cmath>
#include <cstring>
#include <filesystem>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "document/poly_fill.h"
#include "document/template_values.h"
#include "document/view_zoom.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_old_versions.h"
#include "foundation/date_time.h"
#include "foundation/geometry.h"
#include "foundation/host_params.h"
#include "foundation/streams.h"
#include "imaging/bitmap32_ops.h"
#include "platform/application.h"
#include "platform/canvas.h"

using namespace VCL_ObjViewer;

// Working list of picture ids shared by the layout methods. ApplyLayout has CollectPagePhotos fill
// it before the page's objects are replaced, then RefillPagePhotos takes ids from it. IDs[Next] up
// to IDs[Count - 1] are the ones still to be placed.
TPxPhotoList PxPhotoList;

namespace {

// Bounded by the page count and by the record array, so a PageCount larger than PxMaxPages still
// gives no index past Pages.
bool InDoc(int32_t page) { return page >= 0 && page < std::min(PxDoc->PageCount, PxMaxPages); }

// True for objects whose one photo sits in slot 0. Objects with paImgM keep their photos in slots
// 1 to ObjPiPMax and are handled apart wherever this is used.
bool IsPhotoPlaceObj(TPxAttr a) { return IsPolyAttr(a) || a == paIDPhoto; }

// The record is built on the heap and zeroed before InitPageRec, so a field InitPageRec does not
// set is zero.
std::unique_ptr<TPxPageRec> NewPage() {
  auto p = std::make_unique<TPxPageRec>();
  std::memset(static_cast<void*>(p.get()), 0, sizeof(TPxPageRec));
  InitPageRec(*p, true);
  return p;
}

// Forgets the decoded-picture references of every slot (the pictures stay
// with whoever else holds them).
void ForgetBitmaps(TPxPageRec& page) { ReleasePageBitmaps(page, 1); }

// Opaque placeholder handed to the previews with a new page that has not been rendered yet.
TBitmap32 WhiteThumb() {
  TBitmap32 b;
  ResetBitmap32(&b, 10, 10, 0xFFFFFFFFu);
  return b;
}

// The page size in pixels at dpi, truncated.
TPoint PageSizeAt(const TPxPageDim& dim, float dpi) {
  TFPoint px{};
  ConvertPointUnit(dim.Unit, unPix, PageDimSize(dim), px, dpi);
  // The minimum of 1 keeps a tiny page from giving a bitmap without width or height: 0.6 pixels
  // becomes 1, while 299.9 becomes 299.
  return TPoint{std::max(1, int32_t(px.X)), std::max(1, int32_t(px.Y))};
}

// The dpi at which the page's longer side becomes maxSide pixels.
float ThumbDpi(const TPxPageDim& dim, int32_t maxSide) {
  TFPoint px{};
  // Pixels grow linearly with dpi, so the page is measured once at 30 dpi and scaled from there. A
  // page of 8 x 10 inches measures 240 x 300; for maxSide 150 the result is 150 * 30 / 300 = 15
  // dpi. A page without size gets 30 dpi, which avoids the division by zero.
  ConvertPointUnit(dim.Unit, unPix, PageDimSize(dim), px, 30.0f);
  const float longer = std::max(px.X, px.Y);
  return longer > 0 ? float(maxSide) * 30.0f / longer : 30.0f;
}

}  // namespace

// ---- queries ----------------------------------------------------------------------------

int32_t TObjViewer::GetCurPage() const { return PxDoc->CurPage; }

TPxPageAttr TObjViewer::GetCurPageAttr() const { return GetPageAttr(PxDoc->CurPage); }

// A page outside the document gives ppaNone, which is why GetCurPageAttr can pass CurPage on
// unchecked.
TPxPageAttr TObjViewer::GetPageAttr(int32_t page) const { return InDoc(page) ? PxDoc->Pages[page].Attr : ppaNone; }

int32_t TObjViewer::CountPages(int mode) const { return CountDocPages(*PxDoc, mode); }

// Records past the page count but inside the array are answered too. Beyond the array the caller's
// size is zeroed rather than left as it was.
void TObjViewer::GetPageSize(int32_t page, TPxPageDim& size) const {
  if (page >= 0 && page < PxMaxPages) size = PxDoc->Pages[page].Dim;
  else std::memset(static_cast<void*>(&size), 0, sizeof(size));
}

void TObjViewer::SetPageBackColor(int32_t page, TColor color) {
  if (page < 0 || page >= PxMaxPages) return;
  PxDoc->Pages[page].Background.Style = 1;
  PxDoc->Pages[page].Background.Color1 = color;
  Redraw(0);
}

// Counts the single-photo places; paImgM slots are left out. A place is filled when its picture is
// decoded, not when it merely has an id, so a page whose pictures are not loaded reports zero
// filled.
void TObjViewer::CountFrames(int32_t page, int32_t& frames, int32_t& filled) const {
  frames = filled = 0;
  if (!InDoc(page)) return;
  const TPxPageRec& p = PxDoc->Pages[page];
  for (int32_t o = 0; o < PageObjCount(p); ++o) {
    if (!IsPhotoPlaceObj(p.Objs[o].Attr)) continue;
    ++frames;
    if (PiPBmp(p.Objs[o].PiPs[0])) ++filled;
  }
}

// Judges by picture id, so it works on pages that are not decoded. The counter moves on by one for
// an object and by one more for each paImgM slot: a text object followed by a paImgM object with 3
// slots adds 1 + 1 + 3 = 5. At the first empty slot it is put back to its entry value, so a caller
// sees it advanced only by pages that passed.
bool TObjViewer::AllFramesFilled(const TPxPageRec& page, int32_t& counter) const {
  const int32_t entry = counter;
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    const TPxObjRec& obj = page.Objs[o];
    ++counter;
    if (obj.Attr == paNone || obj.Attr == paText || obj.Attr == paImgS) continue;
    if (obj.Attr == paImgM) {
      for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) {
        ++counter;
        if (obj.PiPs[k].ImgID < 0) {
          counter = entry;
          return false;
        }
      }
    } else if (obj.PiPs[0].ImgID < 0) {
      counter = entry;
      return false;
    }
  }
  return true;
}

// Looks at the whole record array and at slots past the object count, not just at the document's
// pages. Several pages without objects or decoded pictures still make an empty document.
bool TObjViewer::IsDocEmpty() const {
  for (int32_t i = 0; i < PxMaxPages; ++i) {
    const TPxPageRec& p = PxDoc->Pages[i];
    if (PageObjCount(p) > 0) return false;
    for (const TPxObjRec& obj : p.Objs)
      for (const TPxPiPRec& pip : obj.PiPs)
        if (pip.Bmp) return false;
  }
  return true;
}

void TObjViewer::RepairDocument() { RepairDoc(*PxDoc); }

// ---- moving between pages ---------------------------------------------------------------

bool TObjViewer::GoToPage(int32_t page, bool keepPictures, TControl* statusLabel, IQfdProgress* progress,
                          uint8_t undoMode) {
  (void)statusLabel;
  // The limit is the record array, not the page count. Passing the page that is already current is
  // allowed and reloads it, which AddPage, CopyPage and ApplyLayout rely on.
  if (page < 0 || page >= PxMaxPages) return false;
  // A change still waiting for its render is reported (OnChange) for the page
  // it was made on before that page is left.
  if (FDirty && FOnlyCurrentDecoded) {
    // Cleared before the callback, so a page change made from inside OnChange does not report the
    // same edit again.
    FDirty = false;
    if (OnChange) OnChange(PxDoc->CurPage);
  } else if (FDirty) {
    RenderPending();
  }
  Screen.SetCursor(crHourGlass);
  // This must run while CurPage still names the page being left. When only the current page is
  // decoded, freeing its pictures is enough; otherwise the pictures of the whole document are
  // freed. Picture ids stay in the slots, and LoadPageImages decodes from them again.
  if (FOnlyCurrentDecoded) {
    TPxPageRec& left = PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)];
    for (int32_t o = 0; o < PageObjCount(left); ++o) ReleaseObjBitmaps(left.Objs[o], 0);
  } else {
    FreeDocBitmaps(*PxDoc);
  }
  PxDoc->CurPage = page;
  TPxPageRec& p = PxDoc->Pages[page];
  // The defaults are filled from the page dimensions of the view as it stands before SetupPageView
  // switches it to the new page.
  SetPageDefaults(p, PxView.PageDim);
  SetupPageView(page);
  if (!keepPictures) LoadPageImages(*PxDoc, *FileDB, page, progress);
  if (progress) progress->EndProgress();
  ResetMouseState(PxMouseState, false);
  // Nothing is selected on the page arrived at: the setters the panels call
  // act on no object of it.
  InxObj = InxPiP = -1;
  if (!keepPictures) {
    FRulerUnit = unInch;
    Redraw(0);
  }
  // Mode 1 starts a new undo history. The snapshots go before the purge because a picture held by
  // a snapshot stays in the store.
  if (undoMode == 1) {
    ResetUndo();
    PurgeStore();
  }
  // The page as it was reached becomes an undo snapshot: the first one after mode 1, or one more
  // on top of the existing history in the other modes.
  PushUndo();
  Screen.SetCursor(crDefault);
  Redraw(0);
  return true;
}

bool TObjViewer::PrevPage(IQfdProgress* progress) {
  if (PxDoc->CurPage <= 0) return false;
  GoToPage(PxDoc->CurPage - 1, false, nullptr, progress, 1);
  Redraw(0);
  return true;
}

bool TObjViewer::NextPage(IQfdProgress* progress) {
  // The last page has index PageCount - 1: with 3 pages and CurPage 2, 2 + 1 >= 3 stops here.
  if (PxDoc->CurPage + 1 >= std::min(PxDoc->PageCount, PxMaxPages)) return false;
  GoToPage(PxDoc->CurPage + 1, false, nullptr, progress, 1);
  Redraw(0);
  return true;
}

// ---- adding, copying, deleting and moving pages -----------------------------------------

bool TObjViewer::InsertPageAfter(const TPxPageRec& pageRec, int32_t index, TObjPreviews* previews,
                                 const TBitmap32& thumb) {
  // A full document takes no further page; an index past the pages has no place.
  if (index < 0 || index > PxMaxPages - 2 || PxDoc->PageCount >= PxMaxPages || index >= PxDoc->PageCount)
    return false;
  // Later records move back one place, starting from the end so that none is overwritten before it
  // is copied. With 4 pages and index 1 the count becomes 5, page 3 goes to 4, page 2 to 3, and
  // the new page lands at 2. pageRec should therefore live outside PxDoc->Pages, since the shift
  // can overwrite a later record it refers to.
  if (index != PxDoc->PageCount - 1) {
    ++PxDoc->PageCount;
    for (int32_t i = PxDoc->PageCount - 1; i >= index + 2; --i) PxDoc->Pages[i] = PxDoc->Pages[i - 1];
    PxDoc->Pages[index + 1] = pageRec;
    PxDoc->CurPage = index + 1;
    if (previews)
      previews->InsertPage(index, ShortStrText(pageRec.Name), pageRec.Attr, PageSizeInPixels(pageRec), thumb);
  } else {
    ++PxDoc->PageCount;
    PxDoc->Pages[PxDoc->PageCount - 1] = pageRec;
    PxDoc->CurPage = PxDoc->PageCount - 1;
  }
  DocModified = true;
  return true;
}

bool TObjViewer::AddPage(TObjPreviews* previews) {
  const int32_t cur = std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1);
  const TPxPageRec& src = PxDoc->Pages[cur];
  // Only the page setup and a name derived from the source are taken over; the objects are not.
  // CopyPage is the method that duplicates those.
  auto fresh = NewPage();
  fresh->Attr = src.Attr;
  fresh->Dim = src.Dim;
  fresh->Margins = src.Margins;
  fresh->Background = src.Background;
  SetShortStrText(fresh->Name, "copy " + ShortStrText(src.Name));
  const bool ok = InsertPageAfter(*fresh, cur, previews, WhiteThumb());
  // InsertPageAfter has already made the new page current, so this sets up its view and starts its
  // undo history. After a refused insertion it reloads the page that was current.
  GoToPage(PxDoc->CurPage, false, nullptr, nullptr, 1);
  return ok;
}

bool TObjViewer::CopyPage(TObjPreviews* previews, int32_t page) {
  if (page < 0 || page >= PxMaxPages || PxDoc->PageCount > PxMaxPages - 2) return false;
  auto copy = NewPage();
  CopyPageNoBitmaps(PxDoc->Pages[page], *copy);
  // The source page still holds the decoded pictures, so the copy drops its references without
  // freeing them.
  ForgetBitmaps(*copy);
  for (TPxObjRec& obj : copy->Objs)
    for (TPxPiPRec& pip : obj.PiPs)
      if (pip.ImgID != -1) pip.ImgID = FileDB->Duplicate(pip.ImgID);
  const bool ok = InsertPageAfter(*copy, page, previews, WhiteThumb());
  if (!ok) {
    // The duplicates no page holds go again.
    for (TPxObjRec& obj : copy->Objs)
      for (TPxPiPRec& pip : obj.PiPs)
        if (pip.ImgID != -1) FileDB->Delete(pip.ImgID);
    return false;
  }
  GoToPage(PxDoc->CurPage, false, nullptr, nullptr, 1);
  DocModified = true;
  return true;
}

bool TObjViewer::DeletePage(int32_t page) {
  if (page < 0 || page >= PxMaxPages) return false;
  TPxPageRec& p = PxDoc->Pages[page];
  // Slots are emptied and the store purged afterwards: a picture another
  // page or an undo snapshot holds stays.
  ReleasePageBitmaps(p, 0);
  for (TPxObjRec& obj : p.Objs)
    for (TPxPiPRec& pip : obj.PiPs) pip.ImgID = -1;
  // Read before the shift below: p refers to a place in the array, and after the shift that place
  // holds the following page.
  const bool only = page == 0 && PxDoc->PageCount == 1;
  const TPxPageAttr attr = p.Attr;
  const TPxPageDim dim = p.Dim;
  for (int32_t i = page; i < PxMaxPages - 1; ++i) PxDoc->Pages[i] = PxDoc->Pages[i + 1];
  // The last record would duplicate the one before it, ids included.
  InitPageRec(PxDoc->Pages[PxMaxPages - 1], true);
  // Deleting the last page while it is current leaves CurPage one too high: with 3 pages and page
  // 2 deleted, it steps from 2 to 1.
  if (page == PxDoc->PageCount - 1 && page > 0 && PxDoc->CurPage > 0) --PxDoc->CurPage;
  // A record past the pages is only emptied: the page count stays.
  if (PxDoc->PageCount >= 2 && page < PxDoc->PageCount) {
    --PxDoc->PageCount;
  } else if (only) {
    // A document keeps at least one page. When the only one is deleted, the count stays at 1 and
    // the emptied record gets its former kind and size back.
    PxDoc->Pages[0].Attr = attr;
    PxDoc->Pages[0].Dim = dim;
  }
  PxDoc->CurPage = std::clamp(PxDoc->CurPage, 0, std::max(0, PxDoc->PageCount - 1));
  // The page that is current from here on is neither decoded nor drawn by this method; GoToPage
  // does that.
  FileDB->Purge(*PxDoc, PxPageUndo);
  ResetMouseState(PxMouseState, false);
  DocModified = true;
  return true;
}

bool TObjViewer::SwapPages(int32_t a, int32_t b) {
  if (a == b || !InDoc(a) || !InDoc(b)) return false;
  // Whole records change places, decoded pictures and ids included, so neither the store nor the
  // picture cache needs work. CurPage then follows the page that was at a to its new place b.
  auto tmp = std::make_unique<TPxPageRec>(PxDoc->Pages[a]);
  PxDoc->Pages[a] = PxDoc->Pages[b];
  PxDoc->Pages[b] = *tmp;
  PxDoc->CurPage = b;
  return true;
}

bool TObjViewer::MovePage(int32_t from, int32_t to) {
  if (from == to || !InDoc(from) || !InDoc(to)) return false;
  // The moved record is set aside because the shift overwrites its place at once. Moving page 1 to
  // 3 copies 2 to 1 and 3 to 2, then puts the saved page at 3; the pages outside that range keep
  // their index. CurPage follows the moved page.
  auto tmp = std::make_unique<TPxPageRec>(PxDoc->Pages[from]);
  if (to > from)
    for (int32_t i = from; i < to; ++i) PxDoc->Pages[i] = PxDoc->Pages[i + 1];
  else
    for (int32_t i = from; i > to; --i) PxDoc->Pages[i] = PxDoc->Pages[i - 1];
  PxDoc->Pages[to] = *tmp;
  PxDoc->CurPage = to;
  return true;
}

// ---- layouts ----------------------------------------------------------------------------

void TObjViewer::CollectPagePhotos(const TPxPageRec& page, TPxPhotoList& list) const {
  // Zeroing also sets Count and Next to 0, so a list reused from an earlier layout starts from its
  // beginning.
  std::memset(static_cast<void*>(&list), 0, sizeof(list));
  // Empty slots are skipped, and ids beyond PxPhotoListMax are left out of the list. Ids are taken
  // in object order, then slot order, the same order in which RefillPagePhotos fills places.
  auto add = [&list](int32_t id) {
    if (id != -1 && list.Count < PxPhotoListMax) list.IDs[list.Count++] = id;
  };
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    const TPxObjRec& obj = page.Objs[o];
    if (IsPhotoPlaceObj(obj.Attr)) add(obj.PiPs[0].ImgID);
    else if (obj.Attr == paImgM)
      for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) add(obj.PiPs[k].ImgID);
  }
}

bool TObjViewer::PlaceListedPhoto(int32_t page, int32_t iObj, int32_t slot, TPxPhotoList& list) {
  if (list.Next >= list.Count) return false;
  // Next moves on before the picture is decoded, so an id that cannot be decoded is used up and
  // not tried for the next place. That case still returns true; false means the list has run out.
  const int32_t id = list.IDs[list.Next++];
  std::string name;
  std::unique_ptr<TBitmap32> bmp, mask;
  bool maskOk = false;
  if (!FileDB->GetBitmap(id, name, bmp, mask, PxDefEfts, maskOk) || !bmp) return true;
  TPxObjRec& obj = PxDoc->Pages[page].Objs[iObj];
  if (obj.Attr == paImgM) {
    // In a paImgM object the photo is dropped at the centre of the slot's window. Other objects
    // take it straight into the slot, with an empty set of windows.
    TFPoint centre = FQuadCenter(obj.PiPs[slot].WinQuad);
    PutPictureInObj(page, centre, id, bmp.get(), slot, iObj);
  } else {
    TPxPiPWindows none{};
    InsertBmpObjAt(page, iObj, slot, bmp.get(), nullptr, {bmp->Width(), bmp->Height()}, id, none, false);
  }
  return true;
}

void TObjViewer::RefillPagePhotos(int32_t page, TPxPhotoList& list) {
  if (!InDoc(page)) return;
  // The counter is needed only for the call; its value is not used.
  int32_t counter = 0;
  if (AllFramesFilled(PxDoc->Pages[page], counter)) return;
  const int32_t count = PageObjCount(PxDoc->Pages[page]);
  for (int32_t o = 0; o < count && list.Next < list.Count; ++o) {
    const TPxObjRec& obj = PxDoc->Pages[page].Objs[o];
    if (IsPhotoPlaceObj(obj.Attr)) {
      // Places that already hold a decoded picture are passed over, so they use up nothing from
      // the list.
      if (!PiPBmp(obj.PiPs[0])) PlaceListedPhoto(page, o, 0, list);
    } else if (obj.Attr == paImgM) {
      for (int32_t k = 1; k <= ObjPiPMax(obj) && list.Next < list.Count; ++k) {
        if (!PiPBmp(obj.PiPs[k])) PlaceListedPhoto(page, o, k, list);
        Redraw(0);
      }
    }
  }
}

bool TObjViewer::ApplyLayout(int32_t page, const TPxPageRec& layoutPage) {
  if (!InDoc(page)) return false;
  TPxPageRec& p = PxDoc->Pages[page];
  // The pictures are freed before the page is copied, so the copy holds no references to them. Ids
  // survive this, which lets CollectPagePhotos gather them below and GoToPage decode them at the
  // end.
  ReleasePageBitmaps(p, 0);
  auto copy = std::make_unique<TPxPageRec>(p);
  InitPageRec(*copy, false);
  // append writes at ObjCount, so the rebuilt list has to start from zero. It is put together in
  // three steps: the page's paImgB objects, the layout's polygon and text objects, then the page's
  // own text, paImgS and paImgC objects.
  copy->ObjCount = 0;
  // This has to happen before p is overwritten, as the ids of the replaced photo objects are found
  // nowhere else on the page afterwards.
  CollectPagePhotos(p, PxPhotoList);
  auto append = [&copy](const TPxObjRec& obj) -> TPxObjRec* {
    if (copy->ObjCount >= PxMaxObjs) return nullptr;
    TPxObjRec& dst = copy->Objs[copy->ObjCount++];
    dst = obj;
    return &dst;
  };
  for (int32_t o = 0; o < PageObjCount(p); ++o)
    if (p.Objs[o].Attr == paImgB) append(p.Objs[o]);
  for (int32_t o = 0; o < PageObjCount(layoutPage); ++o) {
    const TPxObjRec& obj = layoutPage.Objs[o];
    if (!IsPolyAttr(obj.Attr) && obj.Attr != paText) continue;
    if (TPxObjRec* dst = append(obj)) {
      // The decoded pictures belong to the layout page, so the references are dropped, not freed.
      // The object is then scaled from the layout's page size to that of the target page.
      ReleaseObjBitmaps(*dst, 1);
      ScaleObjByDims(*dst, p.Dim, layoutPage.Dim);
    }
  }
  for (int32_t o = 0; o < PageObjCount(p); ++o) {
    const TPxAttr a = p.Objs[o].Attr;
    // This limit is one lower than the one in append, so the page's own objects do not take the
    // last object record.
    if ((a == paText || a == paImgS || a == paImgC) && copy->ObjCount < PxMaxObjs - 1) append(p.Objs[o]);
  }
  p = *copy;
  RefillPagePhotos(page, PxPhotoList);
  // Undo mode 0 keeps the history and adds the new state to it, where mode 1 would throw the
  // earlier snapshots away.
  GoToPage(page, false, nullptr, nullptr, 0);
  Redraw(0);
  DocModified = true;
  return true;
}

bool TObjViewer::LoadPageFromFile(const std::string& fileName, TPxPageRec& pageBuffer) {
  // Only the first page of the file is read. A file whose version is not recognised is turned down
  // before it is loaded.
  TDocVersionRec row{};
  if (!FindDocVersion(fileName, row)) return false;
  TMemoryStream s;
  try {
    s.LoadFromFile(fileName);
  } catch (...) {
    return false;
  }
  TQfdEnv env;
  // Messages from the readers are swallowed; a file that cannot be read shows up only as a false
  // result.
  env.Message = [](int32_t, const std::string&, const std::string&) {};
  int32_t pageCount = 0, pictureCount = 0;
  uint8_t info[363] = {}, settings[389] = {}, compression = 0;
  bool ok = false;
  try {
    s.SetPosition(0);
    if (row.Current || row.Version == dvVer_30) {
      ok = ReadQfdInfoCur(s, pageCount, info, settings, compression, pictureCount, env);
    } else if (row.Version == dvVer_26) {
      ok = ReadQfdInfo26(s, pageCount, info, settings, compression, pictureCount, env);
    } else if (row.Version == dvVer_22 || row.Version == dvVer_24) {
      ok = ReadQfdInfo22(s, pageCount, info, settings, compression, pictureCount, env);
    }
    if (!ok || pageCount < 1) return false;
    TBitmap32 preview, thumb;
    bool loaded = false, thumbLoaded = false;
    // The preview is not used, but it lies before the page block in the stream and has to be read
    // to get there.
    ReadDocPreview(s, preview, loaded);
    // Read into a scratch page: the caller's page changes only on success.
    auto scratch = NewPage();
    if (!ReadPageBlock(row.Version, s, *scratch, compression, thumb, thumbLoaded, nullptr)) return false;
    ForgetBitmaps(*scratch);
    pageBuffer = *scratch;
    return true;
  } catch (...) {
    return false;
  }
}

// ---- documents --------------------------------------------------------------------------

void TObjViewer::NewDocument(bool notifyImages) {
  FileName = "quillfen01.qfd";
  // The decoded pictures are freed while the old record still refers to them; InitDocRec then
  // starts the record afresh.
  FreeDocBitmaps(*PxDoc);
  InitDocRec(*PxDoc);
  FileDB->Clear();
  ResetMouseState(PxMouseState, false);
  ResetUndo();
  // The empty document becomes the first undo snapshot.
  PushUndo();
  if (notifyImages) NotifyImageList();
}

bool TObjViewer::LoadFromFile(const std::string& fileName, TBitmap32* bmp, TObjPreviews* previews,
                              IQfdProgress* progress, int mode) {
  uint8_t productType = 0;
  return LoadFromFile(fileName, bmp, previews, progress, productType, mode);
}

bool TObjViewer::LoadFromFile(const std::string& fileName, TBitmap32* bmp, TObjPreviews* previews,
                              IQfdProgress* progress, uint8_t& productType, int mode) {
  Screen.SetCursor(crHourGlass);
  const bool ok = LoadQfdFile(fileName, *PxDoc, *FileDB, mode, productType, progress, previews, bmp, QfdEnv);
  if (progress) progress->EndProgress();
  Screen.SetCursor(crDefault);
  // On failure the file name, the undo history and the modified mark stay as they were. Progress
  // and cursor have been reset by then for either outcome.
  if (!ok) return false;
  FileName = fileName;
  RepairDoc(*PxDoc);
  ResetUndo();
  NotifyImageList();
  FillMissingThumbs(previews);
  // Cleared last, so that a mark set during the steps above does not remain on a freshly loaded
  // document.
  DocModified = false;
  return true;
}

void TObjViewer::FillProductInfo(TPxDocRec& doc) const {
  std::string name = ShortStrText(doc.ProductName);
  const auto b = name.find_first_not_of(" \t\r\n");
  const auto e = name.find_last_not_of(" \t\r\n");
  name = b == std::string::npos ? std::string() : name.substr(b, e - b + 1);
  SetShortStrText(doc.ProductName, name);
  // Read back from the record, so the lookup uses the name exactly as it is stored there.
  name = ShortStrText(doc.ProductName);
  if (name.empty()) return;
  std::vector<std::string> session;
  if (!ExtractSession(SystemEnv().TemplateLines, doc.ProductType, session)) return;
  std::string code, opt;
  int32_t value = 0;
  FindTemplateRow(session, name, code, value, opt);
  // A field is replaced only when the template row supplies a value: text that is not empty, or a
  // number above zero. Otherwise the document keeps what it had.
  if (!code.empty()) SetShortStrText(doc.ProductCode, code);
  if (!opt.empty()) SetShortStrText(doc.ProductOpt, opt);
  if (value > 0) doc.ProductValue = value;
}

void TObjViewer::SaveThumb(int32_t maxSide, TBitmap32& thumb) {
  TBitmap32 page;
  const int32_t cur = std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1);
  // The page is rendered at a low 30 dpi and then resampled to fit a square of maxSide. A page of
  // 11 x 8.5 inches gives 330 x 255 pixels, which fits 300 as 300 by about 232.
  MakeRenderer().RenderPageAtDpi(page, nullptr, "", 30.0f, PxDoc->Pages[cur], PxView);
  TPoint fit{maxSide, maxSide};
  FitSizeKeepAspect(TPoint{maxSide, maxSide}, TPoint{page.Width(), page.Height()}, fit);
  ResetBitmap32(&thumb, std::max(1, fit.X), std::max(1, fit.Y), 0xFFFFFFFFu);
  BmpResampleBilinear(page, thumb);
}

bool TObjViewer::SaveToFile(const std::string& fileName, TObjPreviews* previews, uint8_t compression,
                            IQfdProgress* progress, bool withPictures) {
  const bool ok = PrepareSave(fileName, previews, compression, progress, withPictures)();
  if (progress) progress->EndProgress();
  EndSave(ok);
  return ok;
}

// Splits a save in three. This part renders the thumbnail and prepares the header, the returned
// function does the writing, and EndSave must follow to restore the cursor and settle the modified
// mark. SaveToFile runs the three in a row.
TObjViewer::TQfdWriting TObjViewer::PrepareSave(const std::string& fileName, TObjPreviews* previews,
                                                uint8_t compression, IQfdProgress* progress, bool withPictures) {
  Screen.SetCursor(crHourGlass);
  auto thumb = std::make_shared<TBitmap32>();
  SaveThumb(300, *thumb);
  PrepareHeader(previews);
  // The writer reads the document and the store when it is called, not now, so they must not
  // change in between. The viewer, previews and progress are captured as plain pointers and have
  // to outlive it; the thumbnail is kept alive by the shared pointer.
  return [this, fileName, previews, compression, progress, withPictures, thumb] {
    return SaveQfdFile(fileName, *PxDoc, *FileDB, withPictures, progress, compression, previews, thumb.get(), QfdEnv);
  };
}

void TObjViewer::EndSave(bool written) {
  Screen.SetCursor(crDefault);
  // A failed save leaves the document marked: the old file is still there.
  if (written) DocModified = false;
}

void TObjViewer::PrepareHeader(TObjPreviews* previews) {
  const TPxDateTime now = DateTimeToPxTime(Now());
  // Year 0 marks a document without a creation time, so the first save sets it and later saves
  // leave it alone.
  if (PxDoc->Created.Year == 0) PxDoc->Created = now;
  PxDoc->Modified = now;
  std::string title = ShortStrText(PxDoc->Title);
  // A title made of nothing but spaces counts as missing and is replaced by the file name, cut to
  // 250 characters.
  if (title.find_first_not_of(' ') == std::string::npos) {
    std::string part = std::filesystem::path(FileName).filename().string();
    SetShortStrText(PxDoc->Title, part.substr(0, 250));
  }
  FillProductInfo(*PxDoc);
  FillMissingThumbs(previews);
  // Undo snapshots keep their pictures in the store, so they are dropped before the purge;
  // otherwise pictures no page uses would stay. Saving therefore ends the undo history.
  ResetUndo();
  FileDB->Purge(*PxDoc, PxPageUndo);
}

void TObjViewer::ClearPagePictures(TPxPageRec& page, bool notify) {
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    TPxObjRec& obj = page.Objs[o];
    // Frees the slot's decoded picture and then drops its id. With notify, the redraw and sound
    // come after each slot, so the pictures vanish one by one. Slots that are already empty cause
    // neither.
    auto clear = [&](int32_t k) {
      if (obj.PiPs[k].ImgID == -1) return;
      ReleasePiPBitmaps(obj, k, 0);
      obj.PiPs[k].ImgID = -1;
      if (notify) {
        Redraw(1);
        PlaySoundCue(9);
      }
    };
    // Only photo places and paImgM slots are emptied; objects of other kinds keep their pictures.
    if (IsPhotoPlaceObj(obj.Attr)) clear(0);
    else if (obj.Attr == paImgM)
      for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) clear(k);
  }
  // Emptied slots first, then the store: shared pictures stay.
  FileDB->Purge(*PxDoc, PxPageUndo);
}

void TObjViewer::ClearAllPictures(IQfdProgress* progress, bool notify) {
  const int32_t count = std::min(PxDoc->PageCount, PxMaxPages);
  if (progress) progress->BeginProgress(count);
  for (int32_t i = 0; i < count; ++i) {
    if (progress) progress->StepProgress();
    // No progress is passed on, because GoToPage ends the progress it is given and would close
    // this loop's after one page. The snapshot it pushes can still hold the page's pictures
    // through the purge in ClearPagePictures; the next GoToPage resets undo and purges again.
    // After the last page, the call for page 0 below does this.
    GoToPage(i, false, nullptr, nullptr, 1);
    ClearPagePictures(PxDoc->Pages[i], notify);
    if (OnChange) OnChange(i);
  }
  if (progress) progress->EndProgress();
  GoToPage(0, false, nullptr, nullptr, 1);
  if (OnChange) OnChange(0);
  ResetMouseState(PxMouseState, false);
  Redraw(0);
}

// ---- renders ----------------------------------------------------------------------------

void TObjViewer::RenderPage(int32_t page, IQfdProgress* progress, float dpi, TBitmap32& bmp,
                            const std::string& dumpPrefix) {
  const int32_t p = std::clamp(page, 0, PxMaxPages - 1);
  // The earlier cursor is put back instead of the default, so a caller that already shows the
  // hourglass keeps it.
  const TCursor old = Screen.Cursor();
  Screen.SetCursor(crHourGlass);
  // The renderer works on its own copy of the view; the editing view stays.
  MakeRenderer().RenderPageAtDpi(bmp, progress, dumpPrefix, dpi, PxDoc->Pages[p], PxView);
  Screen.SetCursor(old);
}

void TObjViewer::RenderPageThumb(TPoint maxSize, TBitmap32& bmp) {
  const int32_t cur = std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1);
  TPxPageRec& page = PxDoc->Pages[cur];
  // Size and dpi come from the view, not from the page record, so SetupPageView must have run for
  // the current page first.
  const float dpi = ThumbDpi(PxView.PageDim, std::max(maxSize.X, maxSize.Y));
  const TPoint size = PageSizeAt(PxView.PageDim, dpi);
  if (SmartRender) SetSmoothLines(3);
  TBitmap32 out;
  MakeRenderer().RenderPageInMode(out, nullptr, "", TRenderMode{false, true, dpi}, page, PxView);
  if (SmartRender) SetSmoothLines(2);
  if (out.Width() == size.X && out.Height() == size.Y) {
    bmp = std::move(out);
  } else {
    // If the renderer's size differs from the computed one, the result is resampled to fit. TColor
    // keeps red in its low byte and the bitmap keeps it in the third, hence the swap: 0x0000FF
    // becomes 0xFFFF0000.
    ResetBitmap32(&bmp, size.X, size.Y, 0xFF000000u | SwapColorRB(Color() & 0xFFFFFF));
    BmpResampleBilinear(out, bmp);
  }
}

void TObjViewer::FillMissingThumbs(TObjPreviews* previews) {
  if (!previews) return;
  // RenderPageThumb works on the current page and view, so the loop switches both for each page it
  // renders. Page, view and zoom style are put back afterwards, and the user's view is unchanged.
  const int32_t cur = PxDoc->CurPage;
  const TPxView savedView = PxView;
  const TZoomStyle savedStyle = FZoomStyle;
  bool filled = false;
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) {
    const TBitmap32* have = nullptr;
    if (previews->GetPageBitmap(p, have) && have && !have->Empty()) continue;
    TPxPageRec& page = PxDoc->Pages[p];
    // A page without area has nothing to render and gets no thumbnail.
    if (page.Dim.Width * page.Dim.Height <= 0) continue;
    PxDoc->CurPage = p;
    SetupPageView(p);
    LoadPageImages(*PxDoc, *FileDB, p, nullptr);
    TBitmap32 thumb;
    RenderPageThumb(TPoint{PreviewDim, PreviewDim}, thumb);
    // Pictures of other pages are decoded only while they are current.
    if (p != cur) ReleasePageBitmaps(page, 0);
    previews->AddPage(p, ShortStrText(page.Name).substr(0, 32), page.Attr, PageSizeInPixels(page), thumb);
    filled = true;
  }
  PxDoc->CurPage = cur;
  PxView = savedView;
  FZoomStyle = savedStyle;
  if (filled) previews->Redraw(0);
}

void TObjViewer::FillLayerList(int32_t size, TColor backColor, TObjLayerList* layerList) {
  FillLayerList(TPoint{size, size}, backColor, layerList);
}

void TObjViewer::FillLayerList(TPoint size, TColor backColor, TObjLayerList* layerList) {
  if (!layerList) return;
  const int32_t cur = std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1);
  TPxPageRec& page = PxDoc->Pages[cur];
  const float dpi = ThumbDpi(PxView.PageDim, std::max(size.X, size.Y));
  const TPoint pageSize = PageSizeAt(PxView.PageDim, dpi);
  // The renderer gets a changed copy of the view, sized to the thumbnail at zoom 100 and showing
  // the whole page. PxView, which the editor draws with, is not touched.
  TPxView v = PxView;
  v.Zoom = 100.0f;
  v.ViewWidth = float(pageSize.X);
  v.ViewHeight = float(pageSize.Y);
  v.PageRect = {0, 0, float(pageSize.X), float(pageSize.Y)};
  v.VisRect = {0, 0, PageDimSize(v.PageDim).X, PageDimSize(v.PageDim).Y};
  layerList->Clear();
  TPageRenderer renderer = MakeRenderer();
  const TRenderMode mode{false, true, dpi};
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    TPxObjRec& obj = page.Objs[o];
    TBitmap32 alone;
    ResetBitmap32(&alone, pageSize.X, pageSize.Y, 0xFFC0C0C0u);
    for (int32_t y = 0; y < pageSize.Y; ++y)
      for (int32_t x = 0; x < pageSize.X; ++x)
        if (((x / 8) + (y / 8)) % 2) alone.Pixel(x, y) = 0xFFFFFFFFu;
    renderer.RenderObj(alone, nullptr, "", mode, o, obj, v);
    TBitmap32 row;
    ResetBitmap32(&row, std::max(1, size.X), std::max(1, size.Y), 0xFF000000u | SwapColorRB(backColor & 0xFFFFFF));
    // Centres the page in the row. For a row of 100 x 100, a page of 8 x 10 inches is 80 x 100
    // pixels and starts at x 10. The longer page side is scaled to the longer row side, so in a
    // row of 100 x 40 the same page gives oy = -30 and the bounds test keeps its middle 40 lines.
    const int32_t ox = (size.X - pageSize.X) / 2, oy = (size.Y - pageSize.Y) / 2;
    for (int32_t y = 0; y < pageSize.Y; ++y)
      for (int32_t x = 0; x < pageSize.X; ++x)
        if (x + ox >= 0 && y + oy >= 0 && x + ox < row.Width() && y + oy < row.Height())
          row.Pixel(x + ox, y + oy) = alone.Pixel(x, y) | 0xFF000000u;
    // The object index goes along with the row, and the selection below is matched by that index.
    layerList->AddLayer(o, ShortStrText(obj.Name), GetAttrRec(obj.Attr).DisplayName, obj.Lock != plLockNone,
                        obj.Visible != 0, row);
  }
  layerList->SelectLayerOf(PxMouseState.Sel.iObj);
}
