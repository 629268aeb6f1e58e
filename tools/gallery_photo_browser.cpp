// Gallery sheets of the photo browser: the empty grid with its splash,
// selections with and without the focus, a rubber band, and the order-mode
// marks (Pass stamp, low-resolution strip, retouch bars) and the size caption.
#include <QImage>
#include <QString>
#include <cstdio>
#include <cstring>
#include <string>

#include "photos/dsp_effect.h"
#include "photos/image_array.h"
#include "photos/info_bar.h"
#include "photos/photo_browser.h"

using namespace xTypes_Photo;
using namespace VCL_PhotoBrowser;

namespace {

// Makes some inherited browser members public so that scenes can be staged without real photos or
// mouse input. A scene sets its bounds and thumbnail size first, fills the image table if it needs
// pictures, and is then painted and saved. Sizing has to come before filling, because the tiles
// and thumbnail rectangles are computed from the current thumbnail size. The selection scene
// reuses one browser for three pictures, each adding to the state of the one before.
struct TGalleryBrowser : TPhoto_Browser {
  using TPhoto_Browser::TPhoto_Browser;
  using TPhoto_Browser::FBandActive;
  using TPhoto_Browser::FBandRect;
  using TPhoto_Browser::FBrowserMode;
  using TPhoto_Browser::FDirectory;
};

// For t = 100 the photo covers rows 16..83 and columns 2..97, with a disc of radius 25 about (50,
// 50). The rest of the cell, including the part below the photo, is white.
TBitmap32 Swatch(int32_t t, int32_t h, int i) {
  TBitmap32 b(t, h, pf32bit);
  const uint32_t hues[] = {0xFFE05050u, 0xFF50A0E0u, 0xFF60C070u, 0xFFE0B040u, 0xFF9070D0u};
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < t; ++x) {
      const bool photo = y >= t / 6 && y < t - t / 6 && x >= 2 && x < t - 2;
      const bool disc = (x - t / 2) * (x - t / 2) + (y - t / 2) * (y - t / 2) < (t / 4) * (t / 4);
      b.Pixel(x, y) = !photo ? 0xFFFFFFFFu : (disc ? 0xFFF8F0D0u : hues[i % 5]);
    }
  return b;
}

void Fill(TGalleryBrowser& b, int n, bool order) {
  TImgDB& db = b.ImgDB();
  for (int i = 1; i <= n; ++i) {
    // Count is raised before it is used, so an empty table gets its first entry in slot 1. The
    // same number then serves as the image id and as the key for the bitmap.
    TImgDBEntry& e = db.Items[static_cast<size_t>(++db.Count)];
    std::string name = "IMG_" + std::to_string(1000 + i) + ".jpg";
    if (order) {
      // Image 1 gets rtPerfect, 2 rtCurve, 3 rtNone and 4 rtSharpen, then the cycle repeats. The
      // same kind goes into the encoded name and the entry, so the two agree.
      const TRetouchType kinds[] = {rtSharpen, rtPerfect, rtCurve, rtNone};
      name = "000" + std::to_string(i) + "_" + TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderYes, 0xFFFFFF, 3, fsImage, 300,
                                          TRatio{}, kinds[i % 4], dtDateOff, {}, i % 3, i == 2 ? 1 : 0,
                                          "IMG_" + std::to_string(1000 + i)) + ".jpg";
      e.Retouch = kinds[i % 4];
      // Image 3 falls below the MinDPI of 150 that the order scene sets; the others stay above it.
      e.Dpi = i == 3 ? 96 : 300;
    }
    StrToLenStr(b.Directory() + name, e.Path, 510);
    StrToLenStr(b.Directory() + name, e.SourceName, 510);
    e.Format = fmtJpg;
    e.ImageId = db.Count;
    e.FileSize = 250000 * i;
    e.PixelSize = TPoint{i % 2 ? 4000 : 800, i % 2 ? 3000 : 600};
    // Matches the photo area drawn by Swatch to within a row: at size 100 it starts at y = 16 and
    // is 100 - 33 = 67 high.
    e.ThumbOffset = TPoint{0, b.ThumbSize() / 6};
    e.ThumbExtent = TPoint{b.ThumbSize(), b.ThumbSize() - b.ThumbSize() / 3};
    TBitmap32 cell = Swatch(b.ThumbSize(), b.CellHeight(), i);
    b.Images()->PutBitmap(db.Count, cell);
  }
  b.Refresh();
}

bool Save(TPhoto_Browser& b, const QString& dir, const char* name) {
  b.PaintToSurface();
  const TControl::TGrabbedPicture g = b.GrabPicture();
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

void Setup(TGalleryBrowser& b, int32_t w, int32_t h) {
  b.SetBounds(0, 0, w, h);
  b.SetCMYD_Active(false);
  b.SetThumbSize(100);
  b.FDirectory = "/photos/";
}

}  // namespace

bool SavePhotoBrowserGallery(const QString& dir) {
  bool ok = true;
  {
    TGalleryBrowser b(nullptr);
    Setup(b, 420, 300);
    b.SetSplashBmp(Swatch(120, 80, 1));
    ok &= Save(b, dir, "photo_browser_empty");
  }
  {
    TGalleryBrowser b(nullptr);
    Setup(b, 460, 330);
    Fill(b, 9, false);
    b.ImgDB().Items[2].Selected = 1;
    b.ImgDB().Items[4].Selected = 1;
    b.ThumbSeleWidth = 3;
    ok &= Save(b, dir, "photo_browser_selected_nofocus");
    b.DoEnter();
    ok &= Save(b, dir, "photo_browser_selected_focus");
    b.FBandActive = true;
    b.FBandRect = TRect{40, 60, 300, 200};
    // The band was written straight into its fields, so the repaint has to be asked for here.
    b.SetDirty();
    ok &= Save(b, dir, "photo_browser_band");
  }
  {
    TGalleryBrowser b(nullptr);
    Setup(b, 460, 330);
    b.FBrowserMode = bmOrder;
    // The browser's mode was set through its field, so the info bar is told separately to keep
    // both in the same mode.
    b.InfoBar()->SetBrowserMode(bmOrder);
    b.SmartHelpOn = true;
    b.MinDPI = 150;
    Fill(b, 6, true);
    ok &= Save(b, dir, "photo_browser_order_marks");
  }
  {
    TGalleryBrowser b(nullptr);
    Setup(b, 460, 200);
    Fill(b, 4, false);
    b.SetSmartHelpSize(true);
    ok &= Save(b, dir, "photo_browser_size_caption");
  }
  return ok;
}
