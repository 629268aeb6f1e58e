// Gallery pictures of the photo tools' work view: a synthetic photo shown,
// with the two leg lines and the marker, mid-stretch, and with the crop frame.
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "app/tools/long_leg_dialog.h"
#include "app/tools/remove_bg_dialog.h"
#include "app/tools/trim_box_dialog.h"
#include "app/tools/trim_dialog.h"
#include "app/tools/work_view.h"
#include "imaging/jpeg_codec.h"

namespace {

// Sky, a figure and a floor, so the stretch shows.
TBitmap32 Scene(int32_t w, int32_t h) {
  TBitmap32 b(w, h, pf32bit);
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      // The sky brightens downwards in integer steps: with h = 400 red goes from 120 at the top to
      // 120 + 100 * 299 / 400 = 194 in row 299. The floor begins at row 300.
      uint32_t v = y < h * 3 / 4 ? 0xFF000000u | (uint32_t(120 + 100 * y / h) << 16) | (uint32_t(170 + 60 * y / h) << 8) | 0xF0u
                                 : 0xFF7A6A50u;
      // The figure is placed by fractions of the size. For 300 x 400 the head is a circle of
      // radius 25 around (150, 75), the body covers rows 100 to 199 and the legs rows 200 to 349,
      // each 17 pixels wide at 8 to 24 pixels from the centre line. The legs thus reach over the
      // floor.
      const int32_t cx = w / 2, dx = x - cx;
      if (y > h / 8 && y < h / 4 && dx * dx + (y - h * 3 / 16) * (y - h * 3 / 16) < (h / 16) * (h / 16)) v = 0xFFF0C8A0u;
      else if (y >= h / 4 && y < h / 2 && dx > -w / 10 && dx < w / 10) v = 0xFFD04040u;
      else if (y >= h / 2 && y < h * 7 / 8 && ((dx > -w / 12 && dx < -w / 40) || (dx > w / 40 && dx < w / 12))) v = 0xFF304080u;
      b.Pixel(x, y) = v;
    }
  return b;
}

// Paints first, because SurfaceView only hands out what is on the surface. The QImage wraps those
// bytes without owning them, and copy() gives the save an image of its own.
bool Save(TView& v, const QString& dir, const char* name) {
  v.PaintToSurface();
  const TPixelView s = v.SurfaceView();
  QImage img(s.Bits, s.Width, s.Height, s.Stride, QImage::Format_RGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

// Counterpart of Save for any control: the grabbed rows are packed, hence Width * 4 as the line
// length. g must stay alive while img is used, since img only points into its pixels.
bool SaveGrab(TControl& c, const QString& dir, const char* name) {
  const TControl::TGrabbedPicture g = c.GrabPicture();
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_RGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// The two photo tool dialogs with a photo loaded.
bool SavePhotoToolDialogs(const QString& dir, const TBitmap32& scene) {
  // The scene is written as a JPEG because the dialogs take a file path. It lies in the gallery
  // folder itself and is shared by all four dialogs.
  const std::string photo = (dir + QStringLiteral("/photo_tools_scene.jpg")).toStdString();
  if (!SaveJpegFile(&scene, photo, 95)) return false;
  bool ok = true;
  {
    TForm_Dlg_LongLeg dlg(nullptr);
    // The dialog is not shown here, so its activation step is called by hand, ahead of the photo.
    dlg.FormActivate();
    dlg.FileSelected(photo);
    dlg.Memo_Status->Add("생성파일:" + photo);
    ok &= SaveGrab(dlg, dir, "photo_tools_longleg");
  }
  {
    TForm_Dlg_Trim dlg(nullptr);
    dlg.FormActivate();
    dlg.FileSelected(photo);
    ok &= SaveGrab(dlg, dir, "photo_tools_trim");
    dlg.ShowMenuPage(0);
    ok &= SaveGrab(dlg, dir, "photo_tools_trim_browse");
  }
  {
    TForm_Dlg_TrimBox dlg(nullptr);
    dlg.Setup("", 1.5f);
    // Taken before FileSelected, as the same dialog holds a photo from then on.
    ok &= SaveGrab(dlg, dir, "photo_tools_trimbox_empty");
    dlg.FileSelected(photo);
    ok &= SaveGrab(dlg, dir, "photo_tools_trimbox");
  }
  {
    TForm_Dlg_RemoveBG dlg(nullptr);
    dlg.SelectPhoto(photo);
    // The event is handed in directly, so the picture does not depend on how far a remover has
    // come.
    dlg.RemoverEvent(TRMBG_Event{1, false, 60, ""});
    ok &= SaveGrab(dlg, dir, "photo_tools_removebg");
  }
  return ok;
}

bool SaveWorkViewGallery(const QString& dir) {
  bool ok = true;
  // Declared ahead of the views, which are given its address, so it outlives each of them.
  const TBitmap32 scene = Scene(300, 400);
  {
    TView v(nullptr);
    v.SetBounds(0, 0, 320, 320);
    v.SetColor(0xE0E0E0);
    v.SetBitmap(&scene);
    ok &= Save(v, dir, "work_view_view");
  }
  {
    TView v(nullptr);
    v.SetMode(vmLeg);
    v.SetBounds(0, 0, 320, 420);
    v.SetColor(0xE0E0E0);
    v.SetBitmap(&scene);
    ok &= Save(v, dir, "work_view_leg");
    const TRect p = v.PicRect();
    // Bottom is the last row inside the picture, hence the + 1: rows 10 to 409 make 400.
    const int32_t h = p.Bottom - p.Top + 1;
    // For h = 400 the press is 360 rows below the top and the move ends at 400, just past the last
    // row, a drag of 40 pixels. The first of the two pictures is taken before the release, so it
    // shows the stretch under way.
    v.MouseDown(mbLeft, ssLeft, p.Right, p.Top + int32_t(h * 0.9));
    v.MouseMove(ssLeft, p.Right, p.Top + h);
    ok &= Save(v, dir, "work_view_leg_stretching");
    // The release repeats the point of the last move, using the rectangle read before the drag, so
    // it adds no further movement.
    v.MouseUp(mbLeft, 0, p.Right, p.Top + h);
    ok &= Save(v, dir, "work_view_leg_stretched");
  }
  {
    TView v(nullptr);
    v.SetMode(vmTrim);
    v.SetMargin(10);
    v.SetBounds(0, 0, 360, 320);
    v.SetColor(0xE0E0E0);
    v.SetBitmap(&scene);
    // 580 x 320 is wider than high while the scene is 300 x 400, so the frame cannot have the
    // shape of the whole picture.
    v.SetTrimSize(580, 320);
    ok &= Save(v, dir, "work_view_trim");
  }
  ok &= SavePhotoToolDialogs(dir, scene);
  return ok;
}
