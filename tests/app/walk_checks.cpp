// The promises the customer walk holds the editor window to after every step.
#include "tests/app/walk_checks.h"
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
#include "platform/message_box.h"
#include "tests/support/test_support.h"

#include <QApplication>
#include <QElapsedTimer>
#include <QGuiApplication>
#include <QWidget>
#include <QWindow>

#include <algorithm>
#include <cstddef>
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
  return PictureDifference(*strip, fresh);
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

  // 3. A saved design loads as it is in memory.
  if (step.Kind == TStepKind::Saved)
    for (std::string& f : CheckSavedFile(step.SavedFile)) out.push_back(std::move(f));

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

  // 8. The page printed from the saved design is the page in the editor.
  if (cur == FCurPage && cur < FPageCount && ChangesThePrint(*FPages[cur], PxDoc->Pages[cur]))
    for (std::string& f : CheckPrintedPage(cur, FDir, FChecks)) out.push_back(std::move(f));
  return out;
}

}  // namespace walk
