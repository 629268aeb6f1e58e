// The editor window inside the main window, driven as a person drives it:
// presses, moves, keys and the wheel enter through the window system
// (QWindowSystemInterface), so focus, event filters and the platform layer's
// key routing run as on a desktop. One main window against the bundled shop
// serves every test; each test opens the shop's design afresh.
#include "app/editor_window.h"
#include "app/main_window.h"
#include "app/server_link.h"
#include "controls/btn.h"
#include "controls/flat_combo_box.h"
#include "controls/img_list.h"
#include "controls/scroll_bar_ex.h"
#include "controls/trace_bar.h"
#include "document/page_view.h"
#include "document/template_values.h"
#include "document/text_objects.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "photos/photo_browser.h"
#include "document/picture_store.h"
#include "foundation/charset.h"
#include "foundation/debug_log.h"
#include "foundation/geometry.h"
#include "imaging/jpeg_codec.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/notebook.h"
#include "platform/web_view.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>

#include <filesystem>
#include <memory>

using namespace shoptest;

namespace {

namespace fs = std::filesystem;
using appfixture::PumpUntil;

class EditorByHand : public ::testing::Test {
protected:
  static void SetUpTestSuite() {
    dir = new testsupport::TempDir();
    shop = new TShopProcess();
    if (!appfixture::StartAgainstShop(dir->Path(), *shop)) return;
    form = new TForm_Brevano(nullptr);
    form->SetBounds(0, 0, 1400, 900);
    form->Show();
    const std::string logFile = appfixture::ProgramLogFile();
    if (!PumpUntil([&] {
          return form->StartupDone() &&
                 testsupport::ReadFileBytes(logFile).find("[App] Web:Navi.Complete:") != std::string::npos;
        }, 60000))
      return;
    form->Web->RunScript("document.getElementById('id').value='kim';document.getElementById('pw').value='pw';"
                         "document.getElementById('login').click()");
    home = shop->Base + "/home.html?id=kim&pw=pw";
    ready = Form_Editor && AtHome();
  }
  static void TearDownTestSuite() {
    delete form;
    form = nullptr;
    FinalizeDebugLog();
    delete shop;
    delete dir;
  }
  static bool AtHome() {
    return PumpUntil([] { return form->Web->LocationURL() == home && !form->Web->Busy() && !form->CommandBusy(); },
                     30000);
  }

  // Opens the shop's 11-page album through its download link.
  void SetUp() override {
    ASSERT_TRUE(ready);
    form->ShowPage(0);
    form->NavigateWebURL(home);
    ASSERT_TRUE(AtHome());
    form->Web->RunScript("document.getElementById('download-album01').click()");
    ASSERT_TRUE(PumpUntil([] { return form->ActivePage() == 1 && !form->CommandBusy(); }));
    ASSERT_EQ(OV().CountPages(0), 11);
    Win()->requestActivate();
    ASSERT_TRUE(QTest::qWaitForWindowActive(Win()));
    Settle();
  }

  static TForm_Editor& E() { return *Form_Editor; }
  static TObjViewer& OV() { return *Form_Editor->OV; }
  static QWindow* Win() { return form->Widget()->windowHandle(); }
  static TPxPageRec& Page() { return PxDoc->Pages[PxDoc->CurPage]; }

  // Posted renders and calls run.
  static void Settle() {
    for (int i = 0; i < 10; ++i) {
      QCoreApplication::sendPostedEvents();
      QCoreApplication::processEvents();
    }
  }
  // The point p of control c in the main window's coordinates.
  static QPoint At(TControl& c, TPoint p) {
    QWidget* w = c.Widget();
    return w->mapTo(w->window(), QPoint(p.X, p.Y));
  }
  static TPoint Middle(const TControl& c) { return TPoint{c.Width() / 2, c.Height() / 2}; }
  static void Click(TControl& c, TPoint p) {
    QTest::mouseClick(Win(), Qt::LeftButton, Qt::NoModifier, At(c, p));
    Settle();
  }
  static void Click(TControl& c) { Click(c, Middle(c)); }
  static void Key(Qt::Key key, Qt::KeyboardModifiers mods = Qt::NoModifier) {
    QTest::keyClick(Win(), key, mods);
    Settle();
  }
  // Each character as its key with its text, as a keyboard sends it.
  static void Type(const QString& text) {
    for (QChar ch : text) {
      const char a = ch.unicode() < 128 ? char(ch.toUpper().unicode()) : 0;
      const Qt::Key key = a ? Qt::Key(a) : Qt::Key_unknown;
      QTest::sendKeyEvent(QTest::Click, Win(), key, QString(ch), Qt::NoModifier);
    }
    Settle();
  }
  static void Drag(TControl& c, TPoint from, TPoint to) {
    QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, At(c, from));
    for (int i = 1; i <= 8; ++i)
      QTest::mouseMove(Win(), At(c, TPoint{from.X + (to.X - from.X) * i / 8, from.Y + (to.Y - from.Y) * i / 8}));
    QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, At(c, to));
    Settle();
  }
  static void Wheel(TControl& c, TPoint p, int notches) {
    const QPoint local = At(c, p);
    QWindowSystemInterface::handleWheelEvent(Win(), QPointF(local), QPointF(Win()->mapToGlobal(local)), QPoint(),
                                             QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    Settle();
  }

  // A photo dropped from the file manager into the page's first frame; its
  // object index.
  static int32_t PhotoInFirstFrame() {
    const TBitmap32 bmp = testsupport::Noise(320, 240, 7);
    const std::string file = (dir->Path() / "photo.jpg").string();
    if (!SaveJpegFile(&bmp, file, 90)) return -1;
    int32_t frame = -1;
    for (int32_t o = 0; o < PageObjCount(Page()) && frame < 0; ++o)
      if (Page().Objs[o].Include_Imgs) frame = o;
    if (frame < 0) return -1;
    const TRect r = ObjPolyViewRect(PxView, Page(), frame);
    QMimeData mime;
    mime.setData("text/uri-list", QByteArray::fromStdString("file://" + file + "\r\n"));
    const QPoint at((r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2);
    const Qt::DropActions offered = Qt::CopyAction;
    QDragEnterEvent enter(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(OV().Widget(), &enter);
    QDragMoveEvent over(at, offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(OV().Widget(), &over);
    QDropEvent drop(QPointF(at), offered, &mime, Qt::LeftButton, Qt::NoModifier);
    QCoreApplication::sendEvent(OV().Widget(), &drop);
    if (!PumpUntil([&] { return Page().Objs[frame].PiPs[0].ImgID != -1 || Page().Objs[frame].PiPs[1].ImgID != -1; }))
      return -1;
    Settle();
    return frame;
  }
  // The first point of the zoom slider whose part (TTraceBarBase::HitTest) is
  // `part` and, on the bar, whose value reaches `value`.
  static TPoint SliderPoint(int32_t part, int32_t value = 0) {
    TTraceBarBase& t = *OV().ZoomTrace;
    for (int32_t x = 0; x < t.Width(); ++x)
      for (int32_t y = 0; y < t.Height(); ++y)
        if (t.HitTest(x, y) == part && (part != 2 || t.XToValue(x) >= value)) return TPoint{x, y};
    return TPoint{-1, -1};
  }
  static std::vector<uint8_t> ViewPixels() { return OV().GrabPicture().Pixels; }
  static TPoint ViewCentre(int32_t obj) {
    const TRect r = ObjPolyViewRect(PxView, Page(), obj);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

  static testsupport::TempDir* dir;
  static TShopProcess* shop;
  static TForm_Brevano* form;
  static std::string home;
  static bool ready;
};

testsupport::TempDir* EditorByHand::dir = nullptr;
TShopProcess* EditorByHand::shop = nullptr;
TForm_Brevano* EditorByHand::form = nullptr;
std::string EditorByHand::home;
bool EditorByHand::ready = false;

std::string ObjText(const TPxObjRec& obj) {
  std::vector<std::u16string> lines;
  ObjTextToLines(obj.TextInfo.Text, lines, u"");
  std::string text;
  for (size_t i = 0; i < lines.size(); ++i) text += (i ? "\n" : "") + Utf16ToUtf8(lines[i]);
  return text;
}

TEST_F(EditorByHand, TypedTextGoesIntoTheMemoAndTheAddedTextObject) {
  Click(*E().Btn_Menu_03_Text);
  ASSERT_TRUE(E().Memo_Prop_Txt_Text->Widget()->isVisible());
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Type("Summer 2026");
  EXPECT_EQ(E().Memo_Prop_Txt_Text->Text(), "Summer 2026");

  const int32_t before = PageObjCount(Page());
  Click(*E().Btn_Text_Add);
  ASSERT_EQ(PageObjCount(Page()), before + 1);
  int32_t text = -1;
  for (int32_t o = 0; o < PageObjCount(Page()); ++o)
    if (Page().Objs[o].Attr == paText && ObjText(Page().Objs[o]) == "Summer 2026") text = o;
  ASSERT_GE(text, 0) << "the page holds the typed text";

  // The size box of the selected text takes Delete, digits and Enter (it
  // drops other characters, backspace among them); the text stays.
  ASSERT_EQ(OV().InxObj, text);
  Click(*E().Ed_Txt_Height);
  Key(Qt::Key_Home);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Delete);
  Type("40");
  EXPECT_EQ(E().Ed_Txt_Height->Text(), "40");
  Key(Qt::Key_Return);
  EXPECT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(40), 1e-4);
  EXPECT_EQ(PageObjCount(Page()), before + 1);
}

TEST_F(EditorByHand, KeysInTheAngleBoxTurnTheSelectedPhotoAndDeleteNothing) {
  const int32_t frame = PhotoInFirstFrame();
  ASSERT_GE(frame, 0);
  const int32_t objects = PageObjCount(Page());
  Click(OV(), ViewCentre(frame));
  ASSERT_EQ(OV().InxObj, frame);
  ASSERT_GE(OV().InxPiP, 0);
  const int32_t slot = OV().InxPiP;
  const int32_t id = Page().Objs[frame].PiPs[slot].ImgID;
  ASSERT_NE(id, -1);

  Click(*E().Ed_Img_Angle);
  Key(Qt::Key_End);
  Key(Qt::Key_Backspace);
  Key(Qt::Key_Home);
  Key(Qt::Key_Delete);
  Type("30");
  EXPECT_EQ(E().Ed_Img_Angle->Text(), "30");
  EXPECT_EQ(PageObjCount(Page()), objects);
  EXPECT_EQ(Page().Objs[frame].PiPs[slot].ImgID, id) << "the photo is still in its frame";
  Key(Qt::Key_Return);
  int32_t angle = -1;
  ASSERT_TRUE(OV().GetPiPAngle(frame, slot, angle));
  EXPECT_EQ(angle, 30);
}

TEST_F(EditorByHand, ZoomScrollToTheFarCornerAndFit) {
  TObjViewer& ov = OV();
  // The slider's label shows the zoom of the fitted view, before and after a selection.
  const float fitted = ov.GetZoom();
  EXPECT_EQ(ov.ZoomTrace->Value(), FastRound(fitted));
  const TPoint pageMiddle{int32_t((PxView.PageRect.Left + PxView.PageRect.Right) / 2),
                          int32_t((PxView.PageRect.Top + PxView.PageRect.Bottom) / 2)};
  Click(ov, pageMiddle);
  EXPECT_EQ(ov.ZoomTrace->Value(), FastRound(fitted));
  EXPECT_EQ(ov.GetZoom(), fitted);
  EXPECT_FALSE(ov.VScroll->Widget()->isVisible());
  EXPECT_FALSE(ov.HScroll->Widget()->isVisible());

  // The wheel with the left button held over empty space zooms by 10 % a notch.
  const TPoint below{pageMiddle.X, int32_t(PxView.PageRect.Bottom) + 8};
  QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, At(ov, below));
  Wheel(ov, below, 2);
  QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, At(ov, below));
  Settle();
  EXPECT_NEAR(ov.GetZoom(), fitted * 1.21f, 0.5f);

  // A press on the slider's bar zooms in: the page no longer fits and both bars show.
  const TPoint bar = SliderPoint(2, 250);
  ASSERT_GE(bar.X, 0);
  Click(*ov.ZoomTrace, bar);
  const float zoomed = ov.GetZoom();
  EXPECT_GE(zoomed, 240.0f);
  EXPECT_EQ(ov.ZoomTrace->Value(), FastRound(zoomed));
  ASSERT_TRUE(ov.VScroll->Widget()->isVisible());
  ASSERT_TRUE(ov.HScroll->Widget()->isVisible());

  // Dragging each bar to its end shows the page's far corner.
  TScrollBarEx& v = *ov.VScroll;
  TScrollBarEx& h = *ov.HScroll;
  Drag(v, TPoint{v.Width() / 2, 3}, TPoint{v.Width() / 2, v.Height() - 1});
  Drag(h, TPoint{3, h.Height() / 2}, TPoint{h.Width() - 1, h.Height() / 2});
  EXPECT_NEAR(PxView.VisRect.Bottom, PxView.PageDim.Height, PxView.PageDim.Height * 0.01f);
  EXPECT_NEAR(PxView.VisRect.Right, PxView.PageDim.Width, PxView.PageDim.Width * 0.01f);
  EXPECT_GT(PxView.VisRect.Top, 0);
  EXPECT_GT(PxView.VisRect.Left, 0);
  EXPECT_EQ(ov.GetZoom(), zoomed);

  // The slider's fit button brings back the whole page: the same picture as
  // a fresh fitted view of the page, rulers included.
  const TPoint fit = SliderPoint(4);
  ASSERT_GE(fit.X, 0);
  Click(*ov.ZoomTrace, fit);
  EXPECT_NEAR(ov.GetZoom(), fitted, 0.01f);
  EXPECT_FALSE(ov.VScroll->Widget()->isVisible());
  EXPECT_FALSE(ov.HScroll->Widget()->isVisible());
  EXPECT_EQ(ov.ZoomTrace->Value(), FastRound(fitted));
  const std::vector<uint8_t> afterZoom = ViewPixels();
  ov.GoToPage(PxDoc->CurPage, true, nullptr, nullptr, 0);
  ov.ZoomToFit();
  Settle();
  EXPECT_TRUE(ViewPixels() == afterZoom) << "the fitted view is drawn afresh";
}

TEST_F(EditorByHand, EveryPageHasItsThumbnailInTheStripAndInTheSavedFile) {
  TObjPreviews& strip = *E().Previews;
  ASSERT_EQ(strip.PageCount(), 11);
  for (int32_t p = 0; p < 11; ++p) {
    const TBitmap32* thumb = nullptr;
    ASSERT_TRUE(strip.GetPageBitmap(p, thumb)) << p;
    EXPECT_FALSE(thumb->Empty()) << p;
  }

  struct TThumbSizes final : IQfdThumbs {
    std::vector<TPoint> Sizes;
    bool GetPageBitmap(int32_t, TBitmap32&) override { return false; }
    void AddPage(int32_t, const std::string&, const TBitmap32& thumb, TFPoint, TPxPageAttr) override {
      Sizes.push_back(TPoint{thumb.Width(), thumb.Height()});
    }
  } read;
  const std::string file = (dir->Path() / "saved.qfd").string();
  ASSERT_TRUE(OV().SaveToFile(file, &strip, 2, nullptr, true));
  TObjFileDB store(nullptr);
  uint8_t product = 0;
  ASSERT_TRUE(LoadQfdFile(file, *PxDoc, store, 0, product, nullptr, &read, nullptr));
  ASSERT_EQ(read.Sizes.size(), 11u);
  for (size_t p = 0; p < read.Sizes.size(); ++p) EXPECT_GT(read.Sizes[p].X * read.Sizes[p].Y, 0) << p;
}

// The frame and shape palette shows each template object as a picture: the
// cells hold more than the background, and the item dragged from one lands on
// the page.
TEST_F(EditorByHand, FramePaletteShowsItsItemsAndOneDragsOntoThePage) {
  Click(*E().Btn_Menu_02_Frame);
  TImgList& palette = *E().IL_02_Frame;
  ASSERT_TRUE(palette.Widget()->isVisible());
  const TControl::TGrabbedPicture shown = palette.GrabPicture();
  ASSERT_GT(shown.Width, 0);
  int32_t items = 0, drawn = 0;
  const TImg_Data* first = nullptr;
  for (const TImg_Data* d = palette.FirstItem(); d; d = d->Next) {
    if (d->Kind != 1 || d->Y + d->Bitmap.Height() > shown.Height) continue;
    if (!first) first = d;
    ++items;
    int32_t marked = 0;
    for (int32_t y = d->Y; y < d->Y + d->Bitmap.Height(); ++y)
      for (int32_t x = d->X; x < d->X + d->Bitmap.Width() && x < shown.Width; ++x) {
        const uint8_t* px = &shown.Pixels[(size_t(y) * size_t(shown.Width) + size_t(x)) * 4];
        if (px[0] < 200 || px[1] < 200 || px[2] < 200) ++marked;
      }
    if (marked > 20) ++drawn;
  }
  ASSERT_GT(items, 4);
  EXPECT_EQ(drawn, items) << "every visible item shows its picture";

  ASSERT_TRUE(first);
  const int32_t before = PageObjCount(Page());
  const TPoint from{first->X + first->Bitmap.Width() / 2, first->Y + first->Bitmap.Height() / 2};
  const QPoint start = At(palette, from);
  const QPoint end = At(OV(), Middle(OV()));
  QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, start);
  for (int i = 1; i <= 8; ++i) QTest::mouseMove(Win(), start + (end - start) * i / 8);
  QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, end);
  Settle();
  EXPECT_EQ(PageObjCount(Page()), before + 1);
}

// A photo dragged from the browser whose first move after the press jumps
// far (here straight onto the page) still starts the drag and drops there.
TEST_F(EditorByHand, PhotoDragWithALongFirstMoveDropsOnThePage) {
  const fs::path folder = dir->Path() / "drag photos";
  fs::create_directories(folder);
  for (int i = 0; i < 2; ++i) {
    const TBitmap32 bmp = testsupport::Noise(320, 240, 11 + i);
    ASSERT_TRUE(SaveJpegFile(&bmp, (folder / ("p" + std::to_string(i) + ".jpg")).string(), 90));
  }
  Click(*E().Btn_Menu_01_Photo);
  TPhoto_Browser& browser = *E().BrowserAll;
  browser.RequestDirectory(folder.string());
  ASSERT_TRUE(PumpUntil([&] { return browser.ImgDB().Count == 2 && browser.Busy() == VCL_PhotoBrowser::osIdle; }));
  Settle();
  ASSERT_TRUE(browser.Widget()->isVisible());
  auto filled = [] {
    int32_t n = 0;
    for (int32_t o = 0; o < PageObjCount(Page()); ++o)
      for (int32_t k = 0; k <= Page().Objs[o].PiPMax && k < PxMaxPiPs; ++k) n += Page().Objs[o].PiPs[k].ImgID != -1;
    return n;
  };
  const int32_t before = filled();
  const int32_t objects = PageObjCount(Page());
  const TImgDBEntry& e = browser.ImgDB().Items[1];
  const TPoint cell{e.Cell.X + browser.ThumbSize() / 2, e.Cell.Y + browser.ThumbSize() / 2 - browser.GridScroll().ScrollPos};
  const QPoint start = At(browser, cell);
  const QPoint end = At(OV(), Middle(OV()));
  QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, start);
  Settle();
  for (int i = 0; i < 3; ++i) QTest::mouseMove(Win(), end + QPoint(i * 4, 0));
  QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, end + QPoint(8, 0));
  Settle();
  EXPECT_TRUE(PumpUntil([&] { return filled() > before || PageObjCount(Page()) > objects; }, 5000))
      << "the photo lands on the page";
}

// The text menu starts a new text: the box shows its placeholder again (new
// typing replaces the last text instead of joining it), and the font box
// lists each face once.
TEST_F(EditorByHand, TextMenuResetsTheTextBoxAndTheFontBoxListsEachFaceOnce) {
  Click(*E().Btn_Menu_03_Text);
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Type("First");
  ASSERT_EQ(E().Memo_Prop_Txt_Text->Text(), "First");
  Click(*E().Btn_Menu_01_Photo);
  Click(*E().Btn_Menu_03_Text);
  EXPECT_EQ(E().Memo_Prop_Txt_Text->Text(), "글자를 입력하세요");
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Type("Second");
  EXPECT_EQ(E().Memo_Prop_Txt_Text->Text(), "Second");

  int32_t barun = 0;
  for (const std::string& item : E().CB_Prop_Txt_Font->Items()) barun += item == "나눔바른고딕";
  EXPECT_EQ(barun, 1);
}

}  // namespace
