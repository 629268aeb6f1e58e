// Folder loads into the browser: listing, the cache, the status texts and
// requests that arrive while a load runs.
#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QThread>
#include <algorithm>
#include <filesystem>

#include "foundation/language_texts.h"
#include "photos/image_array.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/status_bar.h"
#include "platform/timer.h"
#include "tests/imaging/jpeg_fixture.h"
#include "tests/support/test_support.h"

using namespace VCL_PhotoBrowser;

namespace {

void WriteJpeg(const std::filesystem::path& p, int w, int h, int seed) {
  testsupport::WriteFileBytes(p, jpegfixture::EncodeJpeg(w, h, 3, [seed](int x, int y, int c) {
    return static_cast<uint8_t>((x * (c + 1) + y * 3 + seed * 40) & 0xFF);
  }));
}

// Runs queued calls and timers until cond holds (or a second passes).
template <typename F>
bool PumpUntil(F cond) {
  QElapsedTimer clock;
  clock.start();
  while (!cond() && clock.elapsed() < 2000) {
    QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
    QThread::msleep(1);
  }
  return cond();
}

struct Loaded {
  TPhoto_Browser b{nullptr};
  std::vector<std::string> trace;
  Loaded() {
    InitializeLanguageTexts();
    b.SetBounds(0, 0, 400, 300);
    b.SetFilter_Size(xTypes_Photo::psAll);
    b.SetCMYD_Active(false);
    b.SetThumbSize(80);
    b.OnDebugInfo = [this](TComponent*, const std::string& s) { trace.push_back(s.substr(s.find(':') + 1)); };
  }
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
  const TPoint ext = a.ThumbExtent;
  EXPECT_EQ(a.ImageId, 1);
  EXPECT_EQ(ext.Y, 80);
  const TBitmap32* cell = t.b.Images()->Peek(1);
  ASSERT_NE(cell, nullptr);
  EXPECT_EQ(cell->Height(), t.b.CellHeight());
  EXPECT_EQ(t.b.StatusBar()->Panel(0).Text, "3 \xea\xb0\x9c\xec\xb2\xb4 ");

  t.trace.clear();
  t.b.OnPrepare = nullptr;
  t.b.Rescan();
  EXPECT_EQ(t.b.GetFileCount(), 3);
  EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> True "), 3);
  EXPECT_EQ(t.Count("Get_Thumbnail : Cache : DB_Find -> False "), 0);
}

TEST(PhotoBrowserLoad, EmptyFolderAndBadRequests) {
  testsupport::TempDir dir;
  Loaded t;
  int empties = 0;
  t.b.PaintToSurface();
  t.b.OnEmpty = [&](TComponent*) { ++empties; };
  t.b.RequestDirectory("relative/folder");
  t.b.RequestDirectory((dir / "missing").string());
  EXPECT_EQ(t.b.Directory(), "");
  EXPECT_EQ(empties, 0);
  t.b.RequestDirectory(dir.Path().string());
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
    if (cur == 3 && !asked) {
      asked = true;
      t.b.RequestDirectory(two.Path().string());  // mid-load: queued
      t.b.SortBy(siNameNormal, ss_Des);           // also queued; the latest wins
    }
  };
  t.b.RequestDirectory(one.Path().string());
  // The first load was stopped by the sort request, never nested.
  EXPECT_EQ(t.b.Directory(), one.Path().string() + "/");
  EXPECT_EQ(order.back(), t.b.Directory() + "#3");
  ASSERT_TRUE(PumpUntil([&] { return t.b.SortStyle() == ss_Des && t.b.Busy() == osIdle; }));
  EXPECT_EQ(t.b.GetFileCount(), 6);
  std::vector<std::string> all;
  t.b.GetAllFiles(all);
  EXPECT_EQ(all.front(), t.b.Directory() + "p5.jpg");
}
