// The editor window as a new customer meets it: texts and shapes added from
// the panels, the photo panel's scroll bar and the window at its smallest
// size. Presses and keys enter through the top-level window.
#include "app/editor/window.h"
#include "controls/btn.h"
#include "controls/img_list.h"
#include "controls/obj_panel.h"
#include "controls/scroll_bar_ex.h"
#include "document/doc_units.h"
#include "document/page_view.h"
#include "document/text_objects.h"
#include "document/template_values.h"
#include "editor/obj_viewer.h"
#include "foundation/charset.h"
#include "foundation/geometry.h"
#include "imaging/jpeg_codec.h"
#include "photos/photo_browser.h"
#include "platform/memo.h"
#include "platform/std_controls.h"
#include "tests/app/album_fixture.h"
#include "tests/support/bitmap_support.h"

#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>

#include <filesystem>

namespace {

namespace fs = std::filesystem;
using appfixture::PumpUntil;

std::string ObjText(const TPxObjRec& obj) {
  std::vector<std::u16string> lines;
  ObjTextToLines(obj.TextInfo.Text, lines, u"");
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + Utf16ToUtf8(lines[i]);
  return text;
}

class EditorFirstDay : public appfixture::AlbumInEditor {
protected:
  // A press on control a at p, moves in ten steps and a release on control
  // b at q (a drag from a palette onto the page).
  static void DragOnto(TControl& a, TPoint p, TControl& b, TPoint q) {
    const QPoint start = At(a, p), end = At(b, q);
    QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= 10; ++i) QTest::mouseMove(Win(), start + (end - start) * i / 10);
    QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, end);
    Settle();
  }
  // The memo's text replaced by typing, as a person does it.
  static void TypeIntoMemo(const QString& text) {
    Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
    Key(Qt::Key_A, Qt::ControlModifier);
    Type(text);
  }
  // A point of the grey area beside the page.
  static TPoint BesidePage() {
    return TPoint{std::max(2, int32_t(PxView.PageRect.Left) / 2), OV().Height() / 2};
  }
  static TFRect Bounds(int32_t obj) { return FPolyBounds(Page().Objs[obj].Poly); }
  static bool InsidePage(const TFRect& b) {
    const float e = 0.001f * Page().Dim.Width;
    return b.Left >= -e && b.Top >= -e && b.Right <= Page().Dim.Width + e && b.Bottom <= Page().Dim.Height + e;
  }
  // Where a page image at 50 dpi differs with and without object obj: the
  // pixels the object puts on the page.
  static TRect DrawnArea(int32_t obj, TPoint& size) {
    TBitmap32 with, without;
    OV().RenderPage(PxDoc->CurPage, nullptr, 50, with, "");
    Page().Objs[obj].Visible = 0;
    OV().RenderPage(PxDoc->CurPage, nullptr, 50, without, "");
    Page().Objs[obj].Visible = 1;
    size = TPoint{with.Width(), with.Height()};
    TRect r{with.Width(), with.Height(), -1, -1};
    for (int32_t y = 0; y < with.Height(); ++y)
      for (int32_t x = 0; x < with.Width(); ++x)
        if (with.Pixel(x, y) != without.Pixel(x, y)) {
          r.Left = std::min(r.Left, x), r.Top = std::min(r.Top, y);
          r.Right = std::max(r.Right, x + 1), r.Bottom = std::max(r.Bottom, y + 1);
        }
    return r;
  }
  static int32_t NewObjectAfter(int32_t before) {
    return PageObjCount(Page()) == before + 1 ? before : -1;
  }
};

// 텍스트 추가 gives a box that fits its words, centred in the view; a long
// centred line added next stays on the page whole, in the page image too.
TEST_F(EditorFirstDay, AddedTextsFitTheirWordsAndStayOnThePage) {
  Click(*E().Btn_Menu_03_Text);
  TypeIntoMemo("Hello");
  int32_t before = PageObjCount(Page());
  Click(*E().Btn_Text_Add);
  const int32_t hello = NewObjectAfter(before);
  ASSERT_GE(hello, 0);
  ASSERT_EQ(Page().Objs[hello].Attr, paText);
  const float font = Page().Objs[hello].TextInfo.FontHeight;
  ASSERT_GT(font, 0);
  const TFRect box = Bounds(hello);
  // One line: about one and a half font heights tall, a few letters wide.
  EXPECT_LT(box.Bottom - box.Top, 2.5f * font);
  EXPECT_GT(box.Bottom - box.Top, 0.8f * font);
  EXPECT_LT(box.Right - box.Left, 8.0f * font);
  const TRect shown = ObjPolyViewRect(PxView, Page(), hello);
  EXPECT_NEAR((shown.Left + shown.Right) / 2, OV().Width() / 2, 3) << "centred where it was added";
  EXPECT_NEAR((shown.Top + shown.Bottom) / 2, OV().Height() / 2, 3);

  // The first text let go (a click beside the page), a long line centred.
  Click(OV(), BesidePage());
  ASSERT_EQ(PxMouseState.Sel.iObj, -1);
  Click(*E().Btn_Align_Center);
  const QString line = QString::fromUtf8("여름 바닷가에서 찍은 사진들을 모두 담았습니다 주문 전에 확인합니다");
  TypeIntoMemo(line);
  before = PageObjCount(Page());
  Click(*E().Btn_Text_Add);
  const int32_t longLine = NewObjectAfter(before);
  ASSERT_GE(longLine, 0);
  EXPECT_EQ(ObjText(Page().Objs[hello]), "Hello") << "the first text kept its words";
  EXPECT_EQ(Page().Objs[longLine].TextInfo.TextAlign, ptaCenter);
  const TFRect wide = Bounds(longLine);
  ASSERT_LT(wide.Right - wide.Left, Page().Dim.Width);
  EXPECT_TRUE(InsidePage(wide)) << wide.Left << "," << wide.Top << " " << wide.Right << "," << wide.Bottom;
  // Its words on the page image: inside the page with room to spare, as wide
  // as most of the box.
  TPoint size{};
  const TRect drawn = DrawnArea(longLine, size);
  ASSERT_LT(drawn.Left, drawn.Right) << "the text shows";
  EXPECT_GT(drawn.Left, 0);
  EXPECT_LT(drawn.Right, size.X);
  const float pxPerUnit = float(size.X) / Page().Dim.Width;
  EXPECT_GT(float(drawn.Right - drawn.Left), 0.6f * (wide.Right - wide.Left) * pxPerUnit);
}

// A shape from 도형 and a photo place from 프레임 come in at a few inches,
// whole on the page.
TEST_F(EditorFirstDay, ShapesFromThePalettesComeInAtAFewInchesOnThePage) {
  for (TBtn* menu : {E().Btn_Menu_06_Shape, E().Btn_Menu_02_Frame}) {
    Click(*menu);
    TImgList& palette = *E().IL_02_Frame;
    ASSERT_TRUE(palette.Widget()->isVisible());
    int tried = 0;
    for (const TImg_Data* item = palette.FirstItem(); item && tried < 3; item = item->Next) {
      if (item->Kind != 1 || item->X == -1000) continue;
      ++tried;
      SCOPED_TRACE(item->Name + " " + item->Hint);
      const TPoint at{int32_t(PxView.PageRect.Left + PxView.PageRect.Right) / 2,
                      int32_t(PxView.PageRect.Top + PxView.PageRect.Bottom) / 2};
      const int32_t before = PageObjCount(Page());
      DragOnto(palette, TPoint{item->X + 20, item->Y + 20 - palette.View().ScrollTop}, OV(), at);
      const int32_t shape = NewObjectAfter(before);
      ASSERT_GE(shape, 0);
      const TFRect b = Bounds(shape);
      const float inch = ConvertUnit(unInch, Page().Dim.Unit, 1, Page().Dim.Dpi);
      EXPECT_LE(b.Right - b.Left, 4 * inch);
      EXPECT_LE(b.Bottom - b.Top, 4 * inch);
      EXPECT_GE(std::max(b.Right - b.Left, b.Bottom - b.Top), 1 * inch);
      EXPECT_TRUE(InsidePage(b));
    }
    EXPECT_EQ(tried, 3);
  }
}

// At the smallest window, 800 x 600, every tab of the left menu and its help
// button are in view, and the top bar shows the title and the price beside
// all its tools, 실행취소 first.
TEST_F(EditorFirstDay, AtEightHundredBySixHundredTheMenusAndTitleAreInView) {
  QWidget* w = form->Widget();
  const QSize was = w->size();
  const int32_t tab = E().MenuButtons[0]->Height(), tool = E().Btn_Menu_Undo->Width();
  w->resize(800, 600);
  Settle();
  ASSERT_LE(w->height(), 600);
  TObjPanel& menu = *E().Op_Menu_00_Base;
  int32_t shown = 0, lastBottom = 0;
  for (TBtn* b : E().MenuButtons) {
    if (b == E().Btn_Menu_13_Help || !b->Visible()) continue;
    ++shown;
    SCOPED_TRACE(b->Name());
    EXPECT_GE(b->Top(), lastBottom) << "no tab over another";
    EXPECT_GE(b->Height(), 36) << "room for its picture and caption";
    lastBottom = b->Top() + b->Height();
  }
  EXPECT_EQ(shown, 12);
  EXPECT_LE(lastBottom, E().Btn_Menu_13_Help->Top());
  EXPECT_LE(E().Btn_Menu_13_Help->Top() + E().Btn_Menu_13_Help->Height(), menu.Height());

  TObjPanel& bar = *E().OP_Body_Menu_Top;
  EXPECT_GE(E().Btn_Menu_Undo->Left(), E().Lbl_AlbumTitle->Left() + 80) << "the title keeps room";
  EXPECT_GE(E().Lbl_AlbumTitle->Width(), 80);
  EXPECT_GE(E().Lbl_Price_Sum->Width(), 80);
  EXPECT_LE(E().Lbl_Price_Sum->Left() + E().Lbl_Price_Sum->Width(), E().Btn_Menu_Undo->Left());
  EXPECT_LE(E().Btn_Menu_Order->Left() + E().Btn_Menu_Order->Width(), bar.Width() + 2);
  // 실행취소 takes a press there.
  Click(*E().Btn_Menu_03_Text);
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Key(Qt::Key_A, Qt::ControlModifier);
  Type("Undo me");
  const int32_t before = PageObjCount(Page());
  Click(*E().Btn_Text_Add);
  ASSERT_EQ(PageObjCount(Page()), before + 1);
  Click(*E().Btn_Menu_Undo);
  EXPECT_EQ(PageObjCount(Page()), before);

  w->resize(was);
  Settle();
  EXPECT_EQ(E().MenuButtons[0]->Height(), tab) << "the sizes of before again";
  EXPECT_EQ(E().Btn_Menu_Undo->Width(), tool);
}

// The photo panel's scroll bar shows its white track beside the thumb, also
// when the folder was listed while the panel was hidden (a restart that
// opens the last folder).
TEST_F(EditorFirstDay, ThePhotoPanelsScrollBarTrackIsWhite) {
  const fs::path photos = dir->Path() / "many";
  fs::create_directories(photos);
  for (int i = 0; i < 40; ++i) {
    const TBitmap32 bmp = testsupport::Noise(120, 90, uint32_t(i + 3));
    char name[16];
    std::snprintf(name, sizeof name, "m%02d.jpg", i);
    ASSERT_TRUE(SaveJpegFile(&bmp, (photos / name).string(), 80));
  }
  Click(*E().Btn_Menu_03_Text);  // the photo panel hidden
  E().ShellTreeHistory(photos.string());
  ASSERT_TRUE(PumpUntil([] { return E().BrowserAll->GetFileCount() == 40; }));
  Settle();
  Click(*E().Btn_Menu_01_Photo);
  TScrollBarEx* bar = nullptr;
  for (int i = 0; i < E().BrowserAll->ComponentCount() && !bar; ++i)
    bar = dynamic_cast<TScrollBarEx*>(E().BrowserAll->Components(i));
  ASSERT_TRUE(bar);
  ASSERT_TRUE(PumpUntil([bar] { return bar->Widget()->isVisible(); }));
  Settle();
  const QImage shot = bar->Widget()->grab().toImage();
  ASSERT_GT(shot.height(), 40);
  // The bottom rows: the thumb sits at the top.
  int white = 0, black = 0;
  for (int y = shot.height() - 20; y < shot.height() - 2; ++y)
    for (int x = 0; x < shot.width(); ++x) {
      const QRgb c = shot.pixel(x, y);
      if (qRed(c) > 240 && qGreen(c) > 240 && qBlue(c) > 240) ++white;
      if (qRed(c) < 16 && qGreen(c) < 16 && qBlue(c) < 16) ++black;
    }
  EXPECT_EQ(black, 0);
  EXPECT_GT(white, 0);
}

}  // namespace
