/*
 * Exercises a strip of page thumbnails: its captions, page list, dragging, keys, scrolling, saving
 * and drawing. The fixture owns one strip and records its swap, prevent and select callbacks, so a
 * test fills the strip, sends input through the handlers and compares the records with the page
 * list. Fill ends with a redraw because the mouse positions come from the boxes laid out there.
 * Drags also go through the global DragManager, which has to be cancelled between gestures and
 * before the strip is destroyed.
 */
#include "editor/obj_previews.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "document/doc_ops.h"
#include "platform/drag.h"
#include "platform/keys.h"
#include "tests/support/golden_image.h"
#include "tests/support/test_support.h"

using namespace VCL_ObjPreviews;

namespace {

// The outer 5 pixels on each side are white and the rest has the given colour. A 10 x 10 thumbnail
// is thus white throughout, while pixel (10, 10) of a 20 x 20 one is coloured.
TBitmap32 Thumb(int32_t w, int32_t h, uint32_t colour) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) b.Pixel(x, y) = (x > 4 && y > 4 && x < w - 5 && y < h - 5) ? colour : 0xFFFFFFFFu;
  return b;
}

// The kinds that show two pages side by side. Fill gives them double width, and the caption test
// advances their page number by two.
bool Dbl(TPxPageAttr k) { return k == ppaPageDouble || k == ppaEndPageDouble || k == ppaCoverDouble; }

class ObjPreviewsTest : public ::testing::Test {
protected:
  void SetUp() override {
    S = std::make_unique<TObjPreviews>(nullptr);
    S->SetHeightMax(200);
    S->SetBounds(0, 0, 900, 110);
    // The editor window's options.
    S->SetOptions(PvOption(poUI_CoverText) | PvOption(poLock_Cover) | PvOption(poLock_EndPage) |
                  PvOption(poPage_Ins) | PvOption(poPage_Swap));
    S->OnSwapMove = [this](TSwapMove sm, int32_t a, int32_t b) { Swaps.push_back({int(sm), a, b}); };
    S->OnPrevent = [this](int32_t p) { Prevented.push_back(p); };
    S->OnSelect = [this](int32_t p) { Selected.push_back(p); };
  }
  void TearDown() override {
    // DragManager's state is static and outlives the strip, so a drag left open by a test would
    // leak into the next one. Cancelling comes first, while the strip still exists.
    if (DragManager::Active() || DragManager::Pending()) DragManager::Cancel();
    S.reset();
  }
  // Pages get the indices 0, 1, 2 and so on. Adding an index that exists replaces that page, so a
  // strip that already holds pages can be filled again.
  void Fill(const std::vector<TPxPageAttr>& kinds) {
    for (size_t i = 0; i < kinds.size(); ++i) {
      const int32_t w = Dbl(kinds[i]) ? 160 : 80;
      S->AddPage(int32_t(i), "Page " + std::to_string(i), kinds[i], TFPoint{float(w), 60},
                 Thumb(w, 60, 0xFF203040u + uint32_t(i) * 0x00201008u));
    }
    S->Redraw(1);
  }
  // The centre of an entry in control coordinates.
  TPoint At(int32_t index) const {
    // Box is in content coordinates: the offset applies to both axes, the scroll position to x
    // alone. It is valid only after a redraw has laid out the pages.
    const TRect b = S->Pages()[size_t(index)].Box;
    return TPoint{(b.Left + b.Right) / 2 + S->OffsetXY - S->Scroll(), (b.Top + b.Bottom) / 2 + S->OffsetXY};
  }
  // Presses the entry's centre and moves dx pixels with the button held. There is no release, so a
  // drag that starts here stays open until the test ends it; 8 pixels are enough to start one.
  void Press(int32_t index, int dx) {
    const TPoint p = At(index);
    S->MouseDown(mbLeft, ssLeft, p.X, p.Y);
    S->MouseMove(ssLeft, p.X + dx, p.Y);
  }
  // Joins each stored index with its name, in list order, so one comparison checks both the order
  // and the renumbering.
  std::vector<std::string> Names() const {
    std::vector<std::string> out;
    for (const TPvPage& p : S->Pages()) out.push_back(std::to_string(p.Index) + ":" + ShortStrText(p.Name));
    return out;
  }
  struct TSwap {
    int Kind, Src, Tgt;
    bool operator==(const TSwap&) const = default;
  };
  std::unique_ptr<TObjPreviews> S;
  std::vector<TSwap> Swaps;
  std::vector<int32_t> Prevented, Selected;
};

const std::vector<TPxPageAttr> Singles(7, ppaPageSingle);

}  // namespace

TEST_F(ObjPreviewsTest, CaptionsNumberPagesByKind) {
  Fill({ppaCoverDouble, ppaPageDouble, ppaPageDouble, ppaPageSingle, ppaEndPageSingle, ppaEndPageDouble});
  std::vector<std::string> captions;
  int32_t n = 1;
  for (const TPvPage& p : S->Pages()) {
    captions.push_back(S->Caption(p, n));
    // The cover takes no number, so counting starts at 1 after it. Doubles use two: "1 | 2" is
    // followed by 3, and the fly leaf 6 by "7 | 8".
    n = (p.Kind == ppaCoverDouble) ? 1 : n + (Dbl(p.Kind) ? 2 : 1);
  }
  EXPECT_EQ(captions, (std::vector<std::string>{"Cover", "1 | 2", "3 | 4", "5", "FlyLeaf 6", "FlyLeaf 7 | 8"}));
  S->SelectPage(2);
  EXPECT_EQ(testsupport::CompareWithGolden(S->BackBuffer(), "editor/page_strip.png"), "");
  S->SetPageTexts("표지", "면지");
  // The second text replaces "FlyLeaf" in front of the end pages' numbers.
  EXPECT_EQ(S->Caption(S->Pages()[4], 6), "면지 6");
}

TEST_F(ObjPreviewsTest, AddInsertAndDeleteKeepIndices) {
  EXPECT_EQ(S->PageCount(), 0);
  EXPECT_FALSE(S->AddPage(0, "first", ppaPageSingle, TFPoint{4, 6}, Thumb(40, 60, 0xFF0000FFu)));
  // Pages() keeps one entry even when PageCount() is 0, and the first page added fills that entry
  // instead of adding another. The size of Pages() thus can't tell an empty strip from one with a
  // single page.
  EXPECT_EQ(S->Pages().size(), 1u);  // the head was filled
  Fill({ppaPageSingle, ppaPageSingle, ppaPageSingle, ppaPageSingle});
  // An existing index is replaced, with its picture.
  EXPECT_TRUE(S->AddPage(1, "again", ppaPageDouble, TFPoint{8, 6}, Thumb(80, 60, 0xFF00FF00u)));
  const TBitmap32* bmp = nullptr;
  ASSERT_TRUE(S->GetPageBitmap(1, bmp));
  EXPECT_EQ(bmp->Width(), 80);
  EXPECT_FALSE(S->GetPageBitmap(9, bmp));
  // A 24-bit thumbnail is kept opaque.
  TBitmap32 rgb = Thumb(20, 20, 0xFF112233u);
  rgb.SetPixelFormat(pf24bit);
  S->AddPage(3, "rgb", ppaPageSingle, TFPoint{1, 1}, rgb);
  // The pointer is fetched again because page 3 has just been replaced.
  ASSERT_TRUE(S->GetPageBitmap(3, bmp));
  EXPECT_EQ(bmp->Pixel(10, 10), 0xFF112233u);

  // The new page goes in after the given index: it becomes 3, "rgb" moves to 4 and is then what
  // DeletePage(4) removes. An index that isn't there returns false and changes nothing.
  EXPECT_TRUE(S->InsertPage(2, "inserted", ppaPageSingle, TFPoint{4, 6}, Thumb(40, 60, 0xFF808080u)));
  EXPECT_FALSE(S->InsertPage(9, "none", ppaPageSingle, TFPoint{4, 6}, TBitmap32()));
  S->DeletePage(4);
  EXPECT_EQ(Names(), (std::vector<std::string>{"0:Page 0", "1:again", "2:Page 2", "3:inserted"}));
  // A 40-character name is cut to 32.
  S->AddPage(0, std::string(40, 'n'), ppaPageSingle, TFPoint{4, 6}, TBitmap32());
  EXPECT_EQ(ShortStrText(S->Pages()[0].Name), std::string(32, 'n'));
  S->Clear();
  EXPECT_EQ(S->PageCount(), 0);
  EXPECT_EQ(S->Pages().size(), 1u);
  EXPECT_FALSE(S->SelectPage(0));
}

TEST_F(ObjPreviewsTest, DropSwapsOrMovesPages) {
  Fill(Singles);
  Press(3, 8);
  ASSERT_TRUE(DragManager::Active());
  bool accept = false;
  const TPoint t = At(5);
  // DragOver and DragDrop are called by hand, so the drop doesn't end the drag and
  // DragManager::Cancel has to follow.
  S->DragOver(S.get(), t.X, t.Y, dsDragMove, accept);
  EXPECT_TRUE(accept);
  S->DragDrop(S.get(), t.X, t.Y);
  EXPECT_EQ(Swaps, (std::vector<TSwap>{{smSwap, 3, 5}}));
  EXPECT_EQ(ShortStrText(S->Pages()[3].Name), "Page 5");
  EXPECT_EQ(ShortStrText(S->Pages()[5].Name), "Page 3");
  // The selection follows the dragged page to its new place.
  EXPECT_EQ(S->CurrentPage(), 5);
  DragManager::Cancel();
  S->MouseUp(mbLeft, 0, t.X, t.Y);
  EXPECT_TRUE(Selected.empty());  // a drag is no selection

  S->SetOptions(PvOption(poPage_Move));
  Press(1, 8);
  const TPoint t2 = At(4);
  S->DragDrop(S.get(), t2.X, t2.Y);
  EXPECT_EQ(Swaps.back(), (TSwap{smMove, 1, 4}));
  // The swap left the names as 0, 1, 2, 5, 4, 3, 6. Taking "Page 1" out and putting it back at
  // position 4 shifts the three pages between one place to the left.
  EXPECT_EQ(Names(), (std::vector<std::string>{"0:Page 0", "1:Page 2", "2:Page 5", "3:Page 4", "4:Page 1",
                                               "5:Page 3", "6:Page 6"}));
  DragManager::Cancel();
  // Onto itself or outside any page: nothing.
  Press(2, 8);
  S->DragDrop(S.get(), At(2).X, At(2).Y);
  S->DragDrop(S.get(), 2, 2);
  EXPECT_EQ(Swaps.size(), 2u);
}

TEST_F(ObjPreviewsTest, CoversAndEndPagesAreLocked) {
  Fill({ppaCoverDouble, ppaPageDouble, ppaPageDouble, ppaEndPageSingle});
  Press(0, 8);
  // Pressing a locked cover reports it through OnPrevent and starts no drag, which is why the
  // release below still counts as a click.
  EXPECT_EQ(Prevented, (std::vector<int32_t>{0}));
  EXPECT_FALSE(DragManager::Active() || DragManager::Pending());
  // A press that did not drag selects on release.
  S->MouseUp(mbLeft, 0, At(0).X, At(0).Y);
  EXPECT_EQ(Selected, (std::vector<int32_t>{0}));

  Press(1, 8);
  ASSERT_TRUE(DragManager::Active());
  // Page 1 may be dropped on neither the cover (0) nor the end page (3), only on the ordinary page
  // 2.
  for (int32_t target : {0, 3, 2}) {
    bool accept = false;
    S->DragOver(S.get(), At(target).X, At(target).Y, dsDragMove, accept);
    EXPECT_EQ(accept, target == 2) << target;
  }
  // A drag of something else never rearranges pages.
  TDragObject other;
  // Starts as true so that the test sees the strip refuse; page 2 was accepted just before, so the
  // foreign source is the only difference.
  bool accept = true;
  S->DragOver(&other, At(2).X, At(2).Y, dsDragMove, accept);
  EXPECT_FALSE(accept);
}

TEST_F(ObjPreviewsTest, Keys) {
  S->SetOptions(S->Options() | PvOption(poPage_Del));
  std::vector<std::string> events;
  S->OnDelete = [&](int32_t p, TDeleteInfo di, bool del) {
    events.push_back("del " + std::to_string(p) + (di == diAfter ? " after" : " before") + (del ? " T" : " F"));
  };
  S->OnCopyPaste = [&](TPVCopyPaste act, int32_t p) {
    events.push_back((act == pvActCopy ? "copy " : "paste ") + std::to_string(p));
  };
  S->OnInsert = [&](TComponent*) { events.push_back("insert"); };
  Fill({ppaPageSingle, ppaPageSingle, ppaPageSingle});
  auto key = [&](uint16_t k, TShiftState sh = 0) { S->KeyDown(k, sh); };
  key('V', ssCtrl);
  key(99, ssCtrl);
  key(118, ssCtrl);
  key(VK_END);
  key(VK_RIGHT);
  key('C', ssCtrl);
  key(VK_HOME);
  key('V', ssCtrl);
  key(VK_INSERT);
  key(VK_END);
  key(VK_DELETE);
  // With nothing copied yet, paste reports -1. The later paste reports the copied page 2 although
  // Home has made page 0 current. Codes 99 and 118 with Ctrl add no event.
  EXPECT_EQ(events, (std::vector<std::string>{"paste -1", "copy 2", "paste 2", "insert", "del 2 after F"}));
  // Right on the last page selects nothing new, so only End, Home and End appear. Deleting page 2
  // moves the current page to 1 without an OnSelect call.
  EXPECT_EQ(Selected, (std::vector<int32_t>{2, 0, 2}));
  EXPECT_EQ(S->CurrentPage(), 1);
  EXPECT_EQ(S->PageCount(), 2);
}

TEST_F(ObjPreviewsTest, ScrollingAndAutoScrollStopAtBothEnds) {
  S->SetBounds(0, 0, 300, 110);
  Fill(Singles);
  ASSERT_TRUE(S->NeedsScroll());
  EXPECT_TRUE(S->ScrollBar()->Visible());
  EXPECT_EQ(S->ScrollBar()->Max(), S->ContentWidth());
  S->SelectPage(6);
  // The furthest scroll position, where the content's right end meets the control's edge.
  const int32_t end = S->ContentWidth() + S->OffsetX - S->Width();
  EXPECT_GT(S->Scroll(), 0);
  Press(5, 8);
  ASSERT_TRUE(DragManager::Active());
  bool accept = false;
  // Two pixels from the edge lies in the zone that starts the auto-scroll timer. The ticks are
  // then called directly, far more often than needed, to show that scrolling stops at the limit.
  S->DragOver(S.get(), S->Width() - 2, 50, dsDragMove, accept);
  EXPECT_TRUE(S->AutoScrollTimer()->Enabled());
  for (int i = 0; i < 400; ++i) S->AutoScrollTick();
  EXPECT_EQ(S->Scroll(), end);
  S->DragOver(S.get(), 2, 50, dsDragMove, accept);
  for (int i = 0; i < 1000; ++i) S->AutoScrollTick();
  EXPECT_EQ(S->Scroll(), 0);
  // Moving back to the middle stops the timer.
  S->DragOver(S.get(), 150, 50, dsDragMove, accept);
  EXPECT_FALSE(S->AutoScrollTimer()->Enabled());
  // Home scrolls back; a wide control hides the bar.
  S->SetBounds(0, 0, 2000, 110);
  EXPECT_FALSE(S->ScrollBar()->Visible());
}

TEST_F(ObjPreviewsTest, OptionsHeightsAndEmptySizes) {
  S->SetOptions(PvOption(poPage_Swap) | PvOption(poPage_Move));
  // When both options are given, swap wins and move is dropped.
  EXPECT_EQ(S->Options(), PvOption(poPage_Swap));
  // A minimum above the current maximum of 200, or a maximum below the minimum of 40, is ignored
  // and the old value stays. A height outside the range is clamped instead: 500 becomes 200.
  S->SetHeightMin(300);
  EXPECT_EQ(S->HeightMin(), 40);
  S->SetHeightMax(20);
  EXPECT_EQ(S->HeightMax(), 200);
  S->SetHeight(500);
  EXPECT_EQ(S->Height(), 200);
  // Only zero sizes: nothing laid out; one zero page beside others: size 1.
  S->AddPage(0, "zero", ppaPageSingle, TFPoint{0, 0}, Thumb(10, 10, 0xFF000000u));
  S->Redraw(1);
  EXPECT_EQ(S->Pages()[0].Box.Right - S->Pages()[0].Box.Left, 0);
  S->AddPage(1, "page", ppaPageSingle, TFPoint{4, 6}, Thumb(10, 10, 0xFF000000u));
  S->Redraw(1);
  EXPECT_GT(S->Pages()[0].Box.Right - S->Pages()[0].Box.Left, 0);
  EXPECT_GT(S->Pages()[1].Box.Bottom - S->Pages()[1].Box.Top, 0);
}

TEST_F(ObjPreviewsTest, DocumentRoundTripKeepsThumbnailsNamesAndKinds) {
  const std::vector<TPxPageAttr> kinds{ppaCoverDouble, ppaPageDouble, ppaPageSingle, ppaEndPageSingle};
  std::unique_ptr<TPxDocRec> doc(new TPxDocRec);
  InitDocRec(*doc);
  doc->PageCount = int32_t(kinds.size());
  for (size_t i = 0; i < kinds.size(); ++i) {
    doc->Pages[i].Attr = kinds[i];
    SetShortStrText(doc->Pages[i].Name, "Seite " + std::to_string(i));
  }
  Fill(kinds);
  // Fill named the pages "Page 0" and so on. Adding them again under the same indices changes only
  // the names and keeps size and thumbnail.
  for (size_t i = 0; i < kinds.size(); ++i)  // the strip's names are the document's
    S->AddPage(int32_t(i), ShortStrText(doc->Pages[i].Name), kinds[i], S->Pages()[i].PageSize, S->Pages()[i].Thumb);
  testsupport::TempDir dir;
  const std::string name = (dir / "strip.qfd").string();
  TObjFileDB store(nullptr);
  // The strip is passed to the save as the source of the thumbnails, and a second, empty strip is
  // passed to the load to receive them.
  ASSERT_TRUE(SaveQfdFile(name, *doc, store, true, nullptr, qcRle, S.get(), nullptr));

  std::unique_ptr<TPxDocRec> back(new TPxDocRec);
  InitDocRec(*back);
  TObjFileDB store2(nullptr);
  TObjPreviews strip(nullptr);
  uint8_t productType = 0;
  ASSERT_TRUE(LoadQfdFile(name, *back, store2, 0, productType, nullptr, &strip, nullptr));
  ASSERT_EQ(strip.PageCount(), int32_t(kinds.size()));
  for (size_t i = 0; i < kinds.size(); ++i) {
    const TPvPage& a = S->Pages()[i];
    const TPvPage& b = strip.Pages()[i];
    EXPECT_EQ(b.Index, int32_t(i));
    EXPECT_EQ(ShortStrText(b.Name), "Seite " + std::to_string(i));
    EXPECT_EQ(b.Kind, kinds[i]);
    // The sizes must match before the pixels are compared, since the loops below use a's size to
    // read from both.
    ASSERT_EQ(b.Thumb.Width(), a.Thumb.Width());
    ASSERT_EQ(b.Thumb.Height(), a.Thumb.Height());
    bool same = true;
    for (int32_t y = 0; y < a.Thumb.Height(); ++y)
      for (int32_t x = 0; x < a.Thumb.Width(); ++x)
        same = same && (a.Thumb.Pixel(x, y) & 0xFFFFFF) == (b.Thumb.Pixel(x, y) & 0xFFFFFF);
    EXPECT_TRUE(same) << i;
  }
}

// A caption sits wholly below the shadow under its box, Korean glyphs whose
// tops reach their cell's first rows included, and inside the strip.
TEST_F(ObjPreviewsTest, CaptionsClearTheShadowUnderTheBox) {
  S->SetBounds(0, 0, 900, 60);  // the lowest strip leaves the least room under the boxes
  for (const char* cover : {"커버", "표지"}) {
    SCOPED_TRACE(cover);
    // Draws the same strip with the given cover text. The return type is a value, so each call
    // yields its own copy of the back buffer and the second drawing can't overwrite the first.
    auto render = [&](const std::string& coverText) {
      S->Clear();
      S->SetPageTexts(coverText, "면지");
      Fill({ppaCoverDouble, ppaPageDouble, ppaPageSingle});
      S->SelectPage(1);
      return S->BackBuffer();
    };
    // The two drawings differ only in the cover text, so a differing pixel belongs to the caption,
    // whatever the shadow and background look like.
    const TBitmap32 with = render(cover), without = render("");
    const TRect b = S->Pages()[0].Box;
    // The columns under the cover's box. The scroll position isn't subtracted as it is in At, so
    // this holds only for an unscrolled strip.
    const int32_t x0 = b.Left + S->OffsetXY, x1 = b.Right + S->OffsetXY, y0 = b.Bottom + S->OffsetXY;
    auto rowDiffers = [&](int32_t y) {
      for (int32_t x = x0; x < x1; ++x)
        if (with.Pixel(x, y) != without.Pixel(x, y)) return true;
      return false;
    };
    // The first four rows under the box belong to the shadow and must look the same with and
    // without the caption.
    for (int32_t y = y0; y < y0 + 4; ++y) EXPECT_FALSE(rowDiffers(y)) << "shadow row " << y - y0;
    int32_t inked = 0;
    // Counts the rows that contain caption pixels. At least 6 are required, so a caption that is
    // missing or mostly cut off fails as well.
    for (int32_t y = y0 + 4; y < with.Height(); ++y) inked += rowDiffers(y);
    EXPECT_GE(inked, 6) << "the caption's rows below the shadow";
    // The last row above the scroll bar's area must be free of caption pixels, which shows that
    // the text ends before it.
    EXPECT_FALSE(rowDiffers(S->Height() - TObjPreviews::BarHeight - 1)) << "the caption ends above the strip's edge";
  }
}
