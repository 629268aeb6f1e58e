// Gallery sheets of the thumbnail list: 30 items under group titles with
// captions, a selection frame and the scroll bar; the same list filtered;
// an empty list.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "controls/img_list.h"

namespace {

// Fills thumbnail lists with generated tiles and saves them with a selection, scrolled, filtered
// and empty. The list and its scroll bar paint to separate surfaces, so saving means painting both
// and laying the bar's pixels over a copy of the list's. The first list serves two pictures: the
// wheel movement acts on the state the click left behind. The filtered and the empty picture use
// lists of their own.
TBitmap32 Swatch(int w, int h, int i) {
  TBitmap32 b(w, h, pf32bit);
  const uint32_t hues[] = {0xFFE05050u, 0xFF50A0E0u, 0xFF60C070u, 0xFFE0B040u, 0xFF9070D0u};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const bool edge = x == 0 || y == 0 || x == w - 1 || y == h - 1;
      const bool disc = (x - w / 2) * (x - w / 2) + (y - h / 2) * (y - h / 2) < (w / 3) * (w / 3);
      b.Pixel(x, y) = edge ? 0xFF909090u : (disc ? hues[i % 5] : 0xFFF4F4F4u);
    }
  return b;
}

bool SaveList(TImgList& l, const QString& dir, const char* name) {
  l.PaintToSurface();
  l.ilScrollBar()->PaintToSurface();
  const TPixelView v = l.SurfaceView();
  QImage img(v.Bits, v.Width, v.Height, v.Stride, QImage::Format_RGB32);
  // A deep copy, so that drawing the bar into it leaves the list's own surface untouched.
  QImage out = img.copy();
  if (l.ilScrollBar()->Visible()) {
    const TPixelView b = l.ilScrollBar()->SurfaceView();
    const QImage bar(b.Bits, b.Width, b.Height, b.Stride, QImage::Format_RGB32);
    for (int y = 0; y < bar.height() && y < out.height(); ++y)
      for (int x = 0; x < bar.width(); ++x) out.setPixel(l.ilScrollBar()->Left() + x, y, bar.pixel(x, y));
  }
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!out.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

void FillThirty(TImgList& l) {
  const char* groups[] = {"1.Clip art", "2.Frames", "3.Backgrounds"};
  for (int g = 0; g < 3; ++g) {
    // A heading passes -1 where its pictures pass g, and goes in before them. Its last number
    // starts at 20000, which keeps it apart from the pictures' 0..29.
    l.AddItem(2, g == 1 ? "frame" : "clip", -1, nullptr, "", groups[g], 20000 + g);
    for (int i = 0; i < 10; ++i) {
      const TBitmap32 pic = Swatch(60, 60, g * 10 + i);
      // Pictures 0, 3, 6 and 9 of a group get no title, so tiles with and without captions both
      // appear; g = 1, i = 1 gives "Item 12".
      const std::string title = (i % 3 == 0) ? std::string() : "Item " + std::to_string(g * 10 + i + 1);
      l.AddItem(1, g == 1 ? "frame" : "clip", g, &pic, "item" + std::to_string(g * 10 + i), title, g * 10 + i);
    }
  }
}

}  // namespace

bool SaveImgListGallery(const QString& dir) {
  bool ok = true;
  {
    TImgList l(nullptr);
    l.SetBounds(0, 0, 260, 420);
    FillThirty(l);
    l.View();
    l.MouseDown(mbLeft, ssLeft, 90, 40);  // selects the second picture
    l.MouseUp(mbLeft, 0, 90, 40);
    ok &= SaveList(l, dir, "imglist_30_items");
    // Two wheel notches at the usual 120 each, negative for scrolling down.
    l.DoMouseWheel(0, -240, TPoint{});
    ok &= SaveList(l, dir, "imglist_30_scrolled");
  }
  {
    TImgList l(nullptr);
    l.SetBounds(0, 0, 260, 420);
    FillThirty(l);
    // Only the second group was added with "frame", so its heading and ten pictures are what can
    // match.
    l.SetilFilter("frame");
    ok &= SaveList(l, dir, "imglist_filtered_frames");
  }
  {
    TImgList l(nullptr);
    l.SetBounds(0, 0, 260, 200);
    ok &= SaveList(l, dir, "imglist_empty");
  }
  return ok;
}
