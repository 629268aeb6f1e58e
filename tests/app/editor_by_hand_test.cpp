// The editor window inside the main window, driven as a person drives it:
// presses, moves, keys and the wheel enter through the window system
// (QWindowSystemInterface), so focus, event filters and the platform layer's
// key routing run as on a desktop. One main window against the bundled shop
// serves every test; each test opens the shop's design afresh.
#include "app/dialogs/preview_window.h"
#include "app/editor/render.h"
#include "app/editor/window.h"
#include "app/main_window.h"
#include "app/shop/server_link.h"
#include "app/title_bar.h"
#include "controls/btn.h"
#include "controls/flat_combo_box.h"
#include "controls/img_list.h"
#include "controls/obj_panel.h"
#include "controls/picker_color.h"
#include "controls/scroll_bar_ex.h"
#include "controls/trace_bar.h"
#include "document/page_view.h"
#include "document/template_values.h"
#include "document/text_objects.h"
#include "editor/obj_layer_list.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "editor/qfd_file.h"
#include "photos/photo_browser.h"
#include "document/picture_store.h"
#include "foundation/charset.h"
#include "foundation/debug_log.h"
#include "foundation/geometry.h"
#include "foundation/text_routines.h"
#include "imaging/correction_library.h"
#include "imaging/jpeg_codec.h"
#include "photos/photo_browser.h"
#include "platform/application.h"
#include "platform/edit.h"
#include "platform/memo.h"
#include "platform/notebook.h"
#include "platform/web_view.h"
#include "tests/app/logged_in_fixture.h"
#include "tests/editor/qfd_old_fixture.h"
#include "tests/app/pump_fixture.h"
#include "tests/app/shop_fixture.h"
#include "tests/app/album_fixture.h"
#include "tests/server/shop_process.h"
#include "tests/support/bitmap_support.h"
#include "tests/support/message_box_hook.h"
#include "tests/support/test_support.h"

#include <QCoreApplication>
#include <QDropEvent>
#include <QMimeData>
#include <QTest>
#include <QTimer>
#include <QWidget>
#include <QWindow>
#include <gtest/gtest.h>
#include <qpa/qwindowsysteminterface.h>
#include <httplib.h>

#include <array>
#include <cstring>
#include <filesystem>
#include <functional>
#include <map>
#include <thread>
#include <memory>

using namespace shoptest;

namespace {

namespace fs = std::filesystem;
using appfixture::PumpUntil;

class EditorByHand : public appfixture::AlbumInEditor {
protected:
  static void Drag(TControl& c, TPoint from, TPoint to) {
    QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, At(c, from));
    for (int i = 1; i <= 8; ++i)
      QTest::mouseMove(Win(), At(c, TPoint{from.X + (to.X - from.X) * i / 8, from.Y + (to.Y - from.Y) * i / 8}));
    QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, At(c, to));
    Settle();
  }
  // A press on control a at p, moves in eight steps and a release on
  // control b at q (a drag from a palette or the browser onto the page).
  static void DragOnto(TControl& a, TPoint p, TControl& b, TPoint q) {
    const QPoint start = At(a, p), end = At(b, q);
    QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, start);
    for (int i = 1; i <= 8; ++i) QTest::mouseMove(Win(), start + (end - start) * i / 8);
    QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, end);
    Settle();
  }
  static void Wheel(TControl& c, TPoint p, int notches) {
    const QPoint local = At(c, p);
    QWindowSystemInterface::handleWheelEvent(Win(), QPointF(local), QPointF(Win()->mapToGlobal(local)), QPoint(),
                                             QPoint(0, 120 * notches));
    QWindowSystemInterface::flushWindowSystemEvents();
    Settle();
  }

  // A folder of n photos made by make(i), browsed in the photo panel and
  // put into the design by 사진 자동 담기; false when the panel did not list them.
  static bool AutoFillFrom(const char* folder, int n, const std::function<TBitmap32(int)>& make) {
    const fs::path photos = dir->Path() / folder;
    fs::create_directories(photos);
    for (int i = 0; i < n; ++i) {
      const TBitmap32 bmp = make(i);
      char name[16];
      std::snprintf(name, sizeof name, "p%02d.jpg", i);
      if (!SaveJpegFile(&bmp, (photos / name).string(), 90)) return false;
    }
    Click(*E().Btn_Menu_01_Photo);
    E().ShellTreeHistory(photos.string());
    if (!PumpUntil([n] { return E().BrowserAll->GetFileCount() == n; })) return false;
    Click(*E().Btn_Xfer);
    Settle();
    return true;
  }
  // A photo dropped from the file manager into the page's first frame; its
  // object index.
  static int32_t PhotoInFirstFrame() {
    int32_t frame = -1;
    for (int32_t o = 0; o < PageObjCount(Page()) && frame < 0; ++o)
      if (Page().Objs[o].Include_Imgs) frame = o;
    return frame < 0 ? -1 : PhotoInFrame(frame);
  }
  static int32_t PhotoInFrame(int32_t frame) {
    const TBitmap32 bmp = testsupport::Noise(320, 240, 7);
    const std::string file = (dir->Path() / "photo.jpg").string();
    if (!SaveJpegFile(&bmp, file, 90)) return -1;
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
  // The middle of the strip's thumbnail of a page.
  static TPoint StripPoint(int32_t page) {
    TObjPreviews& strip = *E().Previews;
    for (const TPvPage& e : strip.Pages())
      if (e.Index == page)
        return TPoint{(e.Box.Left + e.Box.Right) / 2 + strip.OffsetXY - strip.Scroll(),
                      (e.Box.Top + e.Box.Bottom) / 2 + strip.OffsetXY};
    ADD_FAILURE() << "no thumbnail of page " << page;
    return TPoint{0, 0};
  }
  static void ClickStripPage(int32_t page) { Click(*E().Previews, StripPoint(page)); }
  // What a page holds: each object's kind, place and pictures.
  static std::string PageContent(int32_t page) {
    const TPxPageRec& p = PxDoc->Pages[page];
    std::string s = std::to_string(PageObjCount(p)) + ":";
    for (int32_t o = 0; o < PageObjCount(p); ++o) {
      const TPxObjRec& obj = p.Objs[o];
      s += " " + std::to_string(obj.Attr) + "@" + std::to_string(FastRound(obj.CtrlPt.X * 100)) + "," +
           std::to_string(FastRound(obj.CtrlPt.Y * 100));
      for (int32_t k = 0; k <= ObjPiPMax(obj); ++k) s += "/" + std::to_string(obj.PiPs[k].ImgID);
    }
    return s;
  }
  static std::vector<uint8_t> ViewPixels() { return OV().GrabPicture().Pixels; }
  static TPoint ViewCentre(int32_t obj) {
    const TRect r = ObjPolyViewRect(PxView, Page(), obj);
    return TPoint{(r.Left + r.Right) / 2, (r.Top + r.Bottom) / 2};
  }

};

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

  // Another page chosen in the strip: the memo asks for a text again.
  const int32_t from = OV().GetCurPage();
  ClickStripPage(from == 2 ? 3 : 2);
  ASSERT_NE(OV().GetCurPage(), from);
  EXPECT_EQ(E().Memo_Prop_Txt_Text->Text(), "글자를 입력하세요");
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

// Each way of changing the page starts the new page with an empty undo
// ring: the undo button is hidden, and pressing where it sits changes
// neither page.
TEST_F(EditorByHand, UndoRightAfterAPageChangeKeepsThePage) {
  struct TWay {
    const char* Name;
    std::function<void()> Go;
  };
  const TWay ways[] = {
      {"strip", [] { ClickStripPage(3); }},
      {"next button", [] { Click(*E().Btn_Page_Next); }},
      {"previous button", [] { Click(*E().Btn_Page_Prev); }},
      {"add", [] { Click(*E().Btn_Page_Add); }},
      {"copy", [] { Click(*E().Btn_Page_Copy); }},
      {"delete", [] { Click(*E().Btn_Page_Del); }},
      {"swap in the strip", [] { Drag(*E().Previews, StripPoint(2), StripPoint(4)); }},
  };
  for (const TWay& way : ways) {
    SCOPED_TRACE(way.Name);
    ClickStripPage(2);
    ASSERT_EQ(OV().GetCurPage(), 2);
    ASSERT_GE(PhotoInFirstFrame(), 0);
    ASSERT_TRUE(E().Btn_Menu_Undo->Visible()) << "the drop is one undo step";
    const int32_t pages = OV().CountPages(0);
    std::vector<std::string> before;
    for (int32_t p = 0; p < pages; ++p) before.push_back(PageContent(p));
    way.Go();
    const int32_t now = OV().GetCurPage();
    const std::string arrived = PageContent(now);
    ASSERT_TRUE(now != 2 || arrived != before[2]) << "the page changed";
    EXPECT_FALSE(E().Btn_Menu_Undo->Visible());
    Click(*E().Btn_Menu_Undo);
    EXPECT_EQ(PageContent(now), arrived);
    if (now != 2 && OV().CountPages(0) == pages && PageContent(now) != before[2]) {
      EXPECT_EQ(PageContent(2), before[2]);
    }
  }
}

// The mean difference of the colour bytes of two pictures of one size
// (255 for pictures of different sizes).
double MeanDifference(const TBitmap32& a, const TBitmap32& b) {
  if (a.Width() != b.Width() || a.Height() != b.Height() || a.Empty()) return 255;
  int64_t off = 0;
  for (int32_t y = 0; y < a.Height(); ++y)
    for (int32_t x = 0; x < a.Width(); ++x)
      for (int c = 0; c < 3; ++c)
        off += std::abs(int((a.Pixel(x, y) >> (8 * c)) & 255) - int((b.Pixel(x, y) >> (8 * c)) & 255));
  return double(off) / (3.0 * a.Width() * a.Height());
}

// After 사진 자동 담기 every strip thumbnail, and every thumbnail the saved
// design holds, shows its page as it is.
// Undo pressed while the auto-fill still runs is held back: every photo of
// the fill stays placed.
TEST_F(EditorByHand, UndoPressedDuringTheAutoFillKeepsItsPhotos) {
  const fs::path photos = dir->Path() / "ten";
  fs::create_directories(photos);
  for (int i = 0; i < 10; ++i) {
    const TBitmap32 bmp = testsupport::Flat(200 + 8 * i, 150, testsupport::Px(uint8_t(20 * i), 90, 200, 255));
    char name[16];
    std::snprintf(name, sizeof name, "u%02d.jpg", i);
    ASSERT_TRUE(SaveJpegFile(&bmp, (photos / name).string(), 90));
  }
  Click(*E().Btn_Menu_01_Photo);
  E().ShellTreeHistory(photos.string());
  ASSERT_TRUE(PumpUntil([] { return E().BrowserAll->GetFileCount() == 10; }));
  // Undo asked for each time the fill (its button greyed) lets messages
  // through: on the undo button once it shows, by Ctrl+Z before.
  int32_t presses = 0;
  QTimer presser;
  QObject::connect(&presser, &QTimer::timeout, [&] {
    if (E().Btn_Xfer->Enabled()) return;
    ++presses;
    if (E().Btn_Menu_Undo->Visible()) Click(*E().Btn_Menu_Undo);
    else Key(Qt::Key_Z, Qt::ControlModifier);
  });
  presser.start(0);
  Click(*E().Btn_Xfer);
  presser.stop();
  Settle();
  int32_t total = 0;
  EXPECT_GT(presses, 0);
  EXPECT_EQ(OV().CountPlacedImages(total), 10);
}

// The window resized after an automatic fill: the view and the strip draw
// the filled pages again at the new sizes.
TEST_F(EditorByHand, AutoFillThenTheWindowResizedAndPagesChanged) {
  ASSERT_TRUE(AutoFillFrom("resize", 20, [](int i) { return testsupport::Noise(400 + 8 * i, 300, uint32_t(i + 1)); }));
  QWidget* w = form->Widget();
  const QSize before = w->size();
  for (int round = 0; round < 4; ++round) {
    w->resize(before.width() + 200 * (round % 2 ? -1 : 1), before.height() + 100 * (round % 2 ? -1 : 1));
    Settle();
    Key(Qt::Key_Right);
    Settle();
  }
  w->resize(before);
  Settle();
  ASSERT_TRUE(Form_Editor);
}

TEST_F(EditorByHand, AutoFillLeavesEveryThumbnailEqualToItsPage) {
  ASSERT_TRUE(AutoFillFrom("seventeen", 17, [](int i) {
    return testsupport::Flat(200 + 8 * i, 150, testsupport::Px(uint8_t(15 * i), 200, uint8_t(250 - 9 * i), 255));
  }));
  int32_t placed = 0, total = 0;
  placed = OV().CountPlacedImages(total);
  ASSERT_EQ(placed, 17);

  TObjPreviews& strip = *E().Previews;
  const int32_t pages = OV().CountPages(0);
  std::vector<TBitmap32> shown(static_cast<size_t>(pages));
  for (int32_t p = 0; p < pages; ++p) {
    const TBitmap32* thumb = nullptr;
    ASSERT_TRUE(strip.GetPageBitmap(p, thumb)) << p;
    shown[static_cast<size_t>(p)] = *thumb;
  }
  struct TThumbs final : IQfdThumbs {
    std::vector<TBitmap32> Read;
    bool GetPageBitmap(int32_t, TBitmap32&) override { return false; }
    void AddPage(int32_t, const std::string&, const TBitmap32& thumb, TFPoint, TPxPageAttr) override {
      Read.push_back(thumb);
    }
  } saved;
  const std::string file = (dir->Path() / "filled.qfd").string();
  ASSERT_TRUE(OV().SaveToFile(file, &strip, 2, nullptr, true));
  {
    TObjFileDB store(nullptr);
    auto doc = std::make_unique<TPxDocRec>();
    uint8_t product = 0;
    ASSERT_TRUE(LoadQfdFile(file, *doc, store, 0, product, nullptr, &saved, nullptr));
  }
  ASSERT_EQ(saved.Read.size(), static_cast<size_t>(pages));
  for (int32_t p = 0; p < pages; ++p) {
    OV().GoToPage(p, true, nullptr, nullptr, 1);
    TBitmap32 now;
    OV().RenderPageThumb(TPoint{OV().PreviewDim, OV().PreviewDim}, now);
    EXPECT_LT(MeanDifference(shown[static_cast<size_t>(p)], now), 2) << "strip, page " << p;
    // The file keeps its thumbnails as JPEG.
    EXPECT_LT(MeanDifference(saved.Read[static_cast<size_t>(p)], now), 2) << "saved, page " << p;
  }
}

// The mean blue, green and red of the part r of a top-down BGRA picture.
std::array<double, 3> RegionMean(const uint8_t* pixels, int32_t width, int32_t height, TRect r) {
  double sum[3] = {0, 0, 0};
  int64_t n = 0;
  for (int32_t y = std::max(0, r.Top); y < std::min(height, r.Bottom); ++y)
    for (int32_t x = std::max(0, r.Left); x < std::min(width, r.Right); ++x, ++n)
      for (int c = 0; c < 3; ++c) sum[c] += pixels[(size_t(y) * size_t(width) + size_t(x)) * 4 + size_t(c)];
  if (n == 0) return {-1, -1, -1};
  return {sum[0] / double(n), sum[1] / double(n), sum[2] / double(n)};
}
std::array<double, 3> RegionMean(const TBitmap32& b, TRect r) {
  std::vector<uint8_t> rows(size_t(b.Width()) * size_t(b.Height()) * 4);
  for (int32_t y = 0; y < b.Height(); ++y)
    std::memcpy(&rows[size_t(y) * size_t(b.Width()) * 4], b.ScanLine(y), size_t(b.Width()) * 4);
  return RegionMean(rows.data(), b.Width(), b.Height(), r);
}

// Photos placed by the auto-fill carry the automatic correction: the page
// editor, the strip's thumbnail and the full-page preview show the photos as
// the page image has them, right after the fill (pictures decoded at full
// size, the fill's own reduced copies) and after a page image was made
// (reduced decoding).
TEST_F(EditorByHand, AutoFilledPhotosShowTheCorrectionOfThePageImage) {
  // The program writes the library out at start-up (its engines), the fixture's folders are not set.
  ASSERT_TRUE(InstallPerfectlyClear(dir->Path().string() + "/"));
  struct TUnload {
    ~TUnload() { UnloadPerfectlyClear(); }
  } unload;
  // Dim photos with a red cast: a neutral ramp from near-black, a block of
  // colour in the middle.
  ASSERT_TRUE(AutoFillFrom("corrected", 3, [](int i) {
    const int32_t w = 1800 + 40 * i, h = 1350;
    TBitmap32 b(w, h);
    const int colour[3][3] = {{150, 90, 40}, {60, 100, 140}, {120, 130, 60}};
    for (int32_t y = 0; y < h; ++y)
      for (int32_t x = 0; x < w; ++x) {
        int r = 12 + 120 * y / h, g = r, bl = r;
        if (x > w * 3 / 10 && x < w * 7 / 10 && y > h * 3 / 10 && y < h * 7 / 10)
          r = colour[i][0], g = colour[i][1], bl = colour[i][2];
        b.Pixel(x, y) = testsupport::Px(uint8_t(bl), uint8_t(g), uint8_t(std::min(255, r + 22)), 255);
      }
    return b;
  }));
  int32_t page = -1;
  std::vector<int32_t> frames;
  for (int32_t p = 0; p < OV().CountPages(0) && page < 0; ++p)
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[p]); ++o) {
      const TPxObjRec& obj = PxDoc->Pages[p].Objs[o];
      if (obj.Include_Imgs && obj.PiPs[0].ImgID != -1 && obj.PiPs[0].Efts.AutoRetouch == 1) {
        page = p;
        frames.push_back(o);
      }
    }
  ASSERT_GE(page, 0) << "a corrected photo was placed";
  OV().GoToPage(page, true, nullptr, nullptr, 1);
  Settle();

  // Inner parts of the frames: the middle block and the ramp above it, as
  // shares of the page.
  std::vector<TFRect> parts;
  const TFRect pageRect = PxView.PageRect;
  const float pw = pageRect.Right - pageRect.Left, ph = pageRect.Bottom - pageRect.Top;
  for (const int32_t o : frames) {
    const TRect r = ObjPolyViewRect(PxView, Page(), o);
    const float cx = float(r.Left + r.Right) / 2, cy = float(r.Top + r.Bottom) / 2;
    const float w = float(r.Right - r.Left), h = float(r.Bottom - r.Top);
    // Left of the middle, clear of the view's guides along the spine.
    for (const float dy : {0.0f, -0.3f}) {
      const TFRect v{cx - 0.16f * w, cy + (dy - 0.04f) * h, cx - 0.08f * w, cy + (dy + 0.04f) * h};
      parts.push_back({(v.Left - pageRect.Left) / pw, (v.Top - pageRect.Top) / ph, (v.Right - pageRect.Left) / pw,
                       (v.Bottom - pageRect.Top) / ph});
    }
  }
  using TMeans = std::vector<std::array<double, 3>>;
  // The parts within the page's place frame (in pixels) of a picture.
  auto place = [](const TFRect& share, const TFRect& frame) {
    const float fw = frame.Right - frame.Left, fh = frame.Bottom - frame.Top;
    return TRect{int32_t(frame.Left + share.Left * fw + 0.5f), int32_t(frame.Top + share.Top * fh + 0.5f),
                 int32_t(frame.Left + share.Right * fw + 0.5f), int32_t(frame.Top + share.Bottom * fh + 0.5f)};
  };
  auto ofBitmap = [&](const TBitmap32& b) {
    TMeans m;
    for (const TFRect& share : parts)
      m.push_back(RegionMean(b, place(share, TFRect{0, 0, float(b.Width()), float(b.Height())})));
    return m;
  };
  auto ofView = [&] {
    const auto g = OV().GrabPicture();
    TMeans m;
    for (const TFRect& share : parts)
      m.push_back(RegionMean(g.Pixels.data(), g.Width, g.Height, place(share, PxView.PageRect)));
    return m;
  };
  auto ofStrip = [&] {
    const TBitmap32* thumb = nullptr;
    EXPECT_TRUE(E().Previews->GetPageBitmap(page, thumb));
    return thumb ? ofBitmap(*thumb) : TMeans(parts.size(), {-1, -1, -1});
  };
  auto same = [&](const char* what, const TMeans& got, const TMeans& want, double within) {
    for (size_t i = 0; i < parts.size(); ++i)
      for (size_t c = 0; c < 3; ++c)
        EXPECT_NEAR(got[i][c], want[i][c], within) << what << ", part " << i << ", channel " << c;
  };
  const TMeans viewAfterFill = ofView(), stripAfterFill = ofStrip();

  // The page image, made as the page images of an order are.
  TBitmap32 image;
  {
    TViewerPages pages(OV(), E().Previews, nullptr);
    pages.BeginRender(false);
    pages.RenderPage(page, image);
    pages.EndRender(true);
  }
  ASSERT_FALSE(image.Empty());
  const TMeans printed = ofBitmap(image);
  EXPECT_GT(std::abs(printed[0][2] - printed[0][0]), 20.0) << "the middle block keeps a colour";

  same("view after the fill", viewAfterFill, printed, 3.0);
  same("strip after the fill", stripAfterFill, printed, 4.0);
  // Reduced decoding is on after the run.
  OV().GoToPage(page, true, nullptr, nullptr, 1);
  Settle();
  same("view after the page image", ofView(), printed, 3.0);
  same("strip after the page image", ofStrip(), printed, 4.0);

  // The full-page preview shows the page editor in preview mode.
  TMeans preview;
  Application.PostCall(nullptr, [&] {
    if (!Form_Dlg_Preview) return;
    Settle();
    // The preview lays the page out anew.
    const auto g = OV().GrabPicture();
    for (const TFRect& share : parts)
      preview.push_back(RegionMean(g.Pixels.data(), g.Width, g.Height, place(share, PxView.PageRect)));
    char16_t esc = 27;
    Form_Dlg_Preview->KeyPress(esc);
  });
  Click(*E().Btn_Menu_Preview, Middle(*E().Btn_Menu_Preview));
  ASSERT_EQ(preview.size(), parts.size()) << "the preview opened";
  same("preview", preview, printed, 3.0);
}

// Each finished change of a text from the text panel is one undo step: the
// size typed into the size box, a face picked from the font box and a colour
// from the colour grid; a photo dropped afterwards is undone alone.
TEST_F(EditorByHand, EachTextFormattingIsOneUndoStep) {
  Click(*E().Btn_Menu_03_Text);
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Key(Qt::Key_A, Qt::ControlModifier);
  Type("Hello");
  Click(*E().Btn_Text_Add);
  const int32_t text = OV().InxObj;
  ASSERT_GE(text, 0);
  ASSERT_EQ(Page().Objs[text].Attr, paText);
  const TPxObjRec plain = Page().Objs[text];

  Click(*E().Ed_Txt_Height);
  Key(Qt::Key_Home);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Delete);
  Type("60");
  Key(Qt::Key_Return);
  ASSERT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(60), 1e-4);

  TFlatComboBox& fonts = *E().CB_Prop_Txt_Font;
  ASSERT_GE(fonts.Items().size(), 2u);
  Click(fonts);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  const std::string face = ShortStrText(Page().Objs[text].TextInfo.FontName);
  ASSERT_NE(face, ShortStrText(plain.TextInfo.FontName));

  TPickerColor& colours = *E().PC_FontColor;
  Click(colours, TPoint{5, 5});
  QWindow* grid = colours.Grid()->Widget()->window()->windowHandle();
  ASSERT_TRUE(grid && grid->isVisible());
  QTest::mouseMove(grid, QPoint(5, 5));
  QTest::mouseClick(grid, Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
  Settle();
  const TColor red = Page().Objs[text].Color;
  ASSERT_NE(red, plain.Color);

  ASSERT_GE(PhotoInFirstFrame(), 0);
  Click(*E().Btn_Menu_Undo);
  for (int32_t o = 0; o < PageObjCount(Page()); ++o) {
    if (Page().Objs[o].Include_Imgs) {
      EXPECT_EQ(Page().Objs[o].PiPs[0].ImgID, -1) << "the drop is undone";
    }
  }
  EXPECT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(60), 1e-4);
  EXPECT_EQ(ShortStrText(Page().Objs[text].TextInfo.FontName), face);
  EXPECT_EQ(Page().Objs[text].Color, red);
  Click(*E().Btn_Menu_Undo);
  EXPECT_EQ(ShortStrText(Page().Objs[text].TextInfo.FontName), face);
  EXPECT_EQ(Page().Objs[text].Color, plain.Color) << "the colour is undone alone";
}

// What is typed into the memo for the selected text is one undo step, taken
// when the memo is left.
TEST_F(EditorByHand, TypingIntoTheMemoIsOneUndoStep) {
  Click(*E().Btn_Menu_03_Text);
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Key(Qt::Key_A, Qt::ControlModifier);
  Type("Hello");
  Click(*E().Btn_Text_Add);
  const int32_t text = OV().InxObj;
  ASSERT_GE(text, 0);
  Click(*E().Memo_Prop_Txt_Text, TPoint{150, 12});
  Key(Qt::Key_End);
  Type(" world");
  ASSERT_EQ(ObjText(Page().Objs[text]), "Hello world");
  // Straight from the memo into the size box, which takes the keys.
  Click(*E().Ed_Txt_Height);
  Key(Qt::Key_Home);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Delete);
  Type("30");
  Key(Qt::Key_Return);
  ASSERT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(30), 1e-4);
  Click(*E().Btn_Menu_Undo);
  EXPECT_EQ(ObjText(Page().Objs[text]), "Hello world");
  EXPECT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(25), 1e-4);
  Click(*E().Btn_Menu_Undo);
  ASSERT_EQ(Page().Objs[text].Attr, paText);
  EXPECT_EQ(ObjText(Page().Objs[text]), "Hello");
}

// After an undo or redo the text panel shows the selected text as it now
// is, so that leaving the size box afterwards writes no old size back.
TEST_F(EditorByHand, UndoAndRedoReloadTheTextPanelFromTheText) {
  Click(*E().Btn_Menu_03_Text);
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Type("Hello");
  Click(*E().Btn_Text_Add);
  const int32_t text = OV().InxObj;
  ASSERT_GE(text, 0);
  ASSERT_EQ(Page().Objs[text].Attr, paText);
  const std::string face = ShortStrText(Page().Objs[text].TextInfo.FontName);
  Click(*E().Ed_Txt_Height);
  Key(Qt::Key_Home);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Delete);
  Type("15");
  Key(Qt::Key_Return);
  ASSERT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(15), 1e-4);
  ASSERT_GE(E().CB_Prop_Txt_Font->Items().size(), 2u);
  Click(*E().CB_Prop_Txt_Font);
  Key(Qt::Key_Down);
  Key(Qt::Key_Return);
  const std::string next = ShortStrText(Page().Objs[text].TextInfo.FontName);
  ASSERT_NE(next, face);

  Click(*E().Btn_Menu_Undo);
  ASSERT_EQ(ShortStrText(Page().Objs[text].TextInfo.FontName), face);
  EXPECT_EQ(Trim(E().CB_Prop_Txt_Font->Text()), face);
  Click(*E().Btn_Menu_Undo);
  ASSERT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(25), 1e-4);
  EXPECT_EQ(E().Ed_Txt_Height->Text(), "25");
  Click(*E().Btn_Menu_Redo);
  EXPECT_EQ(E().Ed_Txt_Height->Text(), "15");
  Click(*E().Btn_Menu_Undo);
  // The focus leaves the size box for the grey beside the page.
  Click(*E().Ed_Txt_Height);
  Click(OV(), TPoint{int32_t(PxView.PageRect.Right) + 8, int32_t(PxView.PageRect.Top + PxView.PageRect.Bottom) / 2});
  ASSERT_TRUE(OV().Widget()->hasFocus());
  EXPECT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(25), 1e-4);
}

// Leaving the size box with the size the text already has is no change: the
// text's box stays where it is and no undo step is taken.
TEST_F(EditorByHand, LeavingTheSizeBoxUnchangedLeavesTheText) {
  Click(*E().Btn_Menu_03_Text);
  Click(*E().Memo_Prop_Txt_Text, TPoint{30, 12});
  Type("Hello");
  Click(*E().Btn_Text_Add);
  const int32_t text = OV().InxObj;
  ASSERT_GE(text, 0);
  Click(*E().Ed_Txt_Height);
  Key(Qt::Key_Home);
  for (int i = 0; i < 3; ++i) Key(Qt::Key_Delete);
  Type("20");
  Key(Qt::Key_Return);
  ASSERT_NEAR(Page().Objs[text].TextInfo.FontHeight, PointsToInch(20), 1e-4);
  // Turned by its knob.
  Click(OV(), ViewCentre(text));
  TPoint knob{-1, -1};
  for (int32_t y = 2; y < OV().Height() - 2 && knob.X < 0; y += 2)
    for (int32_t x = 2; x < OV().Width() - 2 && knob.X < 0; x += 2) {
      TPxHitInfo hit{};
      HitTest(TFPoint{float(x), float(y)}, PxView, Page(), hit, 0);
      if (hit.Sel.iObj == text && hit.Sel.Rgn == srRotaObj) knob = TPoint{x, y};
    }
  ASSERT_GE(knob.X, 0);
  Drag(OV(), knob, TPoint{knob.X + 40, knob.Y + 25});
  ASSERT_GT(std::fabs(Page().Objs[text].Angle), 1.0f);
  const TRect page{int32_t(PxView.PageRect.Left), int32_t(PxView.PageRect.Top), int32_t(PxView.PageRect.Right),
                   int32_t(PxView.PageRect.Bottom)};
  const TPoint beside{page.Right + 8, (page.Top + page.Bottom) / 2};
  for (int round = 0; round < 3; ++round) {
    SCOPED_TRACE(round);
    // A press off the middle moves the text's turning centre.
    const TPoint mid = ViewCentre(text);
    Click(OV(), TPoint{mid.X + 2 * round - 2, mid.Y + round - 1});
    ASSERT_EQ(OV().InxObj, text);
    Click(*E().Ed_Txt_Height);
    const TFPoly poly = Page().Objs[text].Poly;
    const int32_t at = PxPageUndo->Position, count = PxPageUndo->Count;
    Click(OV(), beside);
    EXPECT_EQ(std::memcmp(&Page().Objs[text].Poly, &poly, sizeof poly), 0) << "the box stays";
    EXPECT_EQ(PxPageUndo->Position, at);
    EXPECT_EQ(PxPageUndo->Count, count);
  }
}

// The layer list's changes of the page (an eye, a lock, a row dragged onto
// another) are one undo step each.
TEST_F(EditorByHand, EachLayerListChangeIsOneUndoStep) {
  ClickStripPage(2);
  ASSERT_EQ(OV().GetCurPage(), 2);
  ASSERT_GE(PageObjCount(Page()), 2);
  Click(*E().Img_Layer_V);
  TObjLayerList& layers = *E().ObjLayer;
  ASSERT_TRUE(layers.Widget()->isVisible());
  const auto spot = [&](int32_t obj, TLayerZone zone) {
    for (int32_t y = 1; y < layers.Height(); y += 2)
      for (int32_t x = 1; x < layers.Width(); x += 2) {
        const TLayerHit hit = layers.HitTest(x, y);
        if (hit.ObjIndex == obj && hit.Zone == zone) return TPoint{x, y};
      }
    ADD_FAILURE() << "no zone " << int(zone) << " for object " << obj;
    return TPoint{0, 0};
  };
  struct TChange {
    const char* Name;
    std::function<void()> Do;
  };
  const TChange changes[] = {
      {"eye", [&] { Click(layers, spot(0, lzEye)); }},
      {"lock", [&] { Click(layers, spot(1, lzLock)); }},
      {"row onto row", [&] { Drag(layers, spot(0, lzThumb), spot(1, lzThumb)); }},
  };
  for (const TChange& c : changes) {
    SCOPED_TRACE(c.Name);
    const std::string before = PageContent(PxDoc->CurPage);
    const TPxObjRec first = Page().Objs[0], second = Page().Objs[1];
    const int32_t at = PxPageUndo->Position;
    c.Do();
    ASSERT_TRUE(first.Visible != Page().Objs[0].Visible || first.Lock != Page().Objs[0].Lock ||
                second.Lock != Page().Objs[1].Lock || PageContent(PxDoc->CurPage) != before)
        << "the page changed";
    EXPECT_EQ(PxPageUndo->Position, std::min(at + 1, 2));
    Click(*E().Btn_Menu_Undo);
    EXPECT_EQ(PageContent(PxDoc->CurPage), before);
    EXPECT_EQ(Page().Objs[0].Visible, first.Visible);
    EXPECT_EQ(Page().Objs[1].Lock, second.Lock);
  }
}

// Alt with an arrow moves the selected object by 10 pixels, one undo step
// each.
TEST_F(EditorByHand, EachNudgeIsOneUndoStep) {
  int32_t frame = -1;
  for (int32_t o = 0; o < PageObjCount(Page()) && frame < 0; ++o)
    if (Page().Objs[o].Include_Imgs) frame = o;
  ASSERT_GE(frame, 0);
  Click(OV(), ViewCentre(frame));
  ASSERT_EQ(OV().InxObj, frame);
  const TFPoint start = Page().Objs[frame].Pts[0];
  Key(Qt::Key_Right, Qt::AltModifier);
  const TFPoint once = Page().Objs[frame].Pts[0];
  ASSERT_GT(once.X, start.X);
  Key(Qt::Key_Right, Qt::AltModifier);
  ASSERT_GT(Page().Objs[frame].Pts[0].X, once.X);
  Click(*E().Btn_Menu_Undo);
  EXPECT_FLOAT_EQ(Page().Objs[frame].Pts[0].X, once.X);
  Click(*E().Btn_Menu_Undo);
  EXPECT_FLOAT_EQ(Page().Objs[frame].Pts[0].X, start.X);
}

// A point of a palette over its first picture.
TPoint FirstPicture(TImgList& palette) {
  const TImgListView& view = palette.View();
  for (const TImg_Data* item = palette.FirstItem(); item; item = item->Next)
    if (item->Kind == 1 && item->X != -1000) return TPoint{item->X + 20, item->Y + 20 - view.ScrollTop};
  return TPoint{-1, -1};
}

// A shape dragged from the 도형 (shape) menu's palette is a shape the page
// shows (its outline), not a photo place; from the 프레임 (frame) menu the same
// item is a photo place.
TEST_F(EditorByHand, AShapeFromTheShapeMenuIsVisibleAndNoPhotoPlace) {
  struct TMenu {
    TBtn* Button;
    bool PhotoPlace;
  };
  for (const TMenu menu : {TMenu{E().Btn_Menu_06_Shape, false}, TMenu{E().Btn_Menu_02_Frame, true}}) {
    SCOPED_TRACE(menu.PhotoPlace ? "frame menu" : "shape menu");
    Click(*menu.Button);
    TImgList& palette = *E().IL_02_Frame;
    ASSERT_TRUE(palette.Widget()->isVisible());
    const TPoint item = FirstPicture(palette);
    ASSERT_GE(item.X, 0);
    int32_t total = 0;
    OV().CountPlacedImages(total);
    const int32_t before = PageObjCount(Page());
    // Dropped below the cover's frame, on the page.
    const TPoint at{int32_t((PxView.PageRect.Left + PxView.PageRect.Right) / 2), int32_t(PxView.PageRect.Bottom) - 30};
    QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, At(palette, item));
    for (int i = 1; i <= 10; ++i) {
      const QPoint from = At(palette, item), to = At(OV(), at);
      QTest::mouseMove(Win(), from + (to - from) * i / 10);
    }
    QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, At(OV(), at));
    Settle();
    ASSERT_EQ(PageObjCount(Page()), before + 1);
    const TPxObjRec& shape = Page().Objs[before];
    EXPECT_EQ(shape.Include_Imgs != 0, menu.PhotoPlace);
    int32_t now = 0;
    OV().CountPlacedImages(now);
    EXPECT_EQ(now, total + (menu.PhotoPlace ? 1 : 0)) << "photo places counted";
    if (!menu.PhotoPlace) {
      EXPECT_TRUE(shape.Line.Show != 0 || !IsTransparentColor(shape.Color)) << "outline or fill";
      // The page image shows it: a page picture differs from one without it.
      TBitmap32 with, without;
      OV().RenderPage(PxDoc->CurPage, nullptr, 100, with, "");
      PxDoc->Pages[PxDoc->CurPage].Objs[before].Visible = 0;
      OV().RenderPage(PxDoc->CurPage, nullptr, 100, without, "");
      PxDoc->Pages[PxDoc->CurPage].Objs[before].Visible = 1;
      EXPECT_FALSE(testsupport::SameBitmap(with, without)) << "the shape shows on the page";
    }
  }
}

// A thumbnail dragged onto another swaps the two pages; the next click on a
// thumbnail selects its page.
TEST_F(EditorByHand, AClickInTheStripAfterASwapSelectsThePage) {
  ClickStripPage(2);
  const std::string second = PageContent(2), fourth = PageContent(4);
  Drag(*E().Previews, StripPoint(2), StripPoint(4));
  ASSERT_EQ(OV().GetCurPage(), 4);
  EXPECT_EQ(PageContent(4), second);
  EXPECT_EQ(PageContent(2), fourth);
  ClickStripPage(6);
  EXPECT_EQ(OV().GetCurPage(), 6);
}

// The rotation knob is drawn about the mouse state's anchor: after a resize
// and after a selection in the layer list it sits on the selected object.
TEST_F(EditorByHand, TheRotationKnobStaysOnTheObject) {
  ClickStripPage(2);
  ASSERT_EQ(OV().GetCurPage(), 2);
  ASSERT_EQ(PageObjCount(Page()), 2);
  auto anchorOn = [](int32_t obj) {
    const TRect r = ObjPolyViewRect(PxView, Page(), obj);
    const TFPoint a = PxMouseState.Anchor;
    return a.X >= r.Left && a.X <= r.Right && a.Y >= r.Top && a.Y <= r.Bottom;
  };
  Click(OV(), ViewCentre(0));
  ASSERT_EQ(OV().InxObj, 0);
  // The bottom right handle dragged half way to the middle.
  const TRect r = ObjPolyViewRect(PxView, Page(), 0);
  const TPoint corner{r.Right, r.Bottom}, inward{(r.Right * 3 + r.Left) / 4, (r.Bottom * 3 + r.Top) / 4};
  Drag(OV(), corner, inward);
  ASSERT_LT(ObjPolyViewRect(PxView, Page(), 0).Right, r.Right - 10) << "resized";
  EXPECT_TRUE(anchorOn(0)) << "after the resize";

  Click(*E().Img_Layer_V);
  TObjLayerList& layers = *E().ObjLayer;
  ASSERT_TRUE(layers.Widget()->isVisible());
  TPoint row{-1, -1};
  for (int32_t y = 1; y < layers.Height() && row.X < 0; y += 3)
    for (int32_t x = 1; x < layers.Width() && row.X < 0; x += 3) {
      const TLayerHit hit = layers.HitTest(x, y);
      if (hit.ObjIndex == 1 && hit.Zone == lzThumb) row = TPoint{x, y};
    }
  ASSERT_GE(row.X, 0);
  Click(layers, row);
  ASSERT_EQ(PxMouseState.Sel.iObj, 1);
  EXPECT_TRUE(anchorOn(1)) << "after the layer list";
}

// A background dropped on the page goes behind everything; the selected
// object stays selected.
TEST_F(EditorByHand, ABackgroundDropKeepsTheSelection) {
  Click(OV(), ViewCentre(0));
  ASSERT_EQ(PxMouseState.Sel.iObj, 0);
  const std::string name = ShortStrText(Page().Objs[0].Name);
  Click(*E().Btn_Menu_12_BackGround);
  TImgList& palette = *E().IL_12_BackGround;
  if (palette.ItemCount() == 0) {
    // The shop's first cover background, as the resource list names it.
    const TBitmap32 thumb = testsupport::Flat(80, 60, testsupport::Px(200, 120, 40, 255));
    palette.AddItem(1, "Cover", 0, &thumb, shop->Base + "/res/background/sky/bg_01.png", "sky", 1);
    palette.Redraw(2);
    Settle();
  }
  const TPoint item = FirstPicture(palette);
  ASSERT_GE(item.X, 0);
  const TPoint at = ViewCentre(0);
  QTest::mousePress(Win(), Qt::LeftButton, Qt::NoModifier, At(palette, item));
  for (int i = 1; i <= 10; ++i) {
    const QPoint from = At(palette, item), to = At(OV(), at);
    QTest::mouseMove(Win(), from + (to - from) * i / 10);
  }
  QTest::mouseRelease(Win(), Qt::LeftButton, Qt::NoModifier, At(OV(), at));
  ASSERT_TRUE(PumpUntil([] { return PageObjCount(Page()) == 2; }));
  Settle();
  ASSERT_EQ(Page().Objs[0].Attr, paImgB);
  ASSERT_EQ(ShortStrText(Page().Objs[1].Name), name);
  EXPECT_EQ(PxMouseState.Sel.iObj, 1);
  EXPECT_TRUE(Page().Objs[1].Selected);
  EXPECT_FALSE(Page().Objs[0].Selected);
}

// A design whose file is whole up to a point and zeros after it (a damaged
// copy) opens as a design cut at that point does: what the bytes hold, the
// places whose pictures were lost empty, no picture made from the zeros, and
// a word to the customer. A whole design opens without one.
TEST_F(EditorByHand, ADamagedDesignOpensWhatItKeepsAndSaysSo) {
  for (int32_t page = 1; page <= 10; ++page) {
    ClickStripPage(page);
    ASSERT_GE(PhotoInFirstFrame(), 0);
  }
  const std::string whole = (dir->Path() / "whole.qfd").string();
  ASSERT_TRUE(OV().SaveToFile(whole, E().Previews, 2, nullptr, true));
  const std::string bytes = testsupport::ReadFileBytes(whole);
  std::string zeroed = bytes;
  const size_t kept = bytes.size() / 3;
  std::fill(zeroed.begin() + static_cast<long>(kept), zeroed.end(), '\0');
  struct TOpened {
    size_t Boxes = 0;
    bool Undo = false;
    std::vector<std::string> Pages;
    int32_t Placed = 0;
  };
  auto open = [](const std::string& file) {
    testsupport::TDialogAnswers answers;
    answers.Queue(IDOK);
    E().OpenDesign(file);
    Settle();
    TOpened o;
    o.Boxes = answers.Shown().size();
    if (o.Boxes == 0) DialogTestHook::Clear();
    o.Undo = E().Btn_Menu_Undo->Visible();
    for (int32_t p = 0; p < OV().CountPages(0); ++p) o.Pages.push_back(PageContent(p));
    int32_t total = 0;
    o.Placed = OV().CountPlacedImages(total);
    return o;
  };
  const TOpened full = open(whole);
  EXPECT_EQ(full.Boxes, 0u);
  ASSERT_GT(full.Placed, 0);

  const std::string cutFile = (dir->Path() / "cut.qfd").string(), zeroFile = (dir->Path() / "zeroed.qfd").string();
  testsupport::WriteFileBytes(cutFile, bytes.substr(0, kept));
  testsupport::WriteFileBytes(zeroFile, zeroed);
  const TOpened cut = open(cutFile);
  const TOpened damaged = open(zeroFile);
  EXPECT_EQ(damaged.Boxes, 1u) << "the customer is told";
  EXPECT_FALSE(damaged.Undo);
  EXPECT_EQ(damaged.Pages, cut.Pages);
  EXPECT_LT(damaged.Placed, full.Placed);
  // Every photo left is a picture the store holds whole.
  for (int32_t p = 0; p < OV().CountPages(0); ++p)
    for (int32_t o = 0; o < PageObjCount(PxDoc->Pages[p]); ++o) {
      const int32_t id = PxDoc->Pages[p].Objs[o].PiPs[0].ImgID;
      if (id < 0) continue;
      std::string name;
      std::unique_ptr<TBitmap32> bmp, mask;
      bool maskOk = false;
      EXPECT_TRUE(OV().FileDB->GetBitmap(id, name, bmp, mask, PxDefEfts, maskOk) && bmp && !bmp->Empty())
          << "page " << p;
    }
}

// A design with zeros over the head of its second page block opens with
// every other page and every picture, and one box tells the customer how
// many pages could not be read.
TEST_F(EditorByHand, AZeroedSpanLosesOnlyThePageItHits) {
  for (int32_t page = 1; page <= 4; ++page) {
    ClickStripPage(page);
    ASSERT_GE(PhotoInFirstFrame(), 0);
  }
  const std::string whole = (dir->Path() / "whole.qfd").string();
  ASSERT_TRUE(OV().SaveToFile(whole, E().Previews, 2, nullptr, true));
  std::vector<std::string> saved;
  for (int32_t p = 0; p < OV().CountPages(0); ++p) saved.push_back(PageContent(p));
  // Page block 1, from the stored lengths of the format's layout.
  std::string bytes = testsupport::ReadFileBytes(whole);
  auto i32 = [&](size_t at) {
    int32_t v;
    std::memcpy(&v, bytes.data() + at, 4);
    return v;
  };
  const size_t preview = 1828 + 8 + static_cast<size_t>(i32(1832));
  const size_t page0 = preview + 20 + static_cast<size_t>(i32(preview + 16));
  const size_t len0 = page0 + 20 + static_cast<size_t>(i32(page0 + 16));
  const size_t page1 = len0 + 4 + static_cast<size_t>(i32(len0));
  ASSERT_EQ(i32(page1), 0x00100000);
  ASSERT_EQ(i32(page1 + 4), 1);
  const size_t len1 = page1 + 20 + static_cast<size_t>(i32(page1 + 16));
  const size_t page2 = len1 + 4 + static_cast<size_t>(i32(len1));
  const size_t span = std::min<size_t>(4096, page2 - page1 - 1);
  ASSERT_GT(span, 100u);
  std::fill_n(bytes.begin() + static_cast<long>(page1), span, '\0');
  const std::string zeroFile = (dir->Path() / "zeroed.qfd").string();
  testsupport::WriteFileBytes(zeroFile, bytes);

  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK);
  E().OpenDesign(zeroFile);
  Settle();
  ASSERT_EQ(answers.Shown().size(), 1u) << "the customer is told once";
  EXPECT_NE(answers.Shown()[0].Text.find("페이지 1개를 읽지 못했습니다"), std::string::npos) << answers.Shown()[0].Text;
  ASSERT_EQ(OV().CountPages(0), static_cast<int32_t>(saved.size()));
  for (int32_t p = 0; p < OV().CountPages(0); ++p)
    if (p != 1) { EXPECT_EQ(PageContent(p), saved[static_cast<size_t>(p)]) << "page " << p; }
  EXPECT_NE(PageContent(1), saved[1]);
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

// A frame dragged from the palette onto a page whose every frame holds a
// photo, dropped on a photo and beside the frames, becomes a new empty frame
// at the drop point each time.
TEST_F(EditorByHand, AFrameDroppedOnAPageWithEveryFrameFilledIsAddedThere) {
  std::vector<int32_t> frames;
  for (int32_t o = 0; o < PageObjCount(Page()); ++o)
    if (Page().Objs[o].Include_Imgs) frames.push_back(o);
  ASSERT_FALSE(frames.empty());
  for (int32_t f : frames) ASSERT_EQ(PhotoInFrame(f), f);
  int32_t empty = 0, filled = 0;
  OV().CountFrames(PxDoc->CurPage, empty, filled);
  ASSERT_EQ(filled, empty) << "every frame holds a photo";

  Click(*E().Btn_Menu_02_Frame);
  TImgList& palette = *E().IL_02_Frame;
  const TImg_Data* item = nullptr;
  for (const TImg_Data* d = palette.FirstItem(); d && !item; d = d->Next)
    if (d->Kind == 1) item = d;
  ASSERT_TRUE(item);
  const TPoint start{item->X + item->Bitmap.Width() / 2, item->Y + item->Bitmap.Height() / 2};
  const TFRect page = PxView.PageRect;
  for (const TPoint to : {ViewCentre(frames.front()), TPoint{int32_t(page.Left) + 30, int32_t(page.Top) + 30}}) {
    SCOPED_TRACE("dropped at " + std::to_string(to.X) + "," + std::to_string(to.Y));
    const int32_t before = PageObjCount(Page());
    DragOnto(palette, start, OV(), to);
    ASSERT_EQ(PageObjCount(Page()), before + 1);
    const TPxObjRec& added = Page().Objs[before];
    EXPECT_TRUE(added.Include_Imgs);
    EXPECT_EQ(added.PiPs[0].ImgID, -1);
    const TRect r = ObjPolyViewRect(PxView, Page(), before);
    EXPECT_NEAR((r.Left + r.Right) / 2, to.X, 2);
    EXPECT_NEAR((r.Top + r.Bottom) / 2, to.Y, 2);
  }
}

// A page the page editor takes no object more on: a frame dragged onto it
// is refused with a word to the customer, and the page stays as it was.
TEST_F(EditorByHand, AFrameDroppedOnAFullPageIsRefusedWithAWord) {
  TPxPageRec& page = Page();
  const TPxObjRec copy = page.Objs[PageObjCount(page) - 1];
  while (PageObjCount(page) < PxMaxObjs - 1) page.Objs[page.ObjCount++] = copy;
  OV().Redraw(0);
  Settle();
  Click(*E().Btn_Menu_02_Frame);
  const TPoint item = FirstPicture(*E().IL_02_Frame);
  ASSERT_GE(item.X, 0);
  const TFRect r = PxView.PageRect;
  testsupport::TDialogAnswers answers;
  answers.Queue(IDOK);
  DragOnto(*E().IL_02_Frame, item, OV(), TPoint{int32_t(r.Left) + 30, int32_t(r.Top) + 30});
  EXPECT_EQ(PageObjCount(Page()), PxMaxObjs - 1);
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].Text, "이 페이지에는 더 이상 개체를 추가할 수 없습니다.");
}

// The editor emptied (after a completed save, or 홈): the page strip shows
// the one empty page, not the old design's thumbnails it drew before.
TEST_F(EditorByHand, AnEmptiedEditorsStripShowsNoOldPages) {
  ASSERT_GE(PhotoInFirstFrame(), 0);
  TObjPreviews& strip = *E().Previews;
  strip.Repaint();
  auto shown = [&] { return strip.Widget()->grab().toImage(); };
  const QImage filled = shown();
  E().ResetDocument();
  Settle();
  const QImage emptied = shown();
  strip.Redraw(1);
  Settle();
  EXPECT_NE(emptied, filled);
  EXPECT_EQ(emptied, shown()) << "the strip as drawn anew";
}

// 홈 on a changed design, answered 예, empties the editor and shows the
// shop's home page; its 이미지로 저장 then says the document is empty over
// the shop's page (no save dialog, no empty editor shown).
TEST_F(EditorByHand, SaveAfterHomeDiscardedTheDesignIsRefusedOnTheShopsPage) {
  ASSERT_GE(PhotoInFirstFrame(), 0);
  testsupport::TDialogAnswers answers;
  answers.Queue(IDYES).Queue(IDOK);
  const TRect homeItem = form->OP_Top->ItemRect(tiHome);
  Click(*form->OP_Top, TPoint{(homeItem.Left + homeItem.Right) / 2, (homeItem.Top + homeItem.Bottom) / 2});
  ASSERT_EQ(answers.Shown().size(), 1u);
  EXPECT_EQ(answers.Shown()[0].Text, "변경된 내용이 있습니다.\n계속 진행하시겠습니까 ?");
  ASSERT_TRUE(AtHome());
  EXPECT_EQ(form->ActivePage(), 0);
  EXPECT_TRUE(OV().IsDocEmpty());

  form->Web->RunScript("document.getElementById('save').click()");
  ASSERT_TRUE(PumpUntil([&] { return answers.Shown().size() == 2 && !form->CommandBusy(); }));
  Settle();
  EXPECT_EQ(answers.Shown()[1].Text, "빈 문서입니다.");
  EXPECT_EQ(form->ActivePage(), 0) << "the shop's page stays";
}

// An older design (written by the tests' own writer of the older layouts),
// downloaded through the shop's page command as a customer would, opens in
// the editor with its first picture (slot 0 of picture id 0) shown, and the
// green shape beside it is no photo place.
TEST_F(EditorByHand, OlderDesignDownloadedFromTheShopShowsItsFirstPicture) {
  auto jpegOf = [&](uint32_t colour, int32_t w, int32_t h, const char* name) {
    const TBitmap32 b = testsupport::Flat(w, h, colour);
    EXPECT_TRUE(SaveJpegFile(&b, (dir->Path() / name).string(), 95));
    const std::string text = testsupport::ReadFileBytes(dir->Path() / name);
    return std::vector<uint8_t>(text.begin(), text.end());
  };
  const std::vector<uint8_t> photo = jpegOf(testsupport::Px(0xE0, 0x40, 0x20, 255), 120, 90, "old-photo.jpg");
  const std::vector<uint8_t> framePic = jpegOf(testsupport::Px(0xC0, 0xC0, 0xC0, 255), 100, 100, "old-frame.jpg");
  httplib::Server files;
  std::map<std::string, std::string> served;
  files.Get(R"(/(old\d+w?)\.qfd)", [&](const httplib::Request& req, httplib::Response& res) {
    auto it = served.find(req.matches[1]);
    if (it == served.end()) return void(res.status = 404);
    res.set_content(it->second, "application/octet-stream");
  });
  const int port = files.bind_to_any_port("127.0.0.1");
  ASSERT_GT(port, 0);
  std::thread serving([&] { files.listen_after_bind(); });
  // The photo's window quad as the placement, and as an older writer left it
  // unset in a picture (only frames use it).
  for (oldqfd::TOldVer ver : {oldqfd::ov22, oldqfd::ov24, oldqfd::ov26a, oldqfd::ov30})
  for (const bool unsetWindow : {false, true}) {
    SCOPED_TRACE(std::to_string(int(ver)) + (unsetWindow ? " unset window" : ""));
    oldqfd::TDocDesc d = oldqfd::PhotoShapeAndFrame(ver, photo, framePic);
    oldqfd::TSlotDesc& shot = d.Pages[0].Objs[0].Slots[0];
    ASSERT_EQ(d.Pages[0].Objs[0].Attr, paImgS);
    shot.Dim = {1200, 900};
    if (unsetWindow)
      for (oldqfd::TPt& p : shot.Win) p = {p.X < 1 ? -5e36f : 5e36f, p.Y < 1 ? -5e36f : 5e36f};
    const std::vector<uint8_t> bytes = oldqfd::BuildOldFile(d);
    const std::string name = "old" + std::to_string(int(ver)) + (unsetWindow ? "w" : "");
    served[name] = std::string(bytes.begin(), bytes.end());

    form->ShowPage(0);
    form->NavigateWebURL(home);
    ASSERT_TRUE(AtHome());
    form->Web->RunScript("var a=document.getElementById('download-album01');location.href=a.href.replace("
                         "/FileName=.*/,'FileName=http://127.0.0.1:" + std::to_string(port) + "/" + name + ".qfd')");
    ASSERT_TRUE(PumpUntil([] { return form->ActivePage() == 1 && !form->CommandBusy() && OV().CountPages(0) == 1; }));
    Settle();
    const TControl::TGrabbedPicture shown = OV().GrabPicture();
    int32_t blue = 0;
    for (size_t i = 0; i + 3 < shown.Pixels.size(); i += 4)
      blue += shown.Pixels[i] > 180 && shown.Pixels[i + 2] < 80;  // B, G, R
    EXPECT_GT(blue, 1000) << "the editor shows the first picture";
    int32_t frames = 0, filled = 0;
    OV().CountFrames(0, frames, filled);
    EXPECT_EQ(frames - filled, 1) << frames << " places, " << filled << " filled: only the frame's second window is empty";
  }
  files.stop();
  serving.join();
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
