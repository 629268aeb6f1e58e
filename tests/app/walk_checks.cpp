// The promises the customer walk holds the editor window to after every step.
#include "tests/app/walk_checks.h"
#include "tests/app/walk_faults.h"
#include "tests/app/walk_print.h"

#include "app/editor/window.h"
#include "app/main_window.h"
#include "controls/btn.h"
#include "document/doc_ops.h"
#include "document/page_view.h"
#include "document/picture_store.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "editor/view_tiles.h"
#include "platform/message_box.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <sstream>

namespace walk {

namespace {

TObjViewer& OV() { return *Form_Editor->OV; }

std::string Str(const char* what, int32_t value) { return std::string(what) + std::to_string(value); }

// Pixels of two thumbnails, colour only (the file keeps no alpha); empty when equal.
std::string PictureDifference(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height())
    return std::to_string(a.Width()) + "x" + std::to_string(a.Height()) + " against " + std::to_string(b.Width()) +
           "x" + std::to_string(b.Height());
  int32_t differ = 0, firstX = -1, firstY = -1;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      if ((a.Pixel(x, y) & 0xFFFFFF) != (b.Pixel(x, y) & 0xFFFFFF)) {
        if (!differ) firstX = x, firstY = y;
        ++differ;
      }
  if (!differ) return "";
  return std::to_string(differ) + " of " + std::to_string(a.Width() * a.Height()) + " pixels differ, the first at (" +
         std::to_string(firstX) + ", " + std::to_string(firstY) + ")";
}

// The bytes of a store block, whether the store keeps them in memory or in its file.
template <class TBlock>
std::vector<uint8_t> BlockBytes(const TBlock& block) {
  if constexpr (requires { block.Bytes(); }) return block.Bytes();
  else return std::vector<uint8_t>(block.begin(), block.end());
}

uint64_t PictureHash(const TBitmap32& b) {
  uint64_t h = 1469598103934665603ull ^ uint64_t(b.Width()) ^ (uint64_t(b.Height()) << 20);
  for (int32_t y = 0; y < b.Height(); ++y)
    for (int32_t x = 0; x < b.Width(); ++x) h = (h ^ (b.Pixel(x, y) & 0xFFFFFF)) * 1099511628211ull;
  return h;
}

// The photo places of the document as the status strip counts them: a shape
// that takes a photo one (placed with a picture id in slot 0), a frame its
// windows.
void CountPlaces(const TPxDocRec& doc, int32_t& placed, int32_t& total) {
  placed = total = 0;
  for (int32_t p = 0; p < DocPageCount(doc); ++p) {
    const TPxPageRec& page = doc.Pages[p];
    for (int32_t o = 0; o < PageObjCount(page); ++o) {
      const TPxObjRec& obj = page.Objs[o];
      if (obj.Attr >= paPoly1 && obj.Attr <= paPoly9 && obj.Include_Imgs) {
        ++total;
        placed += obj.PiPs[0].ImgID != -1;
      } else if (obj.Attr == paImgM) {
        for (int32_t k = 1; k <= ObjPiPMax(obj); ++k) {
          ++total;
          placed += obj.PiPs[k].ImgID != -1;
        }
      }
    }
  }
}

std::string WindowName(const QWindow* w) {
  if (!w) return "none";
  for (QWidget* top : QApplication::topLevelWidgets())
    if (top->windowHandle() == w)
      if (TControl* c = TControl::FromWidget(top)) {
        if (auto* f = dynamic_cast<TForm*>(c); f && !f->Caption().empty()) return "\"" + f->Caption() + "\"";
        if (!c->Name().empty()) return c->Name();
      }
  std::string name = w->objectName().toStdString();
  if (name.empty()) name = w->title().toStdString();
  return name.empty() ? "an unnamed window" : "\"" + name + "\"";
}

// Bitmap pixel (0xAARRGGBB) of a colour value (0x00BBGGRR).
uint32_t PixelOf(TColor c) { return ((c & 0xFF) << 16) | (c & 0xFF00) | ((c >> 16) & 0xFF); }

std::string Hex(uint32_t v) {
  char b[16];
  std::snprintf(b, sizeof b, "%06X", v & 0xFFFFFF);
  return b;
}

// Object o's bounds in the page's unit, by the test's own unit table; for
// pictures slot 0's image, for the rest the polygon (a text's laid-out box
// and outline lie within a margin of it).
TFRect PageBoundsOf(const TPxPageRec& page, int32_t o) {
  const TPxObjRec& obj = page.Objs[o];
  const bool picture = obj.Attr == paImgS || obj.Attr == paImgM || obj.Attr == paImgC || obj.Attr == paImgB;
  const double f = MillimetresPer(picture ? obj.PiPs[0].PtUnit : obj.PtUnit, 75.0) / MillimetresPer(page.Dim.Unit, 75.0);
  TFRect b{1e9f, 1e9f, -1e9f, -1e9f};
  const auto take = [&](TFPoint p) {
    b = TFRect{std::min(b.Left, float(p.X * f)), std::min(b.Top, float(p.Y * f)), std::max(b.Right, float(p.X * f)),
               std::max(b.Bottom, float(p.Y * f))};
  };
  const TFQuad q = obj.PiPs[0].ImgQuad;
  if (picture)
    for (const TFPoint& p : q.P) take(p);
  else
    for (int32_t k = 0; k < ObjPtsCount(obj); ++k) take(obj.Pts[k]);
  return b;
}

// A page point (page unit) farthest from every visible object, the page's
// edges and its middle (where a spread's centre strip lies); false when no
// point lies a tenth of the page clear of them.
bool FreePagePlace(const TPxPageRec& page, TFPoint& at) {
  const float w = page.Dim.Width, h = page.Dim.Height;
  float best = std::min(w, h) / 10;
  bool found = false;
  for (int i = 1; i < 40; ++i)
    for (int j = 1; j < 40; ++j) {
      const TFPoint p{w * i / 40, h * j / 40};
      float d = std::min({p.X, p.Y, w - p.X, h - p.Y, std::fabs(p.X - w / 2)});
      for (int32_t o = 0; o < PageObjCount(page) && d > best; ++o) {
        const TPxObjRec& obj = page.Objs[o];
        if (!obj.Visible || obj.Attr == paNone) continue;
        const TFRect b = PageBoundsOf(page, o);
        const float dx = std::max({b.Left - p.X, p.X - b.Right, 0.0f}), dy = std::max({b.Top - p.Y, p.Y - b.Bottom, 0.0f});
        d = std::min(d, std::max(dx, dy));
      }
      if (d > best) best = d, at = p, found = true;
    }
  return found;
}

}  // namespace

TPageCopy CopyOfPage(const TPxPageRec& page) {
  TPageCopy copy(static_cast<TPxPageRec*>(::operator new(sizeof(TPxPageRec))));
  CopyPageNoBitmaps(page, *copy);
  return copy;
}

// The selection marks a press leaves in the records (the Selected flags and
// the rotation centre at the pressed point) are no change of the page.
static void ClearSelectionMarks(TPxPageRec& page) {
  for (TPxObjRec& obj : page.Objs) {
    obj.Selected = 0;
    obj.CtrlPt = TFPoint{0, 0};
    for (TPxPiPRec& pip : obj.PiPs) pip.Selected = 0;
  }
}

std::string PageDifference(const TPxPageRec& a, const TPxPageRec& b, bool withSelection) {
  const TPageCopy ca = CopyOfPage(a), cb = CopyOfPage(b);
  if (!withSelection) {
    ClearSelectionMarks(*ca);
    ClearSelectionMarks(*cb);
  }
  const auto* pa = reinterpret_cast<const uint8_t*>(ca.get());
  const auto* pb = reinterpret_cast<const uint8_t*>(cb.get());
  size_t at = 0;
  while (at < sizeof(TPxPageRec) && pa[at] == pb[at]) ++at;
  if (at == sizeof(TPxPageRec)) return "";
  std::ostringstream where;
  where << "objects " << PageObjCount(a) << " and " << PageObjCount(b) << "; ";
  const size_t objs = offsetof(TPxPageRec, Objs);
  if (at < objs) {
    where << "the page's own fields differ at byte " << at;
  } else {
    const size_t o = (at - objs) / sizeof(TPxObjRec), inObj = (at - objs) % sizeof(TPxObjRec);
    where << "object " << o << " (kinds " << int(a.Objs[o].Attr) << " and " << int(b.Objs[o].Attr) << ")";
    const size_t pips = offsetof(TPxObjRec, PiPs);
    if (inObj >= pips) {
      const size_t k = (inObj - pips) / sizeof(TPxPiPRec);
      where << " slot " << k << " (pictures " << a.Objs[o].PiPs[k].ImgID << " and " << b.Objs[o].PiPs[k].ImgID << ")";
    } else {
      where << " at byte " << inObj;
    }
  }
  return where.str();
}

TChecker::TChecker(TForm_Brevano& form, const std::filesystem::path& dir, std::string logFile)
    : FForm(form), FDir(dir), FLogFile(std::move(logFile)) {
  FLogSize = testsupport::ReadFileBytes(FLogFile).size();
  SyncHistoryFromRing();
  FLastSeen = CopyOfPage(PxDoc->Pages[PxDoc->CurPage]);
  FRingCount = PxPageUndo->Count;
  FRingPosition = PxPageUndo->Position;
  FRingTop = FRingCount > 0 ? CopyOfPage(PxPageUndo->Ring[FRingPosition]) : nullptr;
}

TChecker::~TChecker() = default;

void TChecker::ResetHistory(bool withArrival) {
  FHistory.clear();
  FPosition = 0;
  if (withArrival) FHistory.push_back(CopyOfPage(PxDoc->Pages[PxDoc->CurPage]));
}

// Takes the states the undo ring holds as the history (steps whose undo
// states the walk cannot know on its own).
void TChecker::SyncHistoryFromRing() {
  FHistory.clear();
  for (int32_t i = 0; i < PxPageUndo->Count; ++i) FHistory.push_back(CopyOfPage(PxPageUndo->Ring[i]));
  FPosition = PxPageUndo->Position;
}

// A change on the current page: the state after it, as the ring takes it
// (three states at most, the oldest dropped).
void TChecker::PushHistory(const TPxPageRec* state) {
  const TPxPageRec& page = state ? *state : PxDoc->Pages[PxDoc->CurPage];
  if (FHistory.empty()) {
    FHistory.push_back(CopyOfPage(page));
    FPosition = 0;
    return;
  }
  FHistory.resize(static_cast<size_t>(FPosition) + 1);
  FHistory.push_back(CopyOfPage(page));
  if (FHistory.size() > 3) FHistory.erase(FHistory.begin());
  FPosition = static_cast<int32_t>(FHistory.size()) - 1;
}

std::string TChecker::UndoButtonsMismatch() const {
  const bool canUndo = FPosition > 0, canRedo = FPosition + 1 < static_cast<int32_t>(FHistory.size());
  std::string out;
  if (Form_Editor->Btn_Menu_Undo->Visible() != canUndo)
    out += std::string("the undo button is ") + (canUndo ? "hidden" : "shown") + " with " +
           std::to_string(FPosition) + " steps to undo; ";
  if (Form_Editor->Btn_Menu_Redo->Visible() != canRedo)
    out += std::string("the redo button is ") + (canRedo ? "hidden" : "shown") + "; ";
  return out;
}

void TChecker::Before() {
  FCurPage = PxDoc->CurPage;
  FPageCount = DocPageCount(*PxDoc);
  FPages.clear();
  for (int32_t p = 0; p < FPageCount; ++p) FPages.push_back(CopyOfPage(PxDoc->Pages[p]));
  FShown = DialogTestHook::Shown().size();
  FModalFailures.clear();
}

bool TChecker::Touched() const {
  return PxDoc->CurPage != FCurPage || DocPageCount(*PxDoc) != FPageCount || PxPageUndo->Count != FRingCount ||
         PxPageUndo->Position != FRingPosition ||
         !PageDifference(PxDoc->Pages[FCurPage], *FPages[static_cast<size_t>(FCurPage)], true).empty();
}

std::string TChecker::ThumbDifference(int32_t page) {
  const TBitmap32* strip = nullptr;
  if (!Form_Editor->Previews->GetPageBitmap(page, strip) || !strip) return "the strip has no thumbnail";
  TBitmap32 fresh;
  FreshThumb(page, fresh);
  return PictureDifference(*strip, fresh);
}

void TChecker::RenewThumbs() {
  TObjPreviews& strip = *Form_Editor->Previews;
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) {
    std::string name;
    const TBitmap32* thumb = nullptr;
    TPoint box{};
    TFPoint size{};
    TPxPageAttr kind{};
    if (!strip.GetPageInfo(p, name, thumb, box, size, kind)) continue;
    TBitmap32 fresh;
    FreshThumb(p, fresh);
    strip.AddPage(p, name, kind, size, fresh);
  }
}

void TChecker::FreshThumb(int32_t page, TBitmap32& fresh) {
  const int32_t cur = PxDoc->CurPage;
  TObjViewer& ov = OV();
  if (page == cur) {
    ov.RenderPageThumb(TPoint{ov.PreviewDim, ov.PreviewDim}, fresh);
  } else {
    // Rendered as the strip renders a page that is not in view: its own
    // page size, its pictures decoded for the time of the render.
    const TPxView saved = PxView;
    TPxPageRec& rec = PxDoc->Pages[page];
    PxDoc->CurPage = page;
    PxView.PageDim = rec.Dim;
    PxView.VisRect = {0, 0, rec.Dim.Width, rec.Dim.Height};
    PxView.Zoom = 100.0f;
    LoadPageImages(*PxDoc, *ov.FileDB, page, nullptr);
    ov.RenderPageThumb(TPoint{ov.PreviewDim, ov.PreviewDim}, fresh);
    ReleasePageBitmaps(rec, 0);
    PxDoc->CurPage = cur;
    PxView = saved;
  }
}

std::vector<std::string> TChecker::CheckSavedFile(const std::string& file) {
  std::vector<std::string> out;
  struct TRead final : IQfdThumbs {
    std::map<int32_t, TBitmap32> Thumbs;
    bool GetPageBitmap(int32_t, TBitmap32&) override { return false; }
    void AddPage(int32_t index, const std::string&, const TBitmap32& thumb, TFPoint, TPxPageAttr) override {
      Thumbs[index] = thumb;
    }
  } read;
  // A second document record for the file (the records are too large for the stack).
  static TPxDocRec* loaded = static_cast<TPxDocRec*>(::operator new(sizeof(TPxDocRec)));
  std::memset(static_cast<void*>(loaded), 0, offsetof(TPxDocRec, Pages));
  TObjFileDB store(nullptr);
  uint8_t product = 0;
  ++FChecks;
  if (!LoadQfdFile(file, *loaded, store, 0, product, nullptr, &read, nullptr)) {
    out.push_back("invariant 3: the saved design does not load again");
    return out;
  }
  ++FChecks;
  if (DocPageCount(*loaded) != DocPageCount(*PxDoc)) {
    out.push_back("invariant 3: the file holds " + std::to_string(DocPageCount(*loaded)) + " pages, memory " +
                  std::to_string(DocPageCount(*PxDoc)));
    return out;
  }
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) {
    ++FChecks;
    const std::string d = PageDifference(loaded->Pages[p], PxDoc->Pages[p], true);
    if (!d.empty()) out.push_back("invariant 3: page " + std::to_string(p) + " of the file is not the page in memory: " + d);
    ReleasePageBitmaps(loaded->Pages[p], 0);
  }
  // The picture store: the same pictures under the same ids.
  ++FChecks;
  std::map<int32_t, const TObjFileItem*> mem, disk;
  for (const TObjFileItem& i : OV().FileDB->Items())
    if (!i.Frame.empty()) mem[i.ID] = &i;
  for (const TObjFileItem& i : store.Items())
    if (!i.Frame.empty()) disk[i.ID] = &i;
  // The file keeps a picture's own name without the customer's folders.
  const auto ownName = [](const std::string& name) {
    const size_t cut = name.find_last_of("/\\");
    return cut == std::string::npos ? name : name.substr(cut + 1);
  };
  for (const auto& [id, item] : mem) {
    const auto it = disk.find(id);
    if (it == disk.end()) out.push_back(Str("invariant 3: picture ", id) + " of the store is not in the file");
    else if (BlockBytes(it->second->Frame) != BlockBytes(item->Frame) ||
             BlockBytes(it->second->Mask) != BlockBytes(item->Mask) || it->second->Name != ownName(item->Name) ||
             it->second->Kind != item->Kind)
      out.push_back(Str("invariant 3: picture ", id) + " of the file differs from the store's (" +
                    (it->second->Name != ownName(item->Name) ? "name \"" + it->second->Name + "\" against \"" + item->Name + "\" " : "") +
                    (it->second->Kind != item->Kind ? Str("kind ", it->second->Kind) + Str(" against ", item->Kind) + " " : "") +
                    (BlockBytes(it->second->Frame) != BlockBytes(item->Frame) ? Str("picture bytes ", int32_t(it->second->Frame.size())) + Str(" against ", int32_t(item->Frame.size())) + " " : "") +
                    (BlockBytes(it->second->Mask) != BlockBytes(item->Mask) ? Str("mask bytes ", int32_t(it->second->Mask.size())) + Str(" against ", int32_t(item->Mask.size())) : "") + ")");
  }
  for (const auto& [id, item] : disk)
    if (!mem.count(id)) out.push_back(Str("invariant 3: picture ", id) + " of the file is not in the store");
  // The thumbnails written into the file are the strip's.
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) {
    ++FChecks;
    const TBitmap32* strip = nullptr;
    if (!Form_Editor->Previews->GetPageBitmap(p, strip) || !strip) continue;
    const auto it = read.Thumbs.find(p);
    if (it == read.Thumbs.end()) {
      out.push_back(Str("invariant 2: the file has no thumbnail of page ", p));
      continue;
    }
    const std::string d = PictureDifference(it->second, *strip);
    if (!d.empty()) out.push_back(Str("invariant 2: the file's thumbnail of page ", p) + " is not the strip's: " + d);
  }
  return out;
}

std::vector<std::string> TChecker::CheckTurnedPhotos() {
  std::vector<std::string> out;
  const TPxPageRec& page = PxDoc->Pages[PxDoc->CurPage];
  const TBitmap32* view = PxView.BackBuffer;
  if (!view) return out;
  for (int32_t o = 0; o < PageObjCount(page); ++o) {
    const TPxObjRec& obj = page.Objs[o];
    const auto it = FTurned.find(obj.PiPs[0].ImgID);
    if (obj.Attr != paImgS || !obj.Visible || it == FTurned.end() || obj.PiPs[0].Efts.Flip != 0) continue;
    // Unturned: the image's first edge runs right, its second down.
    const TFQuad q = obj.PiPs[0].ImgQuad;
    if (std::fabs(q.P[0].Y - q.P[1].Y) > 1e-3f || std::fabs(q.P[1].X - q.P[2].X) > 1e-3f || q.P[1].X <= q.P[0].X ||
        q.P[2].Y <= q.P[1].Y)
      continue;
    // A picture larger than its object (zoomed or moved in it) is cut by the
    // object's outline, its corners maybe with it: not looked at.
    {
      const double u = MillimetresPer(obj.PiPs[0].PtUnit, 75.0) / MillimetresPer(obj.PtUnit, 75.0);
      float left = 1e9f, top = 1e9f, right = -1e9f, bottom = -1e9f;
      for (int32_t k = 0; k < ObjPtsCount(obj); ++k) {
        left = std::min(left, obj.Pts[k].X), top = std::min(top, obj.Pts[k].Y);
        right = std::max(right, obj.Pts[k].X), bottom = std::max(bottom, obj.Pts[k].Y);
      }
      const float slack = 0.01f * std::max(right - left, bottom - top);
      bool inside = ObjPtsCount(obj) > 0;
      for (const TFPoint& p : q.P)
        inside = inside && p.X * u >= left - slack && p.X * u <= right + slack && p.Y * u >= top - slack &&
                 p.Y * u <= bottom + slack;
      if (!inside) continue;
    }
    // Something above it covers it: not looked at.
    bool covered = false;
    const TRect b = ViewBoundsOf(page, o);
    for (int32_t k = o + 1; k < PageObjCount(page) && !covered; ++k) {
      const TRect c = ViewBoundsOf(page, k);
      covered = page.Objs[k].Visible && c.Left < b.Right && c.Right > b.Left && c.Top < b.Bottom && c.Bottom > b.Top;
    }
    if (covered || b.Right - b.Left < 12 || b.Bottom - b.Top < 12 || b.Left < 0 || b.Top < 0 ||
        b.Right >= view->Width() || b.Bottom >= view->Height())
      continue;
    // The points a quarter in from each corner (the red corner covers
    // two fifths of each side): red at the expected one only.
    const auto look = [&](const char* where, const TBitmap32& bmp, TRect r) {
      ++FChecks;
      const int32_t dx = (r.Right - r.Left) / 4, dy = (r.Bottom - r.Top) / 4;
      const TPoint corners[4] = {{r.Left + dx, r.Top + dy}, {r.Right - dx, r.Top + dy}, {r.Right - dx, r.Bottom - dy},
                                 {r.Left + dx, r.Bottom - dy}};
      std::string seen;
      bool right = true;
      for (int k = 0; k < 4; ++k) {
        const uint32_t px = bmp.Pixel(corners[k].X, corners[k].Y);
        const bool red = ((px >> 16) & 0xFF) > 150 && (px & 0xFF) < 100;
        right = right && red == (k == it->second);
        if (red) seen += " " + std::to_string(k);
      }
      if (!right)
        out.push_back(Str("invariant 9: photo ", o) + Str(" (picture ", obj.PiPs[0].ImgID) +
                      Str(") has its red corner at corner ", it->second) + " by its EXIF orientation, " + where +
                      " shows it at:" + (seen.empty() ? " none" : seen));
    };
    // The view where no selection frame is drawn over it and the photo is
    // large enough for its corners to lie clear of a low-resolution label.
    if (!obj.Selected && b.Right - b.Left >= 80 && b.Bottom - b.Top >= 80) look("the view", *view, b);
    TBitmap32 print;
    OV().RenderPage(PxDoc->CurPage, nullptr, 216.0f, print, "");
    const TFRect d = PageBoundsOf(page, o);
    const double f = 216.0 * MillimetresPer(page.Dim.Unit, 216.0) / 25.4;
    const TRect pr{int32_t(d.Left * f), int32_t(d.Top * f), int32_t(d.Right * f), int32_t(d.Bottom * f)};
    if (pr.Left >= 0 && pr.Top >= 0 && pr.Right < print.Width() && pr.Bottom < print.Height())
      look("the 216 dpi render", print, pr);
  }
  return out;
}

void TChecker::TakeSavedPages(const std::string& file) {
  std::vector<TPageCopy>& saved = FSavedPages[file];
  saved.clear();
  for (int32_t p = 0; p < DocPageCount(*PxDoc); ++p) saved.push_back(CopyOfPage(PxDoc->Pages[p]));
}

std::string TChecker::ViewDifference() {
  TObjViewer& ov = OV();
  QElapsedTimer clock;
  clock.start();
  while (ov.Dirty() && clock.elapsed() < 3000) QCoreApplication::processEvents();
  if (!PxView.BackBuffer || PxView.BackBuffer->Empty()) return "";
  const TBitmap32 shown(*PxView.BackBuffer);
  if (TViewTiles* tiles = ov.ViewTiles()) tiles->Clear();
  ov.RenderView(PxView);
  const TBitmap32& fresh = *PxView.BackBuffer;
  if (fresh.Width() != shown.Width() || fresh.Height() != shown.Height()) return "the view changed its size";
  // The page's area, without what the view's own controls cover.
  const TRect page{std::max(0, int32_t(PxView.PageRect.Left)), std::max(0, int32_t(PxView.PageRect.Top)),
                   std::min(shown.Width(), int32_t(PxView.PageRect.Right)),
                   std::min(shown.Height(), int32_t(PxView.PageRect.Bottom))};
  const TRect zoomUI = ov.ZoomUIRect();
  int32_t differ = 0, fx = -1, fy = -1;
  uint32_t was = 0, is = 0;
  for (int32_t y = page.Top; y < page.Bottom; ++y)
    for (int32_t x = page.Left; x < page.Right; ++x) {
      if (x >= zoomUI.Left && x < zoomUI.Right && y >= zoomUI.Top && y < zoomUI.Bottom) continue;
      if ((shown.Pixel(x, y) & 0xFFFFFF) != (fresh.Pixel(x, y) & 0xFFFFFF)) {
        if (!differ) fx = x, fy = y, was = shown.Pixel(x, y), is = fresh.Pixel(x, y);
        ++differ;
      }
    }
  if (!differ) return "";
  return std::to_string(differ) + " pixels of the page differ, the first at (" + std::to_string(fx) + ", " +
         std::to_string(fy) + "): shown " + Hex(was) + ", fresh " + Hex(is);
}

std::vector<std::string> TChecker::CheckColour(const TStepRecord& step) {
  std::vector<std::string> out;
  const TPxPageRec& page = PxDoc->Pages[PxDoc->CurPage];
  const uint32_t want = PixelOf(step.Colour);
  const std::string what = step.ColouredObj < 0 ? "background" : Str("object ", step.ColouredObj);
  // The records first: what the customer chose is what the page holds.
  ++FChecks;
  const TColor held = step.ColouredObj < 0 ? page.Background.Color1 : page.Objs[step.ColouredObj].Color;
  if ((held & 0xFFFFFF) != (step.Colour & 0xFFFFFF)) {
    out.push_back("invariant 7: the " + what + " colour chosen was " + Hex(PixelOf(step.Colour)) + ", the page holds " +
                  Hex(PixelOf(held)));
    return out;
  }
  TObjViewer& ov = OV();
  TBitmap32 print;
  ov.RenderPage(PxDoc->CurPage, nullptr, 216.0f, print, "");
  const TBitmap32* strip = nullptr;
  Form_Editor->Previews->GetPageBitmap(PxDoc->CurPage, strip);
  const TBitmap32* view = PxView.BackBuffer;
  const double pageToView =
      PxView.Zoom / 100.0 * MillimetresPer(page.Dim.Unit, 75.0) / 25.4 * 75.0;
  const auto inView = [&](TFPoint p) {
    return TPoint{int32_t(std::lround(PxView.PageRect.Left + (p.X - PxView.VisRect.Left) * pageToView)),
                  int32_t(std::lround(PxView.PageRect.Top + (p.Y - PxView.VisRect.Top) * pageToView))};
  };
  const auto scaled = [&](const TBitmap32& b, TFPoint p) {
    return TPoint{int32_t(p.X / page.Dim.Width * b.Width()), int32_t(p.Y / page.Dim.Height * b.Height())};
  };
  const auto inside = [](const TBitmap32& b, TPoint p, int32_t m) {
    return p.X >= m && p.Y >= m && p.X < b.Width() - m && p.Y < b.Height() - m;
  };
  if (step.ColouredObj < 0) {
    TFPoint at{};
    if (!FreePagePlace(page, at)) return out;
    const auto look = [&](const char* where, const TBitmap32* b, TPoint p) {
      if (!b || !inside(*b, p, 1)) return;
      ++FChecks;
      const uint32_t got = b->Pixel(p.X, p.Y) & 0xFFFFFF;
      if (got != want)
        out.push_back(std::string("invariant 7: ") + where + " shows " + Hex(got) + " at (" + std::to_string(p.X) + ", " +
                      std::to_string(p.Y) + ") of the background, the colour chosen is " + Hex(want));
    };
    const TPoint v = inView(at);
    const TRect zoomUI = ov.ZoomUIRect();
    if (!(v.X >= zoomUI.Left - 2 && v.X < zoomUI.Right + 2 && v.Y >= zoomUI.Top - 2 && v.Y < zoomUI.Bottom + 2) &&
        v.X < ov.Width() - 30 && v.Y < ov.Height() - 30 && v.X > 30 && v.Y > 30)
      look("the view", view, v);
    look("the strip's thumbnail", strip, strip ? scaled(*strip, at) : TPoint{});
    look("the 216 dpi render", &print, scaled(print, at));
    return out;
  }
  // A text or shape: some pixel inside its bounds has the colour chosen.
  const TFRect b = PageBoundsOf(page, step.ColouredObj);
  const auto any = [&](const char* where, const TBitmap32* bmp, TPoint a, TPoint c) {
    if (!bmp) return;
    a = TPoint{std::max(a.X, 0), std::max(a.Y, 0)};
    c = TPoint{std::min(c.X, bmp->Width()), std::min(c.Y, bmp->Height())};
    if (c.X - a.X < 4 || c.Y - a.Y < 4) return;
    ++FChecks;
    // Letters are smoothed at their edges: a stroke's inner pixel is the
    // colour itself.
    for (int32_t y = a.Y; y < c.Y; ++y)
      for (int32_t x = a.X; x < c.X; ++x)
        if ((bmp->Pixel(x, y) & 0xFFFFFF) == want) return;
    out.push_back(std::string("invariant 7: ") + where + " shows no pixel of the colour chosen (" + Hex(want) + ") in " +
                  what);
  };
  // The view only where its letters are large enough to have inner pixels.
  const TPxObjRec& obj = page.Objs[step.ColouredObj];
  const double letters = std::fabs(obj.TextInfo.FontHeight) * MillimetresPer(obj.PtUnit, 75.0) / 25.4 * 75.0 * PxView.Zoom / 100.0;
  // A text's letters lie in the box laid out from its first point, which
  // its stored outline need not hold: the view's page is searched.
  if (obj.Attr != paText)
    any("the view", view, inView({b.Left, b.Top}), inView({b.Right, b.Bottom}));
  else if (letters >= 32)
    any("the view", view, TPoint{int32_t(PxView.PageRect.Left), int32_t(PxView.PageRect.Top)},
        TPoint{int32_t(PxView.PageRect.Right), int32_t(PxView.PageRect.Bottom)});
  any("the 216 dpi render", &print, scaled(print, {b.Left, b.Top}), scaled(print, {b.Right, b.Bottom}));
  return out;
}

// The file's blocks as the format lays them out: the 1,828-byte header
// (bytes 209.. inverted), the settings block, the preview block, then per
// page its tag, index, thumbnail and record; records stored as they are
// (compression 0) or run-length coded (1).
std::vector<std::string> TChecker::CheckFileBlocks(const std::string& file) {
  std::vector<std::string> out;
  const std::string bytes = testsupport::ReadFileBytes(file);
  size_t at = 0;
  bool shortFile = false;
  const auto int32At = [&](size_t pos) {
    if (pos + 4 > bytes.size()) {
      shortFile = true;
      return int32_t(0);
    }
    uint32_t v = 0;
    for (int i = 3; i >= 0; --i) v = (v << 8) | uint8_t(bytes[pos + size_t(i)]);
    return int32_t(v);
  };
  const auto next = [&] {
    const int32_t v = int32At(at);
    at += 4;
    return v;
  };
  ++FChecks;
  if (bytes.size() < 1828 || bytes.compare(0, 4, "QFDa") != 0) {
    out.push_back("invariant 3: the file does not start with a current header");
    return out;
  }
  const auto plain = [&](size_t pos) { return uint8_t(~uint8_t(bytes[pos])); };
  uint32_t pages = 0;
  for (int i = 3; i >= 0; --i) pages = (pages << 8) | plain(213 + size_t(i));
  const uint8_t compression = plain(1827);
  if (int32_t(pages) != DocPageCount(*PxDoc)) {
    out.push_back(Str("invariant 3: the file's header counts ", int32_t(pages)) + Str(" pages, memory ", DocPageCount(*PxDoc)));
    return out;
  }
  at = 1828;
  if (next() != 0x03000000) out.push_back("invariant 3: no settings block after the header");
  at += size_t(next());
  if (next() != 0x04000000) out.push_back("invariant 3: no preview block after the settings");
  at += size_t(next());
  // The run-length stream: records of a 2-byte length and a chunk whose run
  // table (its last run first) follows the data part.
  const auto unpack = [&](size_t from, size_t length, std::vector<uint8_t>& res) {
    const auto u16 = [&](size_t pos) { return uint32_t(uint8_t(bytes[pos])) | (uint32_t(uint8_t(bytes[pos + 1])) << 8); };
    size_t pos = from;
    while (pos + 2 <= from + length) {
      const size_t l = u16(pos), chunk = pos + 2;
      pos = chunk + l;
      if (pos > from + length || l < 2) return false;
      const size_t d = u16(chunk);
      if (d < 2 || d > l) return false;
      size_t lit = 2;
      for (size_t e = l; e >= d + 2; e -= 2) {
        const size_t run = u16(chunk + e - 2);
        if (run < 1 || run >= d) return false;
        while (lit < run - 1) res.push_back(uint8_t(bytes[chunk + lit++]));
        const uint8_t b = uint8_t(bytes[chunk + run - 1]);
        uint32_t count = uint8_t(bytes[chunk + run]);
        size_t after = run + 1;
        if (count == 0) count = u16(chunk + run + 1), after = run + 3;
        res.insert(res.end(), size_t(count) + 1, b);
        lit = after;
      }
      while (lit < d) res.push_back(uint8_t(bytes[chunk + lit++]));
    }
    return true;
  };
  for (int32_t p = 0; p < int32_t(pages) && out.empty(); ++p) {
    ++FChecks;
    if (next() != 0x00100000 || next() != p) {
      out.push_back(Str("invariant 3: no page block for page ", p) + " where the format puts it");
      break;
    }
    at += 8;  // the thumbnail's width and height
    at += size_t(next());
    const size_t length = size_t(next());
    if (shortFile || at + length > bytes.size()) {
      out.push_back(Str("invariant 3: the file ends inside page ", p));
      break;
    }
    std::vector<uint8_t> record;
    if (compression == 0) {
      record.assign(bytes.begin() + std::ptrdiff_t(at), bytes.begin() + std::ptrdiff_t(at + length));
    } else if (!unpack(at, length, record)) {
      out.push_back(Str("invariant 3: the run-length stream of page ", p) + " is broken");
      break;
    }
    at += length;
    const TPageCopy mem = CopyOfPage(PxDoc->Pages[p]);
    const auto* m = reinterpret_cast<const uint8_t*>(mem.get());
    if (record.size() != sizeof(TPxPageRec)) {
      out.push_back(Str("invariant 3: the record of page ", p) + Str(" holds ", int32_t(record.size())) + " bytes");
      break;
    }
    size_t first = 0;
    while (first < record.size() && record[first] == m[first]) ++first;
    if (first < record.size())
      out.push_back(Str("invariant 3: the file's record of page ", p) + " differs from memory: " +
                    PageDifference(*reinterpret_cast<const TPxPageRec*>(record.data()), *mem, true));
  }
  return out;
}

std::vector<std::string> TChecker::After(const TStepRecord& step) {
  std::vector<std::string> out = FModalFailures;
  TForm_Editor& e = *Form_Editor;
  const int32_t cur = PxDoc->CurPage, count = DocPageCount(*PxDoc);
  auto pageChanged = [&](int32_t p) { return p >= FPageCount || !PageDifference(PxDoc->Pages[p], *FPages[p]).empty(); };
  bool othersChanged = false;
  for (int32_t p = 0; p < count && !othersChanged; ++p)
    if (p != FCurPage && pageChanged(p)) othersChanged = true;
  const bool pageChange = cur != FCurPage || count != FPageCount || othersChanged;

  // 1. Undo and redo.
  ++FChecks;
  switch (step.Kind) {
    case TStepKind::Undo:
    case TStepKind::Redo: {
      const bool undo = step.Kind == TStepKind::Undo;
      if (pageChange) {
        out.push_back(std::string("invariant 1: ") + (undo ? "undo" : "redo") + " changed another page than the current one" +
                      (cur != FCurPage ? " (the current page moved)" : ""));
        break;
      }
      const int32_t to = FPosition + (undo ? -1 : 1);
      if (to < 0 || to >= static_cast<int32_t>(FHistory.size())) {
        const std::string d = PageDifference(PxDoc->Pages[cur], *FPages[cur]);
        if (!d.empty())
          out.push_back(std::string("invariant 1: ") + (undo ? "undo" : "redo") +
                        " changed the page although there was nothing to " + (undo ? "undo" : "redo") + ": " + d);
        break;
      }
      const std::string d = PageDifference(PxDoc->Pages[cur], *FHistory[static_cast<size_t>(to)]);
      if (!d.empty())
        out.push_back(std::string("invariant 1: ") + (undo ? "undo" : "redo") +
                      " did not bring back the page as it was after the step it " + (undo ? "undoes" : "redoes") +
                      ": " + d);
      FPosition = to;
      break;
    }
    case TStepKind::Saved:
      ResetHistory(false);
      FButtonsUnknown = true;
      break;
    case TStepKind::Reopened:
    case TStepKind::Edit:
      if (pageChange || step.Kind == TStepKind::Reopened) {
        if (PxPageUndo->Position != 0 || e.Btn_Menu_Undo->Visible())
          out.push_back("invariant 1: right after a page change there is something to undo (ring at " +
                        std::to_string(PxPageUndo->Position) + " of " + std::to_string(PxPageUndo->Count) +
                        ", undo button " + (e.Btn_Menu_Undo->Visible() ? "shown" : "hidden") + ")");
        ResetHistory(true);
        SyncHistoryFromRing();
      } else {
        // The ring takes a state whenever the record differs from its
        // current one, the selection marks of a press included: such a
        // step is the ring's own, not a fault. A change it did not take,
        // or two states for one step, are.
        const bool changed = !FLastSeen || !PageDifference(PxDoc->Pages[cur], *FLastSeen).empty();
        const int32_t at = PxPageUndo->Position;
        const bool took = PxPageUndo->Count > 0 &&
                          (at != FRingPosition || PxPageUndo->Count != FRingCount || !FRingTop ||
                           !PageDifference(PxPageUndo->Ring[at], *FRingTop, true).empty());
        if (changed && !took)
          out.push_back("invariant 1: the step changed the page but recorded no undo step: " +
                        PageDifference(PxDoc->Pages[cur], *FLastSeen));
        else if (took && FRingTop &&
                 (at != std::min(FRingPosition + 1, 2) || at == 0 ||
                  !PageDifference(PxPageUndo->Ring[at - 1], *FRingTop, true).empty())) {
          // Two states: the press's selection marks taken first are the
          // ring's own way; anything else is one change as several steps.
          if (at > 0 && PageDifference(PxPageUndo->Ring[at - 1], *FRingTop).empty() &&
              at == std::min(FRingPosition + 2, 2)) {
            PushHistory(&PxPageUndo->Ring[at - 1]);
          } else {
            out.push_back("invariant 1: one step recorded several undo steps (ring at " + std::to_string(at) + " of " +
                          std::to_string(PxPageUndo->Count) + ", before at " + std::to_string(FRingPosition) + " of " +
                          std::to_string(FRingCount) + "; the one before the last changed " +
                          (at > 0 ? PageDifference(PxPageUndo->Ring[at - 1], *FRingTop) : std::string("?")) + ")");
          }
        }
        // From an empty ring (after a save) the same: the marks first, then the change.
        if (took && !FRingTop && PxPageUndo->Count == 2 && FLastSeen &&
            PageDifference(PxPageUndo->Ring[0], *FLastSeen).empty())
          PushHistory(&PxPageUndo->Ring[0]);
        if (took) PushHistory();
      }
      break;
    case TStepKind::Several:
      SyncHistoryFromRing();
      break;
  }
  ++FChecks;
  if (PxPageUndo->Count != static_cast<int32_t>(FHistory.size()) || PxPageUndo->Position != FPosition)
    out.push_back("invariant 1: the undo ring holds " + std::to_string(PxPageUndo->Count) + " states at " +
                  std::to_string(PxPageUndo->Position) + ", the steps since the page was shown make " +
                  std::to_string(FHistory.size()) + " at " + std::to_string(FPosition));
  if (PxPageUndo->Count > 0) FButtonsUnknown = false;
  ++FChecks;
  if (const std::string m = UndoButtonsMismatch(); !m.empty() && !FButtonsUnknown) out.push_back("invariant 1: " + m);
  // Keep the model in step after a reported mismatch, so one fault is told once.
  if (!out.empty()) SyncHistoryFromRing();
  FLastSeen = CopyOfPage(PxDoc->Pages[cur]);
  FRingCount = PxPageUndo->Count;
  FRingPosition = PxPageUndo->Position;
  FRingTop = FRingCount > 0 ? CopyOfPage(PxPageUndo->Ring[FRingPosition]) : nullptr;

  // 2. Every strip thumbnail is the page as it is.
  ++FChecks;
  if (e.Previews->PageCount() != count)
    out.push_back("invariant 2: the strip shows " + std::to_string(e.Previews->PageCount()) + " pages, the design has " +
                  std::to_string(count));
  FThumbChecked.resize(static_cast<size_t>(count));
  static std::vector<uint64_t> hashes;
  hashes.resize(static_cast<size_t>(count));
  for (int32_t p = 0; p < count; ++p) {
    const TBitmap32* strip = nullptr;
    const uint64_t hash = e.Previews->GetPageBitmap(p, strip) && strip ? PictureHash(*strip) : 0;
    TPageCopy& known = FThumbChecked[static_cast<size_t>(p)];
    if (p != cur && known && hash == hashes[static_cast<size_t>(p)] &&
        PageDifference(PxDoc->Pages[p], *known).empty())
      continue;
    ++FChecks;
    const std::string d = ThumbDifference(p);
    if (!d.empty()) {
      const TPxPageRec& rec = PxDoc->Pages[p];
      std::string also;
      for (int32_t q = 0; q < count; ++q) {
        const TBitmap32* other = nullptr;
        if (q != p && e.Previews->GetPageBitmap(q, other) && other && strip &&
            PictureDifference(*other, *strip).empty())
          also += Str(" (the same as the strip's thumbnail of page ", q) + ")";
      }
      out.push_back(Str("invariant 2: the strip's thumbnail of page ", p) + Str(" (kind ", rec.Attr) + ", " +
                    std::to_string(rec.Dim.Width) + " x " + std::to_string(rec.Dim.Height) +
                    ") is not the page as it is: " + d + also);
      known.reset();
    } else {
      known = CopyOfPage(PxDoc->Pages[p]);
      hashes[static_cast<size_t>(p)] = hash;
    }
  }

  // 3. A saved design loads as it is in memory, its page records are the
  // pages in memory byte for byte, and opened again it is what was saved.
  if (step.Kind == TStepKind::Saved) {
    for (std::string& f : CheckSavedFile(step.SavedFile)) out.push_back(std::move(f));
    if (step.Compression != 2)
      for (std::string& f : CheckFileBlocks(step.SavedFile)) out.push_back(std::move(f));
    TakeSavedPages(step.SavedFile);
  }
  if (step.Kind == TStepKind::Reopened) {
    ++FChecks;
    const auto it = FSavedPages.find(step.SavedFile);
    if (it != FSavedPages.end() && int32_t(it->second.size()) != count) {
      out.push_back("invariant 3: the design opened again has " + std::to_string(count) + " pages, " +
                    std::to_string(it->second.size()) + " were saved");
    } else if (it != FSavedPages.end()) {
      for (int32_t p = 0; p < count; ++p) {
        ++FChecks;
        // Opening repairs a design's records as it does any file's (tidied
        // polygons and the like): what was saved, so repaired.
        RepairPage(*it->second[size_t(p)]);
        const std::string d = PageDifference(PxDoc->Pages[p], *it->second[size_t(p)]);
        if (!d.empty()) out.push_back(Str("invariant 3: page ", p) + " opened again is not the page saved: " + d);
      }
    }
  }

  // 9. Photos stored turned show as their EXIF orientation turns them.
  if (step.ViewStep || step.Kind == TStepKind::Reopened)
    for (std::string& f : CheckTurnedPhotos()) out.push_back(std::move(f));
  // 7. A colour chosen shows as that very value.
  if (step.Coloured)
    for (std::string& f : CheckColour(step)) out.push_back(std::move(f));
  // 8. The view shows the page as a render from scratch does.
  if (step.ViewStep || ++FSteps % 3 == 0) {
    ++FChecks;
    if (const std::string d = ViewDifference(); !d.empty())
      out.push_back("invariant 8: the view is not a fresh render of the page: " + d);
  }

  // 4. The status strip's counts.
  ++FChecks;
  int32_t placed = 0, total = 0, shownTotal = 0;
  CountPlaces(*PxDoc, placed, total);
  const int32_t shown = OV().CountPlacedImages(shownTotal);
  if (OV().ShowDocInfo() && (shown != placed || shownTotal != total))
    out.push_back("invariant 4: the status strip counts " + std::to_string(shown) + " of " +
                  std::to_string(shownTotal) + " photo places, the design has " + std::to_string(placed) + " of " +
                  std::to_string(total));

  // 5. No window is left modal, and the editor has the input again.
  ++FChecks;
  if (QWidget* modal = QApplication::activeModalWidget())
    out.push_back("invariant 5: a modal window is still open after the step: " +
                  WindowName(modal->windowHandle()) + (modal->isVisible() ? "" : " (not visible)"));
  if (QWindow* modal = QGuiApplication::modalWindow())
    out.push_back("invariant 5: input is blocked by " + WindowName(modal) + (modal->isVisible() ? "" : ", which nobody can see"));
  QWindow* main = FForm.Widget()->windowHandle();
  // Without a window manager nobody activates a window when the active one
  // goes (offscreen, a hidden window even stays the active one): the walk
  // does what a window manager does, and the window must then take it.
  if ((!QGuiApplication::focusWindow() || !QGuiApplication::focusWindow()->isVisible()) &&
      !QGuiApplication::modalWindow()) {
    main->requestActivate();
    QElapsedTimer clock;
    clock.start();
    while (QGuiApplication::focusWindow() != main && clock.elapsed() < 2000) QCoreApplication::processEvents();
  }
  if (QGuiApplication::focusWindow() != main)
    out.push_back("invariant 5: the main window is not active after the step (active: " +
                  WindowName(QGuiApplication::focusWindow()) + ")");

  // 6. No command and no click without an answer.
  ++FChecks;
  const std::string log = testsupport::ReadFileBytes(FLogFile);
  if (log.size() > FLogSize) {
    const std::string added = log.substr(FLogSize);
    const size_t at = added.find("Refused");
    if (at != std::string::npos) {
      const size_t from = added.rfind('\n', at), to = added.find('\n', at);
      out.push_back("invariant 6: a command was refused: " +
                    added.substr(from == std::string::npos ? 0 : from + 1,
                                 to == std::string::npos ? std::string::npos : to - from - 1));
    }
  }
  FLogSize = log.size();
  if (step.MustAnswer && !pageChange && !pageChanged(cur) && DialogTestHook::Shown().size() == FShown)
    out.push_back("invariant 6: the click changed nothing and showed no message");
  // 10. A failure made by a fault step is told and loses nothing (walk_faults.cpp).
  for (std::string& f : CheckFaultPromise()) out.push_back(std::move(f));

  // 11. The page printed from the saved design is the page in the editor.
  if (cur == FCurPage && cur < FPageCount && ChangesThePrint(*FPages[cur], PxDoc->Pages[cur]))
    for (std::string& f : CheckPrintedPage(cur, FDir, FChecks)) out.push_back(std::move(f));
  return out;
}

}  // namespace walk
