// A design as the editor window handles it: the tool's sample opened in the
// page editor, edited (page added, photo placed, layout applied), saved,
// reopened and rendered by the tool.
#include "tests/support/test_support.h"
#include "tests/tools/tool_fixture.h"

#include <QImage>
#include <QProcess>
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "editor/obj_previews.h"
#include "editor/obj_viewer.h"
#include "foundation/language_texts.h"

namespace {

using testsupport::TempDir;
using toolfixture::Q;
using toolfixture::ToolPath;

// Takes a sample design through TObjViewer in this process and uses the tool at both ends, to make
// the sample and to render the result. The editing steps work on the shared document PxDoc, and
// Summarise() copies its pages into plain values, so that the state before the save can be
// compared with the state after the reload. The order matters: the summary must be taken before
// NewDocument and LoadFromFile replace the document.
int Tool(const QStringList& args, std::string* out = nullptr) {
  QProcess p;
  p.start(ToolPath(), args);
  p.waitForFinished(180000);
  if (out) *out = p.readAllStandardOutput().toStdString();
  return p.exitCode();
}

// The defaulted comparison covers all four fields, so two summaries are equal when attributes,
// names, object counts and the objects' kinds in their order agree.
struct TPageSummary {
  TPxPageAttr Attr;
  std::string Name;
  int32_t ObjCount;
  std::vector<int32_t> Kinds;
  bool operator==(const TPageSummary&) const = default;
};

// Reads PxDoc as it stands at the time of the call and keeps no reference to it.
std::vector<TPageSummary> Summarise() {
  std::vector<TPageSummary> out;
  for (int32_t i = 0; i < PxDoc->PageCount; ++i) {
    const TPxPageRec& p = PxDoc->Pages[i];
    TPageSummary s{p.Attr, ShortStrText(p.Name), PageObjCount(p), {}};
    for (int32_t o = 0; o < PageObjCount(p); ++o) s.Kinds.push_back(p.Objs[o].Attr);
    out.push_back(s);
  }
  return out;
}

}  // namespace

TEST(EditorRoad, OpenEditSaveReopenAndRender) {
  InitializeLanguageTexts();
  TempDir dir;
  ASSERT_EQ(Tool({"qfd", "make-sample", Q(dir / "sample.qfd")}), 0);
  TObjViewer viewer(nullptr);
  viewer.SetBounds(0, 0, 900, 600);
  TObjPreviews strip(nullptr);
  viewer.NewDocument(false);
  ASSERT_TRUE(viewer.LoadFromFile((dir / "sample.qfd").string(), nullptr, &strip, nullptr, 0));
  const int32_t pages = PxDoc->PageCount;
  ASSERT_GT(pages, 1);
  EXPECT_EQ(strip.PageCount(), pages);
  // Makes page 0 the current page, so that the new page is added behind it.
  viewer.GoToPage(0, false, nullptr, nullptr, 1);

  // A page added after the first; a photo placed on it; a layout of two shapes applied.
  ASSERT_TRUE(viewer.AddPage(&strip));
  EXPECT_EQ(PxDoc->PageCount, pages + 1);
  EXPECT_EQ(strip.PageCount(), pages + 1);
  const int32_t page = PxDoc->CurPage;
  const QString photo = QString::fromStdString((dir / "photo.jpg").string());
  QImage img(120, 80, QImage::Format_RGB32);
  img.fill(Qt::darkGreen);
  ASSERT_TRUE(img.save(photo, "JPG"));
  viewer.Redraw(1);
  TFPoint at{};
  // The page's size is in inches but the photo is placed by a view point, so the middle of the
  // page is converted first.
  DocToViewPt(PxView, unInch, {PxDoc->Pages[page].Dim.Width / 2, PxDoc->Pages[page].Dim.Height / 2}, at, 75.0f,
              false);
  ASSERT_TRUE(viewer.AddImgFile(page, {int32_t(at.X), int32_t(at.Y)}, -1, photo.toStdString(), false, false));
  auto layout = std::make_unique<TPxPageRec>();
  InitPageRec(*layout, true);
  layout->Dim = PxDoc->Pages[page].Dim;
  for (int k = 0; k < 2; ++k) {
    TPxObjRec& o = layout->Objs[layout->ObjCount++];
    InitObjRec(o, true);
    o.Attr = paPoly1;
    o.Visible = 1;
    o.PtUnit = unInch;
    // Two squares with sides of 1.5 inches, half an inch apart: the first spans 0.5 to 2.0 across,
    // the second 2.5 to 4.0. Both run from 0.5 to 2.0 down, so their centres are (1.25, 1.25) and
    // (3.25, 1.25).
    const float l = 0.5f + 2.0f * float(k);
    o.PtsCnt = 4;
    o.Pts[0] = {l, 0.5f};
    o.Pts[1] = {l + 1.5f, 0.5f};
    o.Pts[2] = {l + 1.5f, 2.0f};
    o.Pts[3] = {l, 2.0f};
    o.CtrlPt = {l + 0.75f, 1.25f};
  }
  ASSERT_TRUE(viewer.ApplyLayout(page, *layout));
  const std::vector<TPageSummary> edited = Summarise();
  ASSERT_GE(edited[size_t(page)].ObjCount, 3);  // two shapes and the picture

  const std::string saved = (dir / "edited.qfd").string();
  ASSERT_TRUE(viewer.SaveToFile(saved, &strip, qcLzh, nullptr, true));
  // A second strip shows that the previews come from the saved file and are not left over from the
  // first load.
  TObjPreviews strip2(nullptr);
  viewer.NewDocument(false);
  ASSERT_TRUE(viewer.LoadFromFile(saved, nullptr, &strip2, nullptr, 0));
  EXPECT_EQ(Summarise(), edited);
  EXPECT_EQ(strip2.PageCount(), pages + 1);

  std::string out;
  ASSERT_EQ(Tool({"qfd", "render", Q(saved), Q(dir / "pages"), "--all", "--dpi", "216"}, &out), 0) << out;
  for (int32_t i = 0; i < pages + 1; ++i) {
    char name[32];
    // Files are numbered from 1, so index 0 is page001.png.
    std::snprintf(name, sizeof name, "page%03d.png", i + 1);
    EXPECT_FALSE(QImage(QString::fromStdString((dir / "pages" / name).string())).isNull()) << name;
  }
  FreeDocBitmaps(*PxDoc);
}
