// Folder loads into the browser: listing, the cache, the status texts and
// requests that arrive while a load runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <filesystem>

#include "foundation/language_texts.h"
#include "imaging/bitmap32_ops.h"
#include "photos/dsp_effect.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "photos/thumbnail_pool.h"
#include "platform/application.h"
#include "platform/status_bar.h"
#include "platform/keys.h"
#include "platform/timer.h"
#include "tests/imaging/forged_pictures.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

using namespace VCL_PhotoBrowser;

namespace {

// The seed shifts the whole pattern by 40 steps, wrapped to a byte, so pictures of equal size
// still differ in their pixels. For seed 2, the pixel x = 1, y = 1 of channel 1 gets 2 + 3 + 80 =
// 85.
void WriteJpeg(const std::filesystem::path& p, int w, int h, int seed) {
  testsupport::WriteFileBytes(p, jpegfixture::EncodeJpeg(w, h, 3, [seed](int x, int y, int c) {
    return static_cast<uint8_t>((x * (c + 1) + y * 3 + seed * 40) & 0xFF);
  }));
}

// Runs queued calls and timers until cond holds (or a second passes).
template <typename F>
bool PumpUntil(F cond) {
  // Loads that were queued start only from the event loop, so a test that waits for one has to
  // pump here. The clock ends the wait after 2000 ms. The condition is read again at the end, so
  // the caller gets false on a timeout rather than a hang.
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return cond();
}

// A browser at thumbnail size 80 that records its own trace. The handler captures this, so an
// object must stay where it was built and must not be copied or moved.
struct Loaded {
  TPhoto_Browser b{nullptr};
  std::vector<std::string> trace;
  Loaded() {
    InitializeLanguageTexts();
    b.SetBounds(0, 0, 400, 300);
    b.SetFilter_Size(xTypes_Photo::psAll);
    b.SetCMYD_Active(false);
    b.SetThumbSize(80);
    // Trace lines carry a time prefix that ends in a colon, as in "00012[mS]:two", which is kept
    // as "two". A line without a colon stays whole, since npos + 1 is 0. The handler is set last,
    // so the setters above leave nothing in the trace.
    b.OnDebugInfo = [this](TComponent*, const std::string& s) { trace.push_back(s.substr(s.find(':') + 1)); };
  }
  // Compares whole lines, so the text passed in must match to the last character, trailing blank
  // included.
  int Count(const std::string& line) const { return static_cast<int>(std::count(trace.begin(), trace.end(), line)); }
};

}  // namespace

TEST(PhotoBrowserLoad, ListsFolderAndHitsTheCacheNextTime) {
  testsupport::TempDir dir;
  WriteJpeg(dir / "b.jpg", 64, 48, 1);
  WriteJpeg(dir / "a.jpg", 48, 64, 2);
  WriteJpeg(dir / "c.JPG", 40, 40, 3);
  testsupport::WriteFileBytes(dir / "notes.txt", "not a picture");
  Loaded t;
  int starts = 0, ends = 0, prepares = 0;
  t.b.OnBrowseStart = [&](TComponent*) { ++starts; };
  t.b.OnBrowseEnd = [&](TComponent*) { ++ends; };
  // Entries are announced in order, counted from 1, with the total already final. The text file is
  // not part of that total.
  t.b.OnPrepare = [&](TComponent*, int32_t total, int32_t cur) {
    EXPECT_EQ(total, 3);
    EXPECT_EQ(cur, ++prepares);
  };
  t.b.RequestDirectory(dir.Path().string());
  ASSERT_EQ(t.b.GetFileCount(), 3);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(ends, 1);
  EXPECT_EQ(t.b.Busy(), osIdle);
  std::vector<std::string> all;
  t.b.GetAllFiles(all);
  const std::string d = t.b.Directory();
  EXPECT_EQ(all, (std::vector<std::string>{d + "a.jpg", d + "b.jpg", d + "c.JPG"}));
  EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> False "), 3);
  // Each cell picture holds its thumbnail where the entry says.
  const TImgDBEntry& a = t.b.ImgDB().Items[1];
  // The entry's fields reach the macros as local copies or through a unary plus, so the macros
  // bind to plain values and not to the fields themselves.
  const TPoint ext = a.ThumbExtent;
  EXPECT_EQ(+a.ImageId, 1);
  EXPECT_EQ(ext.Y, 80);
  const TBitmap32* cell = t.b.Images()->Peek(1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Height(), t.b.CellHeight());
  const TPoint off = a.ThumbOffset;
  // With an offset of 1, the next check would compare column 0 with itself. A 48 x 64 picture
  // scaled to a height of 80 is 60 wide, which leaves 20 of the 80 columns to the background.
  ASSERT_GT(off.X, 1);
  EXPECT_EQ(cell->Pixel(off.X - 1, 40), cell->Pixel(0, 40));  // the background beside it
  EXPECT_NE(cell->Pixel(off.X + ext.X / 2, 40), cell->Pixel(0, 40));
  EXPECT_EQ(cell->Pixel(off.X + ext.X / 2, 40) >> 24, 255u);
  EXPECT_EQ(t.b.StatusBar()->Panel(0).Text, "3 \xea\xb0\x9c\xec\xb2\xb4 ");

  std::vector<TBitmap32> fresh;
  // Copies, not pointers: the rescan replaces the pictures that Peek hands out, and these are the
  // reference for the cached cells and the lone file below.
  for (int32_t i = 1; i <= 3; ++i) fresh.push_back(*t.b.Images()->Peek(i));

  t.trace.clear();
  // The handler has to go before the rescan. Its counter already stands at 3, so the first entry
  // of a second load would be compared with 4.
  t.b.OnPrepare = nullptr;
  t.b.Rescan();
  EXPECT_EQ(t.b.GetFileCount(), 3);
  EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> True "), 3);
  EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> False "), 0);
  // Cells read from the cache equal the made ones, pixel for pixel.
  for (int32_t i = 1; i <= 3; ++i) EXPECT_TRUE(testsupport::SameBitmap(*t.b.Images()->Peek(i), fresh[size_t(i - 1)])) << i;

  // A lone file is made on the GUI thread, fresh and cached: the same cell.
  testsupport::TempDir lone;
  std::filesystem::copy_file(dir / "a.jpg", lone / "a.jpg");
  // copy_file need not carry the modification time over, so it is set from the original. The two
  // files then agree in name, content and time before their cells are compared.
  std::filesystem::last_write_time(lone / "a.jpg", std::filesystem::last_write_time(dir / "a.jpg"));
  Loaded one;
  for (int pass = 0; pass < 2; ++pass) {
    one.b.RequestDirectory(lone.Path().string());
    ASSERT_EQ(one.b.GetFileCount(), 1);
    EXPECT_TRUE(testsupport::SameBitmap(*one.b.Images()->Peek(1), fresh[0])) << pass;
  }
}

TEST(PhotoBrowserLoad, EmptyFolderAndBadRequests) {
  testsupport::TempDir dir;
  Loaded t;
  int empties = 0;
  // This paint comes before the handler is set, so it cannot add to the count of empties.
  t.b.PaintToSurface();
  t.b.OnEmpty = [&](TComponent*) { ++empties; };
  // A relative path and a missing folder are both turned down without a trace: Directory stays
  // empty and OnEmpty does not fire.
  t.b.RequestDirectory("relative/folder");
  t.b.RequestDirectory((dir / "missing").string());
  EXPECT_EQ(t.b.Directory(), "");
  EXPECT_EQ(empties, 0);
  t.b.RequestDirectory(dir.Path().string());
  // The one accepted request accounts for both calls, since the count was still 0 just before it.
  EXPECT_EQ(empties, 2);
  EXPECT_EQ(t.b.StatusBar()->Panel(0).Text, "0 \xea\xb0\x9c\xec\xb2\xb4 ");
  EXPECT_EQ(t.b.StatusBar()->Panel(1).Text, "0.00MB");
  EXPECT_EQ(t.b.Directory(), dir.Path().string() + "/");
}

TEST(PhotoBrowserLoad, RequestsDuringALoadRunAfterIt) {
  testsupport::TempDir one, two;
  for (int i = 0; i < 6; ++i) WriteJpeg(one / ("p" + std::to_string(i) + ".jpg"), 32, 32, i);
  WriteJpeg(two / "only.jpg", 32, 32, 9);
  Loaded t;
  std::vector<std::string> order;
  bool asked = false;
  t.b.OnPrepare = [&](TComponent*, int32_t, int32_t cur) {
    order.push_back(t.b.Directory() + "#" + std::to_string(cur));
    // The load that follows the sort passes entry 3 again. Without the flag it would queue the
    // same requests once more, and the browser would not come to rest.
    if (cur == 3 && !asked) {
      asked = true;
      t.b.RequestDirectory(two.Path().string());  // mid-load: queued
      t.b.SortBy(siNameNormal, ss_Des);           // also queued; the latest wins
    }
  };
  t.b.RequestDirectory(one.Path().string());
  // The first load was stopped by the sort request, never nested.
  EXPECT_EQ(t.b.Directory(), one.Path().string() + "/");
  // Entry 3 is the last one announced, so the load stopped there. The queued sort has not run yet,
  // because nothing has pumped events since the request returned.
  EXPECT_EQ(order.back(), t.b.Directory() + "#3");
  // Both parts are needed: the browser may be idle before the queued call starts, and the sort
  // style alone does not show that the load has ended.
  ASSERT_TRUE(PumpUntil([&] { return t.b.SortStyle() == ss_Des && t.b.Busy() == osIdle; }));
  // Six files, not the single one of the second folder: the sort request replaced the folder
  // request instead of running after it.
  EXPECT_EQ(t.b.GetFileCount(), 6);
  std::vector<std::string> all;
  t.b.GetAllFiles(all);
  EXPECT_EQ(all.front(), t.b.Directory() + "p5.jpg");
}

TEST(PhotoBrowserLoad, CapacityNoticeAndSortThreshold) {
  const std::string tiny = jpegfixture::EncodeJpeg(8, 8, 3, [](int, int, int) { return uint8_t(90); });
  auto fill = [&](const testsupport::TempDir& d, int n) {
    for (int i = 0; i < n; ++i) {
      char name[32];
      // Zero padding makes the order of the names the order of the numbers, so comparing the first
      // and last name is enough to tell the sort direction.
      std::snprintf(name, sizeof name, "f%05d.jpg", i);
      testsupport::WriteFileBytes(d / name, tiny);
    }
  };
  // The cases sit on both sides of two limits. At 1499 files the list is sorted, at 1500 it is
  // not. Of 3501 files 3500 are kept, and only then does the notice appear.
  struct {
    int files, count;
    bool sorted, notice;
  } cases[] = {{1499, 1499, true, false}, {1500, 1500, false, false}, {3501, 3500, false, true}};
  for (const auto& c : cases) {
    testsupport::TempDir d;
    fill(d, c.files);
    Loaded t;
    t.b.SetSortStyle(ss_Des);
    // The table, its order and the notice are settled before the thumbnails.
    t.b.OnPrepare = [&](TComponent*, int32_t, int32_t) { t.b.Stop(); };
    t.b.RequestDirectory(d.Path().string());
    ASSERT_EQ(t.b.GetFileCount(), c.count);
    std::vector<std::string> all;
    t.b.GetAllFiles(all);
    // In descending order the first name is the greater one. Where the list is left unsorted, the
    // first name must not be greater than the last, although ss_Des was set.
    EXPECT_EQ(all.front() > all.back(), c.sorted) << c.files;
    const std::string status = t.b.StatusBar()->Panel(2).Text;
    EXPECT_EQ(status.find(LangTextUtf8(731)) != std::string::npos, c.notice) << c.files;
  }
}

TEST(PhotoBrowserLoad, ANarrowBrowserShowsTheWholeStatusText) {
  testsupport::TempDir dir;
  for (int i = 0; i < 3; ++i) WriteJpeg(dir / ("p" + std::to_string(i) + ".jpg"), 64, 48, i);
  Loaded t;
  t.b.SetBounds(0, 0, 221, 400);  // the editor's browser
  t.b.RequestDirectory(dir.Path().string());
  ASSERT_EQ(t.b.GetFileCount(), 3);
  const TStatusBar& bar = *t.b.StatusBar();
  // Makes sure the timing text is in place before the widths are measured; an empty panel would
  // pass the check below trivially.
  ASSERT_NE(bar.Panel(2).Text.find("ms"), std::string::npos);
  TCanvas measure;
  measure.Font.Name = "Tahoma";
  measure.Font.Height = -11;
  for (int i = 0; i < 3; ++i) {
    const TRect r = bar.PanelRect(i);
    EXPECT_LE(r.Right, 221) << i;
    // Two pixels of each panel are not counted as room for text, so a text 50 pixels wide needs a
    // panel of at least 52.
    EXPECT_GE(r.Width() - 2, measure.TextWidth(bar.Panel(i).Text)) << i << " " << bar.Panel(i).Text;
  }
  // The progress panel shows inside the bar too, and the grid ends where the bar begins.
  EXPECT_LE(bar.PanelRect(3).Left, 221 - 40);
  EXPECT_EQ(bar.Top() + bar.Height(), 400);
  EXPECT_EQ(t.b.ViewSize().Y, 400 - bar.Height());
}

TEST(PhotoBrowserLoad, TheGridShowsTheCellsWhileItLoads) {
  testsupport::TempDir dir;
  // Numbering from 10 keeps the names at two digits, so that sorting by name gives the order in
  // which the files were written.
  for (int i = 0; i < 12; ++i) WriteJpeg(dir / ("p" + std::to_string(10 + i) + ".jpg"), 64, 48, i);
  Loaded t;  // a browser not drawn with entries yet
  int checked = 0;
  t.b.OnPrepare = [&](TComponent*, int32_t, int32_t cur) {
    // Of the twelve entries, 4, 8 and 12 are checked, which gives the count of three expected
    // below.
    if (cur % 4 != 0) return;
    // What the refreshes drew (the cells alone after the first) is the whole grid drawn now.
    const TBitmap32 shown = t.b.BackBuffer();
    t.b.DrawGrid();
    EXPECT_TRUE(testsupport::SameBitmap(shown, t.b.BackBuffer())) << cur;
    // Two equally blank buffers would also compare equal. This pixel inside the first cell must
    // differ from one in the margin, so something was really drawn.
    EXPECT_NE(shown.Pixel(t.b.ImgDB().Items[1].Cell.X + 40, 30), shown.Pixel(1, 1)) << cur;
    ++checked;
  };
  t.b.RequestDirectory(dir.Path().string());
  ASSERT_EQ(t.b.GetFileCount(), 12);
  EXPECT_EQ(checked, 3);
  // The surface rendered in parts equals one rendered whole.
  Application.ProcessMessages();
  // The pixels are copied out because the view points into the surface, which Repaint draws again.
  // Reading Width * Height values from row 0 relies on rows of 32-bit pixels that follow each
  // other without padding.
  const TPixelView v = t.b.SurfaceView();
  std::vector<uint32_t> parts(reinterpret_cast<const uint32_t*>(v.Row(0)),
                              reinterpret_cast<const uint32_t*>(v.Row(0)) + size_t(v.Width) * v.Height);
  t.b.Repaint();
  const TPixelView w = t.b.SurfaceView();
  EXPECT_TRUE(std::equal(parts.begin(), parts.end(), reinterpret_cast<const uint32_t*>(w.Row(0))));
}

// Three files fail in different ways: a PNG and a JPEG that claim sides of 24000, and a JPEG cut
// off before its picture data. Each must keep its place in the table with a blank cell, and be
// tried again on the next load.
TEST(PhotoBrowserLoad, PicturesThatDoNotDecodeGetABlankCellAndNoCacheRecord) {
  testsupport::TempDir dir;
  WriteJpeg(dir / "b_good.jpg", 64, 48, 1);
  const std::string photo = jpegfixture::EncodeGradientJpeg(64, 48);
  testsupport::WriteFileBytes(dir / "a_forged.png", forged::Png(24000, 24000) + std::string(100, '\0'));
  testsupport::WriteFileBytes(dir / "c_forged.jpg", forged::PatchJpegSides(photo, 24000, 24000));
  // FF DA is the JPEG marker that starts the scan. Everything before it is kept, so the headers
  // still read well, and zeros follow where the marker and the compressed data were.
  testsupport::WriteFileBytes(dir / "d_cut.jpg", photo.substr(0, photo.find("\xFF\xDA")) + std::string(100, '\0'));
  for (int pass = 0; pass < 2; ++pass) {
    SCOPED_TRACE(pass);
    Loaded t;
    t.b.RequestDirectory(dir.Path().string());
    ASSERT_EQ(t.b.GetFileCount(), 4);
    // Only the good photo is made once and then read from the cache.
    EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> True "), pass == 0 ? 0 : 1);
    EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> False "), pass == 0 ? 4 : 3);
    std::vector<std::string> files;
    t.b.GetAllFiles(files);
    for (int32_t i = 1; i <= 4; ++i) {
      const TImgDBEntry& e = t.b.ImgDB().Items[size_t(i)];
      const std::string& file = files[size_t(i - 1)];
      const bool good = file.find("good") != std::string::npos;
      SCOPED_TRACE(file);
      const TBitmap32* cell = t.b.Images()->Peek(i);
      ASSERT_NE(cell, nullptr);
      // The thumbnail square of a failed picture is the background alone.
      bool blank = true;
      // Only the top 80 rows are compared with the corner pixel. The strip below the thumbnail
      // square is left out, so what it shows does not matter here.
      for (int y = 0; y < 80; ++y)
        for (int x = 0; x < cell->Width(); ++x) blank = blank && cell->Pixel(x, y) == cell->Pixel(0, 0);
      EXPECT_EQ(blank, !good);
      const TPoint ext = e.ThumbExtent;
      EXPECT_EQ(ext.X > 0, good);
    }
  }
}

TEST(PhotoBrowserLoad, CellsMadeAheadCarryTheFilesFacts) {
  testsupport::TempDir dir;
  WriteJpeg(dir / "here.jpg", 64, 48, 1);
  const std::string here = (dir / "here.jpg").string(), gone = (dir / "gone.jpg").string();
  TDSP_Effect engine(nullptr);
  // Each job pairs an entry number with a path. Jobs 1 and 3 name the same file, so a job is told
  // apart by its number, while Take also checks the path.
  std::vector<TThumbnailPool::TJob> jobs{{1, here, -1}, {2, gone, -1}, {3, here, -1}};
  TThumbnailPool pool({&engine}, std::move(jobs), 80, xTypes_Photo::tsSquare, nullptr, {80, 100, 0xFFFFFFFFu});
  TThumbnailPool::TMade made;
  EXPECT_FALSE(pool.Take(3, gone, made));  // not the job's file
  // Asked for right after the pool is built and ahead of job 1, so Take must deliver whatever the
  // workers have finished by then. A missing file still counts as delivered; FileFound carries the
  // bad news.
  ASSERT_TRUE(pool.Take(2, gone, made));
  EXPECT_FALSE(made.FileFound);
  EXPECT_EQ(made.Cell, nullptr);  // a file gone gets no cell
  // The same result object is used again, so Take has to overwrite what the missing file left in
  // it.
  ASSERT_TRUE(pool.Take(1, here, made));
  EXPECT_TRUE(made.FileFound);
  EXPECT_EQ(made.Facts.Name, "here.jpg");
  EXPECT_EQ(made.Facts.Size, int64_t(std::filesystem::file_size(here)));
  EXPECT_FALSE(made.FromCache);
  ASSERT_NE(made.Cell, nullptr);
  EXPECT_EQ(made.Cell->Height(), 100);
  EXPECT_FALSE(pool.Take(4, here, made));
}

TEST(PhotoBrowserLoad, ThumbSizeChangeEscapeAndReloadingWriters) {
  testsupport::TempDir dir;
  for (int i = 0; i < 5; ++i) WriteJpeg(dir / ("p" + std::to_string(i) + ".jpg"), 64, 48, i);
  Loaded t;
  t.b.RequestDirectory(dir.Path().string());
  ASSERT_EQ(t.b.GetFileCount(), 5);
  std::vector<std::string> before;
  t.b.GetAllFiles(before);

  // A new size: the old cells rescaled to squares at once, then remade.
  std::vector<int32_t> widthsAtFirst;
  t.b.OnPrepare = [&](TComponent*, int32_t, int32_t cur) {
    if (cur != 1) return;
    // A height of 100 is the bare square. A finished cell is taller by its strip and reaches
    // CellHeight, so these cells have been rescaled but not yet remade.
    for (int32_t i = 2; i <= 5; ++i) widthsAtFirst.push_back(t.b.Images()->Peek(i)->Height());
  };
  t.b.SetThumbSize(100);
  EXPECT_EQ(widthsAtFirst, (std::vector<int32_t>{100, 100, 100, 100}));
  std::vector<std::string> after;
  t.b.GetAllFiles(after);
  EXPECT_EQ(after, before);
  EXPECT_EQ(t.b.Images()->Peek(5)->Height(), t.b.CellHeight());

  // The workers paint strips unselected; a selected entry gets its own.
  Loaded plain;
  plain.b.SetThumbSize(100);
  plain.b.RequestDirectory(dir.Path().string());
  t.b.ImgDB().Items[3].Selected = 1;
  // Going to 80 and back makes the cells anew at 100 while entry 3 is selected. The selection has
  // to outlast both reloads.
  t.b.SetThumbSize(80);
  t.b.SetThumbSize(100);
  ASSERT_EQ(+t.b.ImgDB().Items[3].Selected, 1);
  EXPECT_TRUE(testsupport::SameBitmap(*t.b.Images()->Peek(2), *plain.b.Images()->Peek(2)));
  EXPECT_FALSE(testsupport::SameBitmap(*t.b.Images()->Peek(3), *plain.b.Images()->Peek(3)));
  t.b.ImgDB().Items[3].Selected = 0;

  // Esc at entry 2: the cells not reached keep the one placeholder.
  t.b.OnPrepare = [&](TComponent*, int32_t, int32_t cur) {
    if (cur != 2) return;
    uint16_t key = VK_ESCAPE;
    t.b.KeyDown(key, 0);
  };
  t.b.Rescan();
  EXPECT_EQ(t.b.GetFileCount(), 5);
  // This compares pointers, not pixels: entries 3 and 5 share one placeholder object, while entry
  // 1 has a picture of its own.
  EXPECT_EQ(t.b.Images()->Peek(3), t.b.Images()->Peek(5));
  EXPECT_NE(t.b.Images()->Peek(1), t.b.Images()->Peek(3));

  // Filter_Paper always reloads from scratch; Filter_Size unchanged does nothing.
  t.b.OnPrepare = nullptr;
  t.trace.clear();
  t.b.SetFilter_Size(xTypes_Photo::psAll);
  EXPECT_EQ(t.Count("Get_ScreenDir.Started"), 0);
  t.b.SetFilter_Paper(xTypes_Photo::pDnCare);
  EXPECT_EQ(t.Count("Get_ScreenDir.Started"), 1);
  EXPECT_EQ(t.Count("Get_ScreenDir.FChgThumbSize False"), 1);
}

TEST(PhotoBrowserLoad, TheWindowPumpsAndF5NeverNests) {
  testsupport::TempDir dir;
  for (int i = 0; i < 6; ++i) WriteJpeg(dir / ("p" + std::to_string(i) + ".jpg"), 32, 32, i);
  Loaded t;
  std::vector<std::string> order;
  int ticks = 0;
  TTimer timer(nullptr);
  timer.SetInterval(10);
  timer.OnTimer = [&](TComponent*) { ++ticks; };
  // A load started inside another would raise the depth to 2 before the first one ended.
  int depth = 0, maxDepth = 0;
  t.b.OnBrowseStart = [&](TComponent*) { maxDepth = std::max(maxDepth, ++depth); };
  t.b.OnBrowseEnd = [&](TComponent*) { --depth; };
  bool pressed = false;
  t.b.OnPrepare = [&](TComponent*, int32_t, int32_t cur) {
    order.push_back("prepare " + std::to_string(cur));
    if (cur == 3) Application.PostCall(nullptr, [&] { order.push_back("posted"); });
    // Pressed once only, since the load that F5 starts passes entry 4 as well and would otherwise
    // stop itself again.
    if (cur == 4 && !pressed) {
      pressed = true;
      uint16_t f5 = VK_F1 + 4;
      t.b.KeyDown(f5, 0);  // mid-load: stops it and runs once idle
    }
    // Longer than the 10 ms the load lets pass between two pumps, so that
    // it pumps after every entry.
    QThread::msleep(12);
  };
  t.b.RequestDirectory(dir.Path().string());
  const auto posted = std::find(order.begin(), order.end(), "posted");
  // The posted call must have a neighbour on each side before the iterator is moved either way.
  ASSERT_TRUE(posted != order.end() && posted != order.begin() && posted + 1 != order.end());
  EXPECT_EQ(*(posted - 1), "prepare 3");
  EXPECT_EQ(*(posted + 1), "prepare 4");
  EXPECT_EQ(order.back(), "prepare 4");  // stopped by F5
  EXPECT_GT(ticks, 0);
  // The first load leaves five lines: four entries and the posted call. More than five means that
  // the second load has begun, and "prepare 6" that it reached the last file.
  ASSERT_TRUE(PumpUntil([&] { return order.size() > 5 && order.back() == "prepare 6" && t.b.Busy() == osIdle; }));
  EXPECT_EQ(maxDepth, 1);
  EXPECT_EQ(t.Count("VK_F5.FCacheDB:False"), 1);
}

TEST(PhotoBrowserLoad, BadNamesListedFreshAndCached) {
  testsupport::TempDir root;
  // The 2 stands for the two separators. With a root of 20 characters, rest is 278 and splits into
  // 139 and 139, which makes 300 in total. One folder name of 278 would exceed the usual limit of
  // 255 bytes.
  const size_t rest = 300 - root.Path().string().size() - 2;
  const std::string folder =
      (root.Path() / std::string(rest / 2, 'd') / std::string(rest - rest / 2, 'e')).string();
  std::filesystem::create_directories(folder);
  ASSERT_EQ(folder.size(), 300u);
  // "a?.jpg" and "a\xff.jpg" differ in one character, so a conversion that turned the bad byte
  // into a question mark would mix up the two files. The last name is 250 bytes long.
  const std::vector<std::string> names = {"\xff\xfe.jpg", "a\nb.jpg", "a?.jpg", "a\xff.jpg", std::string(246, 'n') + ".jpg"};
  for (size_t i = 0; i < names.size(); ++i) WriteJpeg(std::filesystem::path(folder) / names[i], 16 + 8 * int(i), 16, int(i));
  for (int pass = 0; pass < 2; ++pass) {
    Loaded t;
    t.b.RequestDirectory(folder);
    ASSERT_EQ(t.b.GetFileCount(), 5) << pass;
    EXPECT_EQ(t.Count(pass == 0 ? "Get_Thumbnail : Cache : DB_Find -> False " : "Get_Thumbnail : Cache : DB_Find -> True "), 5)
        << pass;
    std::vector<std::string> all;
    t.b.GetAllFiles(all);
    for (int32_t i = 1; i <= 5; ++i) {
      const std::string& path = all[static_cast<size_t>(i - 1)];
      const std::string name = path.substr(path.rfind('/') + 1);
      const auto at = std::find(names.begin(), names.end(), name);
      ASSERT_NE(at, names.end()) << path;
      EXPECT_EQ(testsupport::ReadFileBytes(path), testsupport::ReadFileBytes(std::filesystem::path(folder) / name));
      // Its own thumbnail: the width follows the file's own size.
      const TPoint px = t.b.ImgDB().Items[static_cast<size_t>(i)].PixelSize;
      // The widths 16, 24, 32, 40 and 48 identify the files. The expected one comes from the
      // position in names, so the order of the listing does not matter.
      EXPECT_EQ(px.X, 16 + 8 * int(at - names.begin())) << pass << " " << i;
    }
  }
}

TEST(PhotoBrowserLoad, OrderFolderIsPreparedAndShowsPrintPreviews) {
  testsupport::TempDir tmp;
  const auto dir = tmp / "HAIM1234567890123_x";
  std::filesystem::create_directories(dir);
  // A square red photo named in a partner's convention (4x6, paper fit).
  testsupport::WriteFileBytes(dir / "a_202401011234567_IND_4x6_b_1.jpg",
                              jpegfixture::EncodeJpeg(40, 40, 3, [](int, int, int c) { return c == 0 ? 255 : 0; }));
  Loaded t;
  std::string orderNo, orderDate;
  t.b.OnOrderID = [&](TComponent*, const std::string& no, const std::string& date) {
    orderNo = no;
    orderDate = date;
  };
  t.b.SetBrowserMode(bmOrder);
  for (int pass = 0; pass < 2; ++pass) {  // fresh, then from the cache
    t.b.RequestDirectory(dir.string());
    ASSERT_EQ(t.b.GetFileCount(), 1) << pass;
    EXPECT_EQ(orderNo, "g-2345");
    EXPECT_EQ(orderDate, "HA202401");
    const std::string name = std::filesystem::path(t.b.EntryFileName(1)).filename().string();
    // rfind with position 0 tests for a prefix. The file was written under another name, so the
    // entry now points to a renamed file, which must exist on disk.
    EXPECT_EQ(name.rfind("0001_Photo04x06", 0), 0u) << name;
    EXPECT_TRUE(std::filesystem::exists(t.b.EntryFileName(1)));
    EXPECT_GT(+t.b.ImgDB().Items[1].Dpi, 0);
    EXPECT_EQ(+t.b.ImgDB().Items[1].Copies, 1);
    // The cell is the print preview: the square photo fills the upright 4x6
    // paper; the cut-off sides show faded beside it (a plain thumbnail would
    // be red across).
    const TBitmap32* cell = t.b.Images()->Peek(1);
    ASSERT_NE(cell, nullptr);
    const uint32_t centre = cell->Pixel(40, 40) & 0xFFFFFF;
    EXPECT_GE(centre >> 16, 0xF0u) << std::hex << centre;
    // JPEG does not return pure red exactly, so red may fall to F0 and green and blue may rise
    // slightly above zero.
    EXPECT_LT(centre & 0xFFFF, 0x1010u) << std::hex << centre;
    EXPECT_EQ(cell->Pixel(40, 1) & 0xFFFFFF, centre);
    // Upright 4x6 paper 80 high is about 53 wide, which leaves some 13 columns on each side.
    // Column 1 therefore lies outside the paper, while row 1 above is still on it.
    EXPECT_NE(cell->Pixel(1, 40) & 0xFFFFFF, centre);
    // Emptied so that the second pass has to report the order again instead of passing on the old
    // value.
    orderNo.clear();
  }
}

TEST(PhotoBrowserLoad, ACellIsItsThumbnailBlendedOnTheBackgroundMadeOpaque) {
  const TThumbnailPool::TCellLook look{80, 100, 0xFF123456u};
  TBitmap32 rgb = testsupport::Noise(60, 50, 7);
  rgb.SetPixelFormat(pf24bit);
  // Besides plain placements, the cases cover a thumbnail cut at the top left, one cut at the
  // bottom right (30 x 30 at 65, 85 shows 15 x 15), one wholly outside, a 24-bit one and an empty
  // one.
  struct {
    TBitmap32 thumb;
    TPoint at;
  } cases[] = {{testsupport::Noise(80, 60, 1), {0, 10}},  {testsupport::Noise(50, 80, 2), {15, 0}},
               {testsupport::Noise(30, 20, 3), {-7, -4}}, {testsupport::Noise(30, 30, 4), {65, 85}},
               {testsupport::Noise(10, 10, 5), {200, 5}}, {rgb, {10, 20}},
               {TBitmap32(), {0, 0}}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.thumb.Width() << "x" << c.thumb.Height() << " at " << c.at.X << "," << c.at.Y);
    // The cell as drawn step by step over the whole of it.
    TBitmap32 want(look.ThumbSize, look.CellHeight);
    for (int32_t y = 0; y < want.Height(); ++y)
      for (int32_t x = 0; x < want.Width(); ++x) want.Pixel(x, y) = look.Background;
    if (!c.thumb.Empty()) {
      // Works on a copy, since the conversion to 32 bits must not change the thumbnail that
      // MakeCell is given afterwards.
      TBitmap32 wide = c.thumb;
      wide.SetPixelFormat(pf32bit);
      DrawBitmapAlpha(&want, c.at.X, c.at.Y, &wide, 255);
      SetBitmapAlpha(&want, 255);
    }
    EXPECT_TRUE(testsupport::SameBitmap(*TThumbnailPool::MakeCell(look, c.thumb, c.at), want));
  }
}
