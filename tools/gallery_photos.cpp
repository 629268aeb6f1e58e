// Gallery sheets of the photo side: the in-program drag window (purple keyed
// out) over a checked page at its two opacities, and the EXIF pop-up.
#include <QImage>
#include <QPainter>
#include <QDir>
#include <QString>
#include <QTemporaryDir>
#include <fstream>
#include <cstdio>
#include <string>

#include "photos/drag_drop_comp.h"
#include "photos/exif_popup.h"
#include "photos/image_array.h"
#include "photos/info_bar.h"
#include "photos/photo_browser.h"
#include "platform/application.h"

namespace {

// Saves sheets of the drag window, the info bar, the lookup picker, the stacked drag picture and
// the EXIF pop-up. One entry point runs them in turn, and a failure in one does not keep the
// others from being tried. Pixels reach a PNG in several ways: a control is grabbed, its painted
// surface is read, or a bitmap is copied pixel by pixel. Drag pictures are blended over a
// checkerboard so that their see-through parts can be seen.
TBitmap32 DragSample() {
  TBitmap32 b(120, 90, pf32bit);
  for (int y = 0; y < 90; ++y)
    for (int x = 0; x < 120; ++x) {
      uint32_t c = 0xFF800080u;  // see-through
      if (x >= 10 && x < 110 && y >= 10 && y < 80) {
        const bool frame = x < 13 || x >= 107 || y < 13 || y >= 77;
        const bool sun = (x - 80) * (x - 80) + (y - 30) * (y - 30) < 100;
        // The ridge folds x % 40 up to 20 and back to 0, then halves it: x = 30 gives 10 / 2 = 5,
        // so the hill lies below y = 50.
        const bool hill = y > 55 - (x % 40 < 20 ? x % 40 : 40 - x % 40) / 2;
        c = frame ? 0xFFFFFFFFu : sun ? 0xFFF0C030u : hill ? 0xFF4C9A50u : 0xFF7FB4E8u;
      }
      b.Pixel(x, y) = c;
    }
  return b;
}

bool SaveOver(const QImage& drag, int alpha, const QString& dir, const char* name) {
  // The page is 40 pixels larger in both directions, so with the picture at (20, 20) a 20-pixel
  // border of bare checks remains around it.
  QImage page(drag.width() + 40, drag.height() + 40, QImage::Format_ARGB32);
  QPainter p(&page);
  for (int y = 0; y < page.height(); y += 10)
    for (int x = 0; x < page.width(); x += 10)
      p.fillRect(x, y, 10, 10, ((x + y) / 10) % 2 ? QColor(0xD8, 0xD8, 0xD8) : QColor(0xF4, 0xF4, 0xF4));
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

bool SaveGrabbed(TControl& c, const QString& dir, const char* name) {
  const TControl::TGrabbedPicture g = c.GrabPicture();
  // The image borrows g's buffer, so g has to stay alive until copy() has run.
  const QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (g.Width <= 0 || !img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

bool SaveExifGallery(const QString& dir) {
  TForm_Exif f(nullptr);
  f.ClearText();
  const struct { const char* caption; const char* value; } lines[] = {
      {"File : ", "IMG_0412.JPG"},
      {"Size : ", "3264 x 2448 (2.4 MB)"},
      {"Date : ", "2026:05:03 14:22:10"},
  };
  for (const auto& l : lines) {
    f.AddText(0x800000, true, l.caption);
    f.AddText(clBlack, false, l.value);
    f.NewLine();
  }
  // Moves the selection from the appended text back to the start before the pop-up is shown.
  f.RTF->SetSelStart(0);
  f.Show();
  return SaveGrabbed(f, dir, "exif_popup");
}

// Paints the control and reads its surface in place. The view points at the control's own pixels,
// so the control has to stay alive until copy() has run.
bool SaveSurface(TCustomControl& c, const QString& dir, const char* name) {
  c.PaintToSurface();
  const TPixelView v = c.SurfaceView();
  const QImage img(v.Bits, v.Width, v.Height, v.Stride, QImage::Format_RGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

bool SaveBitmap(const TBitmap32& b, const QString& dir, const char* name) {
  QImage img(b.Width(), b.Height(), QImage::Format_RGB32);
  for (int y = 0; y < b.Height(); ++y)
    for (int x = 0; x < b.Width(); ++x) img.setPixel(x, y, b.Pixel(x, y) | 0xFF000000u);
  const QString path = dir + QLatin1Char('/') + QString::fromLatin1(name) + QStringLiteral(".png");
  if (!img.save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// The live bar (grabbed with its children) above its overlay on a cell.
bool SaveInfoBarGallery(const QString& dir) {
  bool ok = true;
  // Rows 1 and 2 differ in colorFix alone, 3 and 4 in showSize alone, and 3 and 5 in style alone,
  // so a difference between two such pictures can be traced to one setting.
  struct {
    TBrowserMode mode;
    VCL_InfoBar::TOrdStyle style;
    bool showSize, colorFix, retouch;
    const char* name;
  } bars[] = {
      {bmImage, VCL_InfoBar::osNormal, true, false, false, "infobar_image"},
      {bmImage, VCL_InfoBar::osNormal, true, true, false, "infobar_image_colorfix"},
      {bmOrder, VCL_InfoBar::osNormal, true, false, true, "infobar_order_picker"},
      {bmOrder, VCL_InfoBar::osNormal, false, false, true, "infobar_order_no_picker"},
      {bmOrder, VCL_InfoBar::osVardel, true, false, true, "infobar_order_compact"},
  };
  for (const auto& b : bars) {
    TForm host(nullptr);
    host.SetBorderStyle(bsNoneBorder);
    host.SetBounds(0, 0, 160, 110);
    host.SetColor(0xE8E8E8);
    // A local declared after its host, so it is destroyed first, while its parent still exists.
    TInfoBar bar(&host);
    bar.SetParent(&host);
    bar.SetBrowserMode(b.mode);
    bar.SetOrdStyle(b.style);
    bar.SetShowSize(b.showSize);
    bar.SetColorFix(b.colorFix);
    bar.SetRetouch(b.retouch);
    bar.ShowFor({5, 5}, "/photos/IMG_2041_beach_sunset.jpg", "D5", 2, rtSharpen, xTypes_Photo::pqBest,
                {1, -2, 0, 3});
    host.Show();
    const TControl::TGrabbedPicture g = host.GrabPicture();
    QImage sheet(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
    // Gives the sheet pixels of its own before the overlay is written into it.
    sheet = sheet.copy();
    // The overlay of another cell under it.
    TBitmap32 cell(150, 45, pf32bit);
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 150; ++x) cell.Pixel(x, y) = 0xFFFFFFFFu;
    {
      TCanvas c(cell.View());
      c.SetClipRect(TRect{0, 0, 145, bar.Height()});
      bar.PaintOverlay(c, {0, 0}, "IMG_2042.jpg", fmtJpg, 4, {3000, 2000}, xTypes_Photo::ps05x07, rtNone,
                       xTypes_Photo::pqBad, {0, 0, -1, 0});
      c.Unbind();
    }
    // Pastes the 150 x 45 cell at (5, 55), so it ends at column 154 and row 99, inside the 160 x
    // 110 host.
    for (int y = 0; y < 45; ++y)
      for (int x = 0; x < 150; ++x) sheet.setPixel(5 + x, 55 + y, cell.Pixel(x, y) | 0xFF000000u);
    const QString path = dir + QLatin1Char('/') + QString::fromLatin1(b.name) + QStringLiteral(".png");
    if (!sheet.save(path, "PNG")) {
      std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
      // A failed save is remembered and the loop goes on with the next bar.
      ok = false;
      continue;
    }
    std::printf("%s\n", path.toUtf8().constData());
  }
  // The picker face in its four states, and the open grid with a hovered cell.
  TBitmap32 faces(4 * 37, 19, pf32bit);
  {
    TCanvas c(faces.View());
    c.Brush.Color = 0xE8E8E8;
    c.FillRect(TRect{0, 0, faces.Width(), faces.Height()});
    const TLookUpState states[4] = {lsNormal, lsMousePos, lsPressed, lsDisable};
    // The faces start at x = 2, 39, 76 and 113, one per 37-pixel slot of the 148-pixel strip.
    for (int i = 0; i < 4; ++i) DrawLookUpCell(c, bmOrder, TPoint{2 + i * 37, 2}, "D4", states[i]);
    c.Unbind();
  }
  ok &= SaveBitmap(faces, dir, "lookup_faces");
  TForm host(nullptr);
  host.SetBounds(300, 300, 100, 60);
  TLookUpBtn btn(&host);
  btn.SetParent(&host);
  // The list holds pairs, a size followed by its code: "4x6" goes with "D4", the value selected
  // next.
  btn.SetLookUpList({"3x5", "D3", "4x6", "D4", "5x7", "D5", "8x10", "D8", "10x15", "D10", "A4", "DA4"});
  btn.SetLookUpTxt("D4");
  // The press opens the grid, so it comes before the hover move. The grid is saved while open and
  // closed afterwards.
  btn.MouseDown(mbLeft, ssLeft, 5, 5);
  btn.PopUp()->MouseMove(0, 40, 50);
  ok &= SaveSurface(*btn.PopUp(), dir, "lookup_grid_hover");
  btn.PopUp()->ClosePopup();
  return ok;
}

// The browser's stacked drag picture of three files (the first, on top, a
// presentation, drawn as its icon) on the drag window's purple.
bool SaveStackedDragGallery(const QString& dir) {
  QTemporaryDir folder;
  if (!folder.isValid()) return false;
  TPhoto_Browser b(nullptr);
  b.SetBounds(0, 0, 400, 300);
  b.SetThumbSize(145);
  // The entries below hold bare file names, so the folder is set before they are filled in.
  b.RequestDirectory(folder.path().toStdString());
  const char* names[3] = {"Plan.ppt", "IMG_0101.jpg", "IMG_0102.jpg"};
  for (int n = 1; n <= 3; ++n) {
    // The stream is a temporary, so the one-byte file is closed by the end of this statement.
    std::ofstream(folder.path().toStdString() + "/" + names[n - 1]) << "x";
    TImgDB& db = b.ImgDB();
    // Slots count from 1, and the count rises with n so that the table covers the entry being
    // filled.
    db.Count = n;
    TImgDBEntry& e = db.Items[static_cast<size_t>(n)];
    StrToLenStr(names[n - 1], e.Path);
    e.Format = n == 1 ? fmtPPT : fmtJpg;
    e.ImageId = n;
    e.Selected = 1;
    TBitmap32 sample = DragSample();
    TBitmap32 cell(145, 165, pf32bit);
    const uint32_t tints[3] = {0xFFFFFFFFu, 0xFFF4F4F4u, 0xFFEAF2FFu};
    for (int y = 0; y < 165; ++y)
      for (int x = 0; x < 145; ++x) {
        const int sx = x - 12, sy = y - 27;
        // The bounds are tested first, so Pixel is not called outside the 120 x 90 sample. The
        // sample sits at (12, 27) in the cell, its purple margin is replaced by the tint, and rows
        // 145..164 form a strip of another colour.
        const bool inPhoto = sx >= 0 && sy >= 0 && sx < 120 && sy < 90 && sample.Pixel(sx, sy) != 0xFF800080u;
        cell.Pixel(x, y) = inPhoto ? sample.Pixel(sx, sy) : (y >= 145 ? 0xFFD7EDF9u : tints[n - 1]);
      }
    b.Images()->PutBitmap(n, cell);
  }
  std::vector<std::string> files;
  TBitmap32 pic;
  b.PrepareDrag(files, pic, clPurple);
  QImage img(pic.Width(), pic.Height(), QImage::Format_ARGB32);
  for (int y = 0; y < pic.Height(); ++y)
    for (int x = 0; x < pic.Width(); ++x) {
      const uint32_t p = pic.Pixel(x, y);
      // The low 24 bits alone are compared, so 0xFF800080 and 0x00800080 both become fully
      // transparent.
      img.setPixel(x, y, (p & 0xFFFFFFu) == 0x800080u ? 0u : p);  // purple is see-through
    }
  return SaveOver(img, 200, dir, "drag_stack_three");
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
  TMouseHookEvent up;
  up.Msg = mhButtonUp;
  CallMouseHooks(up);
  ok &= SaveInfoBarGallery(dir);
  ok &= SaveStackedDragGallery(dir);
  // SaveExifGallery stands left of && so that it runs even when ok is already false.
  return SaveExifGallery(dir) && ok;
}
