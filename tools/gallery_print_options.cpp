// Gallery pictures of the print options: the preview box in its three fits
// and the options window with a 4x6 paper fit with a border, from a
// generated photo in a temporary order folder.
#include <QDir>
#include <QImage>
#include <QTemporaryDir>
#include <cmath>
#include <cstdio>

#include "imaging/jpeg_codec.h"
#include "foundation/file_helpers.h"
#include "photos/exif_popup.h"
#include "photos/photo_browser.h"
#include "photos/print_options_window.h"
#include "platform/application.h"

using namespace xTypes_Photo;

namespace {

bool SaveGrabbed(TControl& c, const QString& dir, const char* name) {
  TControl::TGrabbedPicture g = c.GrabPicture();
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
  const QString path = dir + QLatin1Char('/') + QLatin1String(name) + QStringLiteral(".png");
  if (g.Width <= 0 || !img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

// A 1200 x 1000 photo: sky, hills and a sun, less wide than 4x6 paper.
std::string MakePhoto(const QString& folder) {
  TBitmap32 b(1200, 1000, pf24bit);
  for (int32_t y = 0; y < b.Height(); ++y) {
    uint8_t* row = b.ScanLine(y);
    for (int32_t x = 0; x < b.Width(); ++x) {
      int hill = 620 + static_cast<int>(90 * std::sin(x / 140.0));
      uint8_t r, g, bl;
      int dx = x - 860, dy = y - 260;
      if (dx * dx + dy * dy < 90 * 90) { r = 250; g = 210; bl = 60; }
      else if (y > hill) { r = 60 + (y - hill) / 8; g = 140 - (y - hill) / 10; bl = 60; }
      else { r = 110 + y / 10; g = 160 + y / 12; bl = 235; }
      row[x * 3] = bl;
      row[x * 3 + 1] = g;
      row[x * 3 + 2] = r;
    }
  }
  std::string path = (folder + QStringLiteral("/0001_photo.jpg")).toStdString();
  SaveJpegFile(&b, path, 90);
  return path;
}

}  // namespace

bool SavePrintOptionsGallery(const QString& dir) {
  QTemporaryDir tmp;
  if (!tmp.isValid()) return false;
  const std::string photo = MakePhoto(tmp.path());
  bool ok = true;
  struct {
    TFullStyle Fit;
    xTypes_Photo::TBorderStyle Border;
    const char* Name;
  } fits[] = {{fsPaper, bsBorderYes, "viewer_box_paper_fit"},
              {fsImage, bsBorderNo, "viewer_box_image_fit"},
              {fsNoResize, bsBorderNo, "viewer_box_no_resize"}};
  TForm host(nullptr);
  host.SetBounds(0, 0, 420, 360);
  for (const auto& f : fits) {
    TViewer_Box box(nullptr);
    box.SetParent(&host);
    box.SetBounds(0, 0, 400, 340);
    box.LoadPhoto(photo, ps04x06, f.Border, 0x3050A0, 5, f.Fit, f.Fit == fsNoResize ? 300 : 10, TRatio{0.5, 0.3},
                  rtNone, dtDateOn, 0, 0);
    ok &= SaveGrabbed(box, dir, f.Name);
  }

  // The window as the browser fills it for an order photo (2 copies, 4x6
  // paper fit with a 5 mm border, date, sharpen, a colour step).
  const std::string ordered =
      (tmp.path() + QStringLiteral("/0002_") +
       QString::fromStdString(TDSP_Effect::EncodeOrderName(fmtJpg, 1, ps04x06, unInch, pGlossy, bsBorderYes, 0x3050A0,
                                                           5, fsPaper, 10, TRatio{0.5, 0.5}, rtSharpen, dtDateOn,
                                                           UnpackCMYD(PackCMYD(4, -2, 0, 1)), 2, 0, "photo")) +
       QStringLiteral(".jpg"))
          .toStdString();
  if (!RenameFileTo(photo, ordered)) return false;
  TPhoto_Browser browser(nullptr);
  browser.SetBounds(0, 0, 400, 300);
  browser.SetFilter_Size(psAll);
  browser.SetBrowserMode(bmOrder);
  browser.RequestDirectory(tmp.path().toStdString());
  if (browser.GetFileCount() < 1) return false;
  TForm_Trim& form = *browser.FormTrim();
  Application.PostCall(nullptr, [&] {
    ok &= SaveGrabbed(form, dir, "print_options_window");
    form.Btn_CancelBtnClick();
  });
  browser.TrimWindow(1);
  TForm_Exif& exif = *browser.FormExif();
  Application.PostCall(nullptr, [&] {
    ok &= SaveGrabbed(exif, dir, "exif_popup_browser");
    exif.Close();
  });
  browser.ShowExifInfo(TPoint{40, 40}, 1);
  return ok;
}
