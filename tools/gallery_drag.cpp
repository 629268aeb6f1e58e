// Gallery sheets of the in-program drag window: its picture (purple keyed
// out) laid over a checked page at the window's two opacities.
#include <QImage>
#include <QPainter>
#include <QString>
#include <cstdio>
#include <string>

#include "photos/drag_drop_comp.h"
#include "platform/application.h"

namespace {

// Draws a small sample picture, starts a drag with it, grabs the resulting drag window and blends
// that one grab over a checkerboard twice. The first sheet uses the opacity the form has right
// after the start, the second a fixed 80 of 255.
TBitmap32 DragSample() {
  TBitmap32 b(120, 90, pf32bit);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t c = 0xFF800080u;  // see-through
      if (x >= 10 && x < 110 && y >= 10 && y < 80) {
        const bool frame = x < 13 || x >= 107 || y < 13 || y >= 77;
        const bool sun = (x - 80) * (x - 80) + (y - 30) * (y - 30) < 100;
        // The ridge is a zigzag with a 40-pixel period: x = 20 gives 20 / 2 = 10, so the hill lies
        // below y = 45, while x = 40 gives 0 and it lies below y = 55.
        const bool hill = y > 55 - (x % 40 < 20 ? x % 40 : 40 - x % 40) / 2;
        c = frame ? 0xFFFFFFFFu : sun ? 0xFFF0C030u : hill ? 0xFF4C9A50u : 0xFF7FB4E8u;
      }
      b.Pixel(x, y) = c;
    }
  return b;
}

bool SaveOver(const QImage& drag, int alpha, const QString& dir, const char* name) {
  QImage page(drag.width() + 40, drag.height() + 40, QImage::Format_ARGB32);
  QPainter p(&page);
  for (int y = 0; y < page.height(); y += 10)
    for (int x = 0; x < page.width(); x += 10)
      p.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xF4, 0xF4, 0xF4));
  // The painter takes a factor from 0 to 1, so an alpha of 80 becomes about 0.31.
  p.setOpacity(alpha / 255.0);
  p.drawImage(20, 20, drag);
  p.end();
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!page.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

bool SaveDragGallery(const QString& dir) {
  TDragDrop_Comp comp(nullptr);
  comp.StartDrag(nullptr, DragSample(), nullptr, "Img", 0);
  TForm* form = comp.Info.Form;
  const TControl::TGrabbedPicture g = form->GrabPicture();
  const QImage drag = QImage(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32).copy();
  bool ok = SaveOver(drag, form->AlphaBlendValue(), dir, "drag_window_over_target");
  ok &= SaveOver(drag, 80, dir, "drag_window_no_target");
  // The button-up is sent after both saves because the form is still asked for its opacity in the
  // first one.
  TMouseHookEvent up;
  up.Msg = mhButtonUp;
  CallMouseHooks(up);
  return ok;
}
