#include "app/dialogs/thumb_preview.h"

#include <QWidget>
#include <algorithm>
#include <filesystem>

#include "imaging/jpeg_codec.h"
#include "platform/application.h"

TForm_cDlg_Preview::TForm_cDlg_Preview(TComponent* AOwner) : TForm(AOwner) {
  SetBorderStyle(bsNoneBorder);
  SetFormStyle(fsStayOnTop);
  SetColor(clGray);
  SetAlphaBlend(true);
  SetAlphaBlendValue(240);
  SetBounds(-10000, 0, 302, 302);
  Widget()->setAttribute(Qt::WA_ShowWithoutActivating);
  ScreenArea = [this](int32_t& screenHeight, TRect& workArea) {
    screenHeight = Screen.Height(this);
    workArea = Screen.WorkAreaRect(this);
  };
}

void TForm_cDlg_Preview::ShowThumb(TPoint ScreenPoint, const std::string& FileName) {
  std::error_code ec;
  if (FileName.empty() || !std::filesystem::is_regular_file(FileName, ec)) return;
  TBitmap32 pic;
  if (!LoadJpegFileScaled(pic, FileName, 300, 0) || pic.Empty()) return;
  if (pic.PixelFormat() != pf32bit) pic.SetPixelFormat(pf32bit);
  // A one-pixel black edge along the picture.
  for (int32_t x = 0; x < pic.Width(); ++x) pic.Pixel(x, 0) = pic.Pixel(x, pic.Height() - 1) = 0xFF000000u;
  for (int32_t y = 0; y < pic.Height(); ++y) pic.Pixel(0, y) = pic.Pixel(pic.Width() - 1, y) = 0xFF000000u;
  FThumb = std::move(pic);
  const int32_t w = FThumb.Width() + 2, h = FThumb.Height() + 2;
  int32_t top = ScreenPoint.Y - 20;
  int32_t screenHeight = 0;
  TRect work;
  if (ScreenArea) ScreenArea(screenHeight, work);
  const int32_t bar = std::max(screenHeight - work.Bottom, 0);
  if (top + h > screenHeight - bar) top = screenHeight - h - bar;
  SetBounds(ScreenPoint.X, top, w, h);
  Show();
  Invalidate();
}

void TForm_cDlg_Preview::HideThumb() { Hide(); }

void TForm_cDlg_Preview::MouseDown(TMouseButton Button, TShiftState Shift, int32_t X, int32_t Y) {
  TForm::MouseDown(Button, Shift, X, Y);
  HideThumb();
}

void TForm_cDlg_Preview::Paint() {
  TCanvas& c = Canvas();
  c.Brush.Color = Color();
  c.FillRect(ClientRect());
  if (!FThumb.Empty()) c.Draw(1, 1, FThumb.View());
}
