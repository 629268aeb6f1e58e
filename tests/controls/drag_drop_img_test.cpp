/*
 * Checks how dropped files are filtered and delivered to a control, and how a drag started inside
 * the program gets its picture and text. File drops are simulated either with Qt drag events sent
 * to the widget or by calling the drop target directly. Results arrive through callbacks that run
 * later from the event loop, so a test has to pump events between the drop and its checks. The
 * picture tests compare scaled pixels with fixed values and follow one drag from start to cancel.
 */
#include "controls/drag_drop_img.h"

#include <QCoreApplication>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QMimeData>
#include <QWidget>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "platform/application.h"

namespace {

using V = std::vector<std::string>;

// Uses the text/uri-list layout, one URI per CRLF-ended line. Paths go in as they are, without
// percent-encoding, so a blank in a name reaches the receiver raw.
std::string UriList(const V& paths) {
  std::string s;
  for (const std::string& p : paths) s += "file://" + p + "\r\n";
  return s;
}

// The answers to the three events of one drag, kept apart so that a test can tell where a refusal
// happened.
struct TDropRun {
  bool EnterAccepted = false;
  Qt::DropAction EnterAction = Qt::IgnoreAction;
  bool OverAccepted = false;
  Qt::DropAction DropAction = Qt::IgnoreAction;
};

// Sends enter, over and drop at widget point p, as the file manager would.
TDropRun DragFiles(QWidget* w, const V& paths, QPoint p) {
  TDropRun r;
  // The events only point to this object, so it has to outlive all three.
  QMimeData mime;
  mime.setData("text/uri-list", QByteArray::fromStdString(UriList(paths)));
  // Move is offered as well, so a Copy answer shows that the target chose it.
  const Qt::DropActions offered = Qt::CopyAction | Qt::MoveAction;
  QDragEnterEvent enter(p, offered, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &enter);
  r.EnterAccepted = enter.isAccepted();
  r.EnterAction = enter.dropAction();
  QDragMoveEvent over(p, offered, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &over);
  r.OverAccepted = over.isAccepted();
  // Sent even after a refused enter, so a refusal test also proves that a drop arriving anyway
  // delivers nothing.
  QDropEvent drop(QPointF(p), offered, &mime, Qt::LeftButton, Qt::NoModifier);
  QCoreApplication::sendEvent(w, &drop);
  r.DropAction = drop.dropAction();
  return r;
}

// Several passes, so that work queued by a callback in one pass gets its turn in the next.
void Pump() {
  for (int i = 0; i < 3; ++i) QCoreApplication::processEvents();
}

}  // namespace

// Only the last extension of the file name counts, in either letter case: "x.jpg.exe" fails, and a
// folder called "photos.jpg" does not help the files in it. An empty filter accepts everything,
// even names without an extension.
TEST(DropFilter, ExtensionTable) {
  const V def{".JPG", ".BMP"};
  const struct {
    const char* what;
    V paths;
    V filter;
    V accepted;
  } cases[] = {
      {"letter case", {"/a/x.jpg", "/a/Y.JpG", "/a/z.BMP"}, def, {"/a/x.jpg", "/a/Y.JpG", "/a/z.BMP"}},
      {"double extension", {"/a/x.jpg.exe", "/a/a.jpg.bmp"}, def, {"/a/a.jpg.bmp"}},
      {"longer extension", {"/a/a.jpgx", "/a/a.jp"}, def, {}},
      {"folder name", {"/p/photos.jpg/notes.txt", "/p/photos.jpg/b.bmp"}, def, {"/p/photos.jpg/b.bmp"}},
      {"no extension", {"/a/jpg", "/a/README"}, def, {}},
      {"lower-case filter", {"/a/x.PNG"}, {".png"}, {"/a/x.PNG"}},
      {"empty filter", {"/a/notes.txt", "/a/noext"}, {}, {"/a/notes.txt", "/a/noext"}},
      {"drop order kept", {"/b.bmp", "/a.jpg"}, def, {"/b.bmp", "/a.jpg"}},
  };
  for (const auto& c : cases) EXPECT_EQ(FilterDropFiles(c.paths, c.filter), c.accepted) << c.what;
}

class DropTargetTest : public ::testing::Test {
protected:
  void SetUp() override {
    Form.SetBounds(0, 0, 300, 300);
    Target.SetParent(&Form);
    Target.SetBounds(10, 20, 200, 200);
    Other.SetParent(&Form);
    Other.SetBounds(220, 20, 60, 60);
    Form.Show();
    Drop.OnDropFile = [this](TPoint pt, const V& files, const std::string& name, int32_t id) {
      Files = files;
      Point = pt;
      CompName = name;
      CompID = id;
      ++Drops;
    };
    Drop.OnDropReject = [this](const std::string& name) { Rejected.push_back(name); };
  }
  // Members are destroyed in reverse order: Drop goes before the controls it may be registered on,
  // and those go before their parent form. Keep this order.
  TForm Form{nullptr};
  TCustomControl Target{nullptr};
  TCustomControl Other{nullptr};
  TDragDropImg Drop{nullptr};
  V Files;
  V Rejected;
  TPoint Point;
  // This and the -1 below differ from the empty name and 0 that a file drop reports, so a handler
  // that never ran cannot pass for a correct one.
  std::string CompName = "unset";
  int32_t CompID = -1;
  int Drops = 0;
};

TEST_F(DropTargetTest, TextAloneIsRefusedSilently) {
  Drop.SetTargetControl(&Target);
  const TDropRun r = DragFiles(Target.Widget(), {"/tmp/notes.txt"}, QPoint(5, 5));
  Pump();
  EXPECT_FALSE(r.EnterAccepted);
  EXPECT_TRUE(Drop.DropTarget()->Rejected());
  EXPECT_EQ(Drops, 0);
  // The files were already turned down at the enter, so no reject event follows.
  EXPECT_TRUE(Rejected.empty());
}

TEST_F(DropTargetTest, JpegWithTextDeliversOnlyTheJpegAfterTheDrop) {
  Drop.SetTargetControl(&Target);
  // Creates an in-program source first, so there is a name and a number that could wrongly leak
  // into the file drop.
  Drop.CreateDragSource(&Other, "CompName:Img", 7, TBitmap32(), TPoint{}, nullptr, 0);
  const TDropRun r = DragFiles(Target.Widget(), {"/tmp/a b.jpg", "/tmp/notes.txt"}, QPoint(30, 40));
  EXPECT_TRUE(r.EnterAccepted);
  EXPECT_EQ(r.EnterAction, Qt::CopyAction);
  EXPECT_TRUE(r.OverAccepted);
  EXPECT_EQ(r.DropAction, Qt::CopyAction);
  EXPECT_EQ(Drops, 0);  // not inside the drop event
  Pump();
  EXPECT_EQ(Drops, 1);
  EXPECT_EQ(Files, V{"/tmp/a b.jpg"});
  // The callback gets screen coordinates, so the widget point is converted before comparing.
  const QPoint g = Target.Widget()->mapToGlobal(QPoint(30, 40));
  EXPECT_EQ(Point, (TPoint{g.x(), g.y()}));
  // A file-manager drop carries no in-program drag's identity.
  EXPECT_EQ(CompName, "");
  EXPECT_EQ(CompID, 0);
  EXPECT_EQ(Drop.DroppedFiles(), V{"/tmp/a b.jpg"});
}

TEST_F(DropTargetTest, EnterAcceptedButNothingAtTheDropRejectsOnce) {
  Drop.SetTargetControl(&Target);
  TDropTarget* t = Drop.DropTarget();
  // Called directly because DragFiles sends the same list at enter and drop, and here the two must
  // differ.
  EXPECT_TRUE(t->FileDragEnter(TPoint{}, {"/x/a.jpg"}));
  t->FileDrop(TPoint{}, {"/x/readme.txt", "/x/b.doc"});
  Pump();
  EXPECT_EQ(Drops, 0);
  // One event for the whole drop, naming the first refused file.
  EXPECT_EQ(Rejected, V{"/x/readme.txt"});
}

TEST_F(DropTargetTest, RegistrationFollowsTheTargetControl) {
  // The counter is shared and counts registrations made, not those in force: setting the same
  // control twice adds one, and moving to another adds a second although the first has ended.
  const int before = FileDropRegistrations();
  Drop.SetTargetControl(&Target);
  Drop.SetTargetControl(&Target);
  EXPECT_EQ(FileDropRegistrations(), before + 1);
  EXPECT_EQ(FileDropSinkOf(&Target), Drop.DropTarget());
  Drop.SetTargetControl(&Other);
  EXPECT_EQ(FileDropRegistrations(), before + 2);
  EXPECT_EQ(FileDropSinkOf(&Target), nullptr);
  EXPECT_EQ(FileDropSinkOf(&Other), Drop.DropTarget());
  EXPECT_FALSE(Target.Widget()->acceptDrops());
  // A drop on the old control reaches nobody.
  DragFiles(Target.Widget(), {"/tmp/a.jpg"}, QPoint(5, 5));
  Pump();
  EXPECT_EQ(Drops, 0);
  Drop.SetTargetControl(nullptr);
  EXPECT_EQ(FileDropSinkOf(&Other), nullptr);
}

TEST(DragPicture, ResizeBilinear24MatchesHandComputedValues) {
  // Blue channel of a 3 x 2 picture; green and red carry the same values.
  const uint8_t rows[2][3] = {{0, 100, 200}, {60, 160, 255}};
  TBitmap32 src(3, 2, pf24bit);
  for (int y = 0; y < 2; ++y)
    for (int x = 0; x < 3; ++x)
      for (int c = 0; c < 3; ++c) src.ScanLine(y)[3 * x + c] = rows[y][x];
  TBitmap32 dst;
  // Source positions step by 2 / 4 across and 1 / 3 down, so target (1, 0) reads x = 0.5, halfway
  // between 0 and 100, which is 50. At (0, 1) the exact result is 20, but the inexact third lands
  // just below it and is cut to 19; 119 and 89 arise likewise.
  ResizeBilinear24(src, dst, 4, 3);
  ASSERT_EQ(dst.Width(), 4);
  ASSERT_EQ(dst.Height(), 3);
  EXPECT_EQ(dst.PixelFormat(), pf24bit);
  const struct {
    int x, y, value;
  } cases[] = {{0, 0, 0}, {1, 0, 50}, {2, 0, 100}, {3, 0, 150}, {0, 1, 19}, {2, 1, 119}, {1, 2, 89}, {3, 2, 188}};
  for (const auto& c : cases)
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(dst.ScanLine(c.y)[3 * c.x + ch], c.value) << c.x << "," << c.y;

  // The given size applies to the longer side and the other follows: 150 x 300 at 100 becomes 50 x
  // 100.
  EXPECT_EQ(ScaleDragPicture(src, 4).Width(), 4);
  EXPECT_EQ(ScaleDragPicture(src, 4).Height(), 3);  // round(2 / 3 * 4)
  TBitmap32 tall(150, 300, pf32bit);
  EXPECT_EQ(ScaleDragPicture(tall, 100).Width(), 50);
  EXPECT_EQ(ScaleDragPicture(tall, 100).Height(), 100);
}

TEST(DragPicture, DragSourceCarriesPictureAndText) {
  TForm form(nullptr);
  form.SetBounds(0, 0, 200, 200);
  TCustomControl source(nullptr);
  source.SetParent(&form);
  source.SetBounds(0, 0, 100, 100);
  form.Show();
  TDragDropImg dd(nullptr);
  TBitmap32 pic(4, 3, pf32bit);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) pic.Pixel(x, y) = 0xFF00FF00u;  // green, the bottom-left colour
  // One pixel that differs from the background, to show that only matching pixels are made
  // transparent.
  pic.Pixel(1, 1) = 0xFF2040A0u;
  // Only the first entry becomes the drag text.
  const V list{"page 3", "ignored"};
  TDragDropImgSrc* made = nullptr;
  // The handler supplies the drag object through the reference; the pointer is kept to compare it
  // with the active drag.
  source.OnStartDrag = [&](TComponent*, TDragObject*& obj) {
    made = dd.CreateDragSource(&source, "CompName:Img", 3, pic, TPoint{10, 10}, &list, 0);
    obj = made;
  };
  EXPECT_EQ(dd.GetDragText(), "");
  source.BeginDrag(true);
  ASSERT_TRUE(DragManager::Active());
  EXPECT_EQ(DragManager::Object(), made);
  EXPECT_EQ(dd.GetDragText(), "page 3");
  TPixelView view;
  TPoint hot;
  ASSERT_TRUE(made->GetDragImage(view, hot));
  EXPECT_EQ(hot, (TPoint{10, 10}));
  // Pixels of the bottom-left colour lose their alpha but keep their colour bits.
  EXPECT_EQ(made->Picture.Pixel(0, 0), 0x0000FF00u);  // transparent
  EXPECT_EQ(made->Picture.Pixel(1, 1), 0xFF2040A0u);
  // Called on the form, yet it reaches the source control inside it.
  dd.EnableDragImage(&form);
  EXPECT_TRUE(source.DisplayDragImage);
  dd.SetShowDragImage(false);
  EXPECT_FALSE(DragManager::DragImageVisible());
  DragManager::Cancel();
  EXPECT_FALSE(DragManager::Active());

  // A sized copy keeps the aspect.
  TDragDropImgSrc* small = dd.CreateDragSource(&source, "", 0, pic, TPoint{}, nullptr, 8);
  EXPECT_EQ(small->Picture.Width(), 8);
  EXPECT_EQ(small->Picture.Height(), 6);
  EXPECT_EQ(dd.GetDragText(), "");
}
