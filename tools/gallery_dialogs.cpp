// Gallery pictures of the small dialogs: the questions, the second-instance
// warning, the progress box, the colour dialog at several colours and the
// hover thumbnail.
#include <QDir>
#include <QFile>
#include <QImage>
#include <QString>
#include <cstdio>
#include <string>

#include "app/dialogs/color_picker.h"
#include "app/dialogs/preview_window.h"
#include "app/dialogs/progress_dialog.h"
#include "app/dialogs/question_dialogs.h"
#include "app/dialogs/thumb_preview.h"
#include "controls/btn.h"
#include "controls/progress_osx.h"
#include "imaging/jpeg_codec.h"

namespace {

// Builds the small dialogs with sample texts and states and saves a PNG of each into the given
// directory. Each dialog lives in its own block: it gets its texts, colour or mouse position, is
// grabbed as 32-bit pixels and is destroyed before the next one is built. Results are gathered
// with &=, which does not short-circuit, so after a failed save the remaining pictures are still
// tried. The result is true when all of them were written.
bool SaveForm(TControl& c, const QString& dir, const std::string& name) {
  TControl::TGrabbedPicture g = c.GrabPicture();
  // QImage wraps g.Pixels without copying, so g has to outlive img. Rows are packed at Width * 4
  // bytes.
  QImage img(g.Pixels.data(), g.Width, g.Height, g.Width * 4, QImage::Format_ARGB32);
  const QString path = dir + QLatin1Char('/') + QString::fromStdString(name) + QStringLiteral(".png");
  if (g.Width <= 0 || !img.copy().save(path, "PNG")) {
    std::fprintf(stderr, "cannot write %s\n", path.toUtf8().constData());
    return false;
  }
  std::printf("%s\n", path.toUtf8().constData());
  return true;
}

}  // namespace

bool SaveDialogGallery(const QString& dir) {
  bool ok = true;
  {
    TForm_cDlg_Exit_YN d(nullptr);
    ok &= SaveForm(d, dir, "dlg_exit_yn");
  }
  {
    TForm_cDlg_User_YN d(nullptr);
    d.Memo_Title.Clear();
    d.Memo_Title.Add("\xeb\xb3\x80\xea\xb2\xbd\xeb\x90\x9c \xeb\x82\xb4\xec\x9a\xa9\xec\x9d\xb4 \xec\x9e\x88\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4.");  // 변경된 내용이 있습니다.
    d.Memo_Title.Add("\xec\xa2\x85\xeb\xa3\x8c\xed\x95\x98\xec\x8b\x9c\xea\xb2\xa0\xec\x8a\xb5\xeb\x8b\x88\xea\xb9\x8c ?");  // 종료하시겠습니까 ?
    // Moving to (5, 5) inside the button gives the hover look without a real pointer.
    d.Btn_Yes->MouseMove(0, 5, 5);
    ok &= SaveForm(d, dir, "dlg_user_yn_hover_yes");
  }
  {
    TForm_cDlg_Order d(nullptr);
    d.Memo_Title.Clear();
    d.Memo_Title.Add("\xed\x8f\xac\xed\x86\xa0\xeb\xb6\x81 20\xed\x8e\x98\xec\x9d\xb4\xec\xa7\x80");  // 포토북 20페이지
    d.Memo_Title.Add("\xec\xa3\xbc\xeb\xac\xb8\xed\x95\x98\xec\x8b\x9c\xea\xb2\xa0\xec\x8a\xb5\xeb\x8b\x88\xea\xb9\x8c?");  // 주문하시겠습니까?
    d.Memo_Msg.Clear();
    d.Memo_Msg.Add("\xeb\xb9\x88 \xed\x8e\x98\xec\x9d\xb4\xec\xa7\x80\xea\xb0\x80 2\xec\x9e\xa5 \xec\x9e\x88\xec\x8a\xb5\xeb\x8b\x88\xeb\x8b\xa4.");  // 빈 페이지가 2장 있습니다.
    ok &= SaveForm(d, dir, "dlg_order");
  }
  {
    TForm_cDlg_MultiRun d(nullptr);
    ok &= SaveForm(d, dir, "dlg_multirun");
  }
  {
    TForm_cDlg_Progress d(nullptr);
    d.SetTexts("\xeb\x94\x94\xec\x9e\x90\xec\x9d\xb8 \xeb\xa1\x9c\xeb\x94\xa9 \xec\xa4\x91", "40%");  // 디자인 로딩 중
    d.ProgOSX->SetProgress(40);
    d.Btn_Stop->Show();
    ok &= SaveForm(d, dir, "dlg_progress_stop");
  }
  struct {
    TColor Color;
    const char* Name;
  } colours[] = {
      {RGB(0x26, 0x15, 0x5C), "dlg_colorpicker_26155c"},
      {RGB(255, 0, 0), "dlg_colorpicker_red"},
      {RGB(128, 128, 128), "dlg_colorpicker_grey"},
      {RGB(40, 200, 150), "dlg_colorpicker_teal"},
  };
  for (const auto& c : colours) {
    TForm_cDlg_ColorPicker d(nullptr);
    d.SetColor(c.Color);
    ok &= SaveForm(d, dir, c.Name);
  }
  {
    TBitmap32 photo(400, 300, pf32bit);
    // Red grows from 0 to 255 across and green from 0 to 255 down, with blue held at 0x60: pixel
    // (0, 0) is 0xFF000060 and (399, 299) is 0xFFFFFF60.
    for (int32_t y = 0; y < 300; ++y)
      for (int32_t x = 0; x < 400; ++x)
        photo.Pixel(x, y) = 0xFF000000u | (uint32_t(x * 255 / 399) << 16) | (uint32_t(y * 255 / 299) << 8) | 0x60;
    const std::string file = (QDir::tempPath() + QStringLiteral("/brevano-gallery-thumb.jpg")).toStdString();
    TForm_cDlg_Preview d(nullptr);
    // ShowThumb takes a file path, so the photo goes to a temporary JPEG first, which is removed
    // once the picture is taken. If the JPEG can't be written, the thumbnail is skipped and the
    // gallery reports failure.
    if (SaveJpegFile(&photo, file, 90)) {
      d.ShowThumb(TPoint{0, 200}, file);
      ok &= SaveForm(d, dir, "dlg_hover_thumb");
      d.HideThumb();
      QFile::remove(QString::fromStdString(file));
    } else {
      ok = false;
    }
  }
  {
    TForm_Dlg_Preview d(nullptr, nullptr);
    d.SetBounds(0, 0, 800, 500);
    d.AlignControls();
    d.FormResize();
    d.SetPageInfo("2 / 12");
    ok &= SaveForm(d, dir, "dlg_full_preview_frame");
  }
  return ok;
}
