// The browser's entry table, grid geometry, painting and hover preview, on
// hand-filled entries and cell pictures.
#include <gtest/gtest.h>

#include <filesystem>

#include "controls/scroll_bar_ex.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/status_bar.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

using namespace VCL_PhotoBrowser;
using testsupport::Flat;
using testsupport::Px;

namespace {

// A 300 x H browser at ThumbSize 80 with a 20-pixel strip (CellHeight 100),
// pointed at an empty temporary folder so that Directory is set.
struct Browser {
  testsupport::TempDir dir;
  TPhoto_Browser b{nullptr};
  explicit Browser(int32_t height = 400) {
    b.SetBounds(0, 0, 300, height);
    b.SetCMYD_Active(false);
    b.SetThumbSize(80);
    b.RequestDirectory(dir.Path().string());
  }
  // Entry n with a bare name, a flat picture of its own colour and a thumbnail
  // of 60 x 40 at (10, 20) inside its square.
  void Add(const std::string& name, bool selected = false, uint16_t paper = 14) {
    TImgDB& db = b.ImgDB();
    const int32_t n = ++db.Count;
    TImgDBEntry& e = db.Items[static_cast<size_t>(n)];
    StrToLenStr(name, e.Path);
    StrToLenStr(name, e.SourceName);
    e.Format = fmtJpg;
    e.Selected = selected ? 1 : 0;
    e.ImageId = n;
    e.PaperSize = paper;
    e.FileSize = 1000 * n;
    e.ThumbOffset = TPoint{10, 20};
    e.ThumbExtent = TPoint{60, 40};
    TBitmap32 cell = Flat(80, 100, Colour(n));
    b.Images()->PutBitmap(n, cell);
    b.SetDirty();
  }
  static uint32_t Colour(int32_t n) { return Px(uint8_t(20 * n), uint8_t(200 - 10 * n), 90, 255); }
  // Surface pixel as $BBGGRR (TColor order).
  TColor At(int32_t x, int32_t y) {
    const TPixelView v = b.SurfaceView();
    const uint32_t p = *reinterpret_cast<const uint32_t*>(v.Row(y) + x * 4);
    return ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
  }
  static TColor AsColor(uint32_t px) { return ((px & 0xFF) << 16) | (px & 0xFF00) | ((px >> 16) & 0xFF); }
};

}  // namespace

TEST(PhotoBrowserTable, ClearRemoveAndPaths) {
  Browser t;
  for (const char* n : {"a.jpg", "b.jpg", "c.jpg", "d.jpg", "e.jpg"}) t.Add(n, n[0] == 'e');
  const std::string dir = t.b.Directory();
  ASSERT_FALSE(dir.empty());
  EXPECT_EQ(dir.back(), '/');

  t.b.RemoveEntry(3);
  const TImgDB& db = t.b.ImgDB();
  ASSERT_EQ(db.Count, 4);
  const char* expect[] = {"a.jpg", "b.jpg", "d.jpg", "e.jpg"};
  const int32_t colourOf[] = {1, 2, 4, 5};
  for (int32_t i = 1; i <= 4; ++i) {
    const TImgDBEntry& e = db.Items[static_cast<size_t>(i)];
    EXPECT_EQ(LenStrToStr(e.Path), expect[i - 1]);
    EXPECT_EQ(+e.ImageId, i);
    TBitmap32 pic;
    t.b.Images()->GetBitmap(e.ImageId, pic);
    EXPECT_EQ(pic.Pixel(5, 5), Browser::Colour(colourOf[i - 1])) << i;
  }
  // The freed slot holds nothing, so no stale selection is counted.
  EXPECT_EQ(db.Items[5].Selected, 0);
  EXPECT_EQ(t.b.SelectedKinds(), 1);

  // Bare names come back as full paths.
  std::vector<std::string> sel, all;
  t.b.GetSelectedFiles(&sel);
  t.b.GetAllFiles(all);
  EXPECT_EQ(sel, std::vector<std::string>{dir + "e.jpg"});
  ASSERT_EQ(all.size(), 4u);
  EXPECT_EQ(all[2], dir + "d.jpg");
  t.b.GetSelectedFiles(nullptr);

  t.b.ClearTable();
  EXPECT_EQ(db.Count, 0);
  const auto* bytes = reinterpret_cast<const uint8_t*>(db.Items.data());
  EXPECT_TRUE(std::all_of(bytes, bytes + sizeof(TImgDBEntry) * db.Items.size(), [](uint8_t v) { return v == 0; }));
}

TEST(PhotoBrowserTable, WritersWithSideEffects) {
  Browser t;
  t.b.PopUpItems = 0;
  t.b.SetInputProtect(false);
  EXPECT_TRUE(t.b.PopUpItems & PopUpBit(piDelete));
  t.b.SetInputProtect(true);
  EXPECT_FALSE(t.b.PopUpItems & PopUpBit(piDelete));

  EXPECT_EQ(t.b.CellHeight(), 100);
  t.b.SetCMYD_Active(true);
  EXPECT_EQ(t.b.CellHeight(), 120);
  t.b.SetCMYD_Active(false);
  EXPECT_EQ(t.b.CellHeight(), 100);
}

TEST(PhotoBrowserTable, TracePrefix) {
  Browser t;
  std::vector<std::string> lines;
  t.b.OnDebugInfo = [&](TComponent*, const std::string& s) { lines.push_back(s); };
  int32_t now = 1000;
  TPhoto_Browser::TraceClock = [&] { return now; };
  t.b.DebugInfo("one");
  now = 1012;
  t.b.DebugInfo("two");
  now = 900;  // the hour turned
  t.b.DebugInfo("three");
  TPhoto_Browser::TraceClock = [] { return 0; };
  ASSERT_EQ(lines.size(), 3u);
  EXPECT_EQ(lines[1], "00012[mS]:two");
  EXPECT_EQ(lines[2], "0-112[mS]:three");
}

TEST(PhotoBrowserGrid, MetricsAndLayout) {
  Browser t;
  TPoint size;
  int32_t rows = 0, columns = 0;
  t.b.GridMetrics(7, 300 - 10, size, rows, columns);
  EXPECT_EQ(columns, 3);
  EXPECT_EQ(rows, 3);
  EXPECT_EQ(size.Y, 3 * (100 + 10) + 10);
  t.b.GridMetrics(7, 50, size, rows, columns);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(rows, 7);
  t.b.GridMetrics(0, 0, size, rows, columns);
  EXPECT_EQ(columns, 1);
  EXPECT_EQ(size.X, 1);

  for (int i = 0; i < 7; ++i) t.Add("f" + std::to_string(i) + ".jpg");
  t.b.Layout(3, 3);
  const TPoint c5 = t.b.ImgDB().Items[5].Cell;
  EXPECT_EQ(c5, (TPoint{10 + 90, 10 + 110}));
}

TEST(PhotoBrowserGrid, HitKinds) {
  Browser t;
  t.Add("a.jpg");
  t.Add("b.jpg");
  t.b.Layout(3, 1);
  // Cell 1 at (10, 10): thumbnail (20..80, 30..70), strip rows 91..110.
  struct {
    TPoint p;
    int32_t index;
    uint8_t kind;
  } cases[] = {
      {{9, 10}, 0, 0},     {{10, 10}, 1, 0},    {{90, 110}, 1, 2},  {{91, 110}, 0, 0},
      {{20, 30}, 1, 1},    {{80, 70}, 1, 1},    {{81, 70}, 1, 0},   {{50, 90}, 1, 0},
      {{50, 91}, 1, 2},    {{10, 110}, 1, 2},   {{100, 10}, 2, 0},  {{95, 50}, 0, 0},
  };
  for (const auto& c : cases) {
    uint8_t kind = 9;
    TImgDBEntry e;
    EXPECT_EQ(t.b.HitTest(c.p, kind, &e), c.index) << c.p.X << "," << c.p.Y;
    EXPECT_EQ(kind, c.kind) << c.p.X << "," << c.p.Y;
  }
}

TEST(PhotoBrowserGrid, VisibilityWheelAndBar) {
  Browser t(400);  // page height 400 - 19
  for (int i = 0; i < 30; ++i) t.Add("f" + std::to_string(i) + ".jpg");
  t.b.DrawGrid();
  const TGridScroll& s = t.b.GridScroll();
  ASSERT_TRUE(s.ScrollNeeded);
  EXPECT_EQ(s.PageHeight, 381);
  EXPECT_EQ(s.VirtualHeight, 10 * 110 + 10);

  // Rows start at 10 + 110 r; the view is 0..381.
  struct {
    int32_t scroll, index, result, delta;
  } vis[] = {
      {0, 1, 2, 0},       // row 0 inside
      {0, 10, 3, 340 + 100 + 10 - 381},  // row 3 (330..430) runs out below
      {0, 28, 3, 1000 + 100 + 10 - 381},  // far below
      {200, 1, 1, 10 - 200 - 10},        // above
      {200, 4, 1, 120 - 200 - 10},       // top above, bottom inside
  };
  for (const auto& v : vis) {
    t.b.SetScrollPos(v.scroll);
    int32_t delta = 7;
    EXPECT_EQ(t.b.CellVisibility(v.index, delta), v.result) << v.index;
    EXPECT_EQ(delta, v.delta) << v.index;
  }

  t.b.SetScrollPos(100);
  t.b.DoMouseWheel(0, 120, TPoint{});
  EXPECT_EQ(s.ScrollPos, 40);
  t.b.DoMouseWheel(0, 120, TPoint{});
  EXPECT_EQ(s.ScrollPos, 0);
  t.b.SetScrollPos(700);
  t.b.DoMouseWheel(0, -120, TPoint{});
  EXPECT_EQ(s.ScrollPos, s.VirtualHeight - s.PageHeight);
  t.b.DoMouseWheel(0, -1, TPoint{});  // -0.5 rounds to 0
  EXPECT_EQ(s.ScrollPos, s.VirtualHeight - s.PageHeight);

  // The bar's place and showing follow once the paint is over.
  t.b.PaintToSurface();
  Application.ProcessMessages();
  EXPECT_TRUE(t.b.ScrollBar()->Visible());
  EXPECT_EQ(t.b.ScrollBar()->Max(), s.VirtualHeight);
  EXPECT_EQ(t.b.ScrollBar()->PageSize(), s.PageHeight);
  EXPECT_EQ(t.b.ScrollBar()->Position(), s.ScrollPos);

  // A grid that fits ignores the wheel and hides the bar.
  Browser small(400);
  small.Add("a.jpg");
  small.b.DrawGrid();
  small.b.DoMouseWheel(0, -120, TPoint{});
  EXPECT_EQ(small.b.GridScroll().ScrollPos, 0);
  small.b.PaintToSurface();
  Application.ProcessMessages();
  EXPECT_FALSE(small.b.ScrollBar()->Visible());
}

TEST(PhotoBrowserPaint, EmptyGridShowsSplash) {
  Browser t(300);
  int empties = 0;
  t.b.OnEmpty = [&](TComponent*) { ++empties; };
  t.b.SetSplashBmp(Flat(20, 10, Px(0, 0, 255, 255)));
  t.b.PaintToSurface();
  t.b.SetDirty();
  t.b.PaintToSurface();
  EXPECT_EQ(empties, 2);
  EXPECT_FALSE(t.b.ScrollBar()->Visible());
  // Buffer 300 x 281: splash at (140, 136).
  EXPECT_EQ(t.At(140, 136), clRed);
  EXPECT_EQ(t.At(159, 145), clRed);
  EXPECT_EQ(t.At(139, 136), clWhite);
  EXPECT_EQ(t.At(160, 145), clWhite);
  EXPECT_EQ(t.At(140, 146), clWhite);
}

TEST(PhotoBrowserPaint, FramesSelectionAndPaper) {
  Browser t(300);
  t.Add("a.jpg", true, 0);  // psNone
  t.Add("b.jpg", false, 1);  // psAll
  t.b.ThumbSeleColorOn = 0x00FF00;
  t.b.PaintToSurface();
  // Cell 1 at (10, 10): the grey frame on its square, the unfocused
  // selection frame (clSilver, width 2) from x + 1.
  EXPECT_EQ(t.At(100 + 40, 10), 0xC7C7C7u);   // cell 2 top edge
  EXPECT_EQ(t.At(100, 50), 0xC7C7C7u);        // cell 2 left edge
  EXPECT_EQ(t.At(100 + 79, 50), 0xC7C7C7u);   // cell 2 right edge
  EXPECT_EQ(t.At(100 + 40, 11), Browser::AsColor(Browser::Colour(2)));
  EXPECT_EQ(t.At(11, 50), clSilver);
  EXPECT_EQ(t.At(50, 10), clSilver);
  EXPECT_EQ(t.At(50, 30), Browser::AsColor(Browser::Colour(1)));
  EXPECT_EQ(+t.b.ImgDB().Items[1].PaperSize, 14);
  EXPECT_EQ(+t.b.ImgDB().Items[2].PaperSize, 14);

  t.b.DoEnter();  // focused: ThumbSeleColorOn
  t.b.PaintToSurface();
  EXPECT_EQ(t.At(11, 50), 0x00FF00u);
  t.b.DoExit();
  t.b.PaintToSurface();
  EXPECT_EQ(t.At(11, 50), clSilver);
}

TEST(PhotoBrowserPaint, UsedMarkOnlyWhereItMatches) {
  Browser t(300);
  t.Add("banana.jpg");
  t.Add("a.jpg");
  t.Add("c.jpg");
  t.b.ShowUsedIcon = true;
  const std::string dir = t.b.Directory();
  t.b.SetUsedFiles({"a.jpg", dir + "c.jpg"});
  t.b.PaintToSurface();
  // The mark sits in the top-right corner of the cell picture.
  const int32_t cx[] = {10, 100, 190};
  const TColor marked[] = {0, 1, 1};
  for (int i = 0; i < 3; ++i) {
    const TColor plain = Browser::AsColor(Browser::Colour(i + 1));
    bool changed = false;
    for (int32_t y = 12; y < 30; ++y)
      for (int32_t x = cx[i] + 60; x < cx[i] + 78; ++x) changed |= t.At(x, y) != plain;
    EXPECT_EQ(changed, marked[i] != 0) << i;
  }
}

TEST(PhotoBrowserPaint, RubberBandColours) {
  Browser t(300);
  t.Add("a.jpg");
  struct Band : TPhoto_Browser {
    using TPhoto_Browser::FBandActive;
    using TPhoto_Browser::FBandRect;
  };
  auto& b = static_cast<Band&>(t.b);
  b.FBandActive = true;
  b.FBandRect = {250, 200, 150, 150};  // drawn right to left, upwards
  t.b.PaintToSurface();
  EXPECT_EQ(t.At(150, 150), 0x6A240Au);  // frame, normalised
  EXPECT_EQ(t.At(250, 200), 0x6A240Au);  // reaches one further
  EXPECT_EQ(t.At(251, 201), clWhite);
  // White mixed half with $EFE0E0.
  const TColor mixed = t.At(200, 175);
  EXPECT_NEAR(double(mixed & 0xFF), 0xEF, 1);
  EXPECT_NEAR(double((mixed >> 8) & 0xFF), 0xEF, 1);
  EXPECT_NEAR(double(mixed >> 16), 0xF7, 1);
  EXPECT_EQ(t.At(260, 175), clWhite);
}

TEST(PhotoBrowserHover, TicksShowAndHide) {
  Browser t(300);
  t.Add("a.jpg");
  t.Add("b.jpg");
  t.b.Layout(3, 1);
  t.b.HoverAllowed = [] { return true; };
  std::vector<std::pair<bool, std::string>> events;
  t.b.OnHintPreview = [&](TComponent*, TPoint, bool show, const std::string& f) {
    events.push_back({show, f});
  };
  const std::string a = t.b.Directory() + "a.jpg";
  t.b.HoverMoved(40, 40, 1, 1);
  for (int i = 0; i < 3; ++i) t.b.HoverTimer();
  ASSERT_EQ(events.size(), 1u);
  EXPECT_EQ(events[0], std::make_pair(true, a));

  // A 5-pixel move hides it; the same file is not shown again.
  t.b.HoverMoved(45, 40, 1, 1);
  t.b.HoverTimer();
  ASSERT_EQ(events.size(), 2u);
  EXPECT_FALSE(events[1].first);
  for (int i = 0; i < 6; ++i) t.b.HoverTimer();
  EXPECT_EQ(events.size(), 2u);

  // Another file shows; a press hides it.
  t.b.HoverMoved(130, 40, 2, 1);
  for (int i = 0; i < 3; ++i) t.b.HoverTimer();
  ASSERT_EQ(events.size(), 3u);
  EXPECT_TRUE(events[2].first);
  t.b.MouseDown(mbLeft, ssLeft, 130, 40);
  t.b.HoverTimer();
  EXPECT_FALSE(events.back().first);

  // Without a handler the timer does nothing.
  t.b.OnHintPreview = nullptr;
  const int32_t before = t.b.HintInfo().Count;
  t.b.HoverTimer();
  EXPECT_EQ(t.b.HintInfo().Count, before);
}
