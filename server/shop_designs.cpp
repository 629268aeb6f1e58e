#include "server/shop_designs.h"

#include "document/doc_records.h"
#include "document/obj_geometry.h"
#include "document/picture_store.h"
#include "editor/qfd_file.h"
#include "imaging/bitmap32.h"

#include <cstdio>
#include <fstream>
#include <memory>
#include <mutex>
#include <sstream>

namespace {

std::mutex DocLock;  // one document buffer (it is large) for every request
TPxDocRec* SharedDoc = nullptr;

constexpr float MmPerInch = 25.4f;

// A photo frame covering the rectangle (millimetres; stored in inches, the
// program's document unit): a rectangular shape
// that takes a photo, empty, with a thin grey outline. Layouts bring shapes
// (the editor rebuilds a page from a layout's shapes and texts).
void AddFrame(TPxPageRec& page, float left, float top, float right, float bottom, int number) {
  if (page.ObjCount >= PxMaxObjs) return;
  left /= MmPerInch;
  top /= MmPerInch;
  right /= MmPerInch;
  bottom /= MmPerInch;
  TPxObjRec& o = page.Objs[page.ObjCount++];
  InitObjRec(o, true);
  o.Attr = paPoly1;
  o.Include_Imgs = 1;
  o.Visible = 1;
  o.PtUnit = unInch;
  o.Color = PxNoColor;
  SetShortStrText(o.Name, "Frame " + std::to_string(number));
  o.PtsCnt = 4;
  o.Pts[0] = TFPoint{left, top};
  o.Pts[1] = TFPoint{right, top};
  o.Pts[2] = TFPoint{right, bottom};
  o.Pts[3] = TFPoint{left, bottom};
  o.CtrlPt = TFPoint{(left + right) / 2, (top + bottom) / 2};
  MakeLineInfo(true, 0xA0A0A0, 1.0f, o.Line);
  o.PiPs[0].ImgID = -1;
}

// Frames in a grid of cells over the page, inside a 10 mm margin.
void AddFrameGrid(TPxPageRec& page, int frames) {
  if (frames <= 0) return;
  int cols = 1;
  while (cols * cols < frames) ++cols;
  const int rows = (frames + cols - 1) / cols;
  const float w = page.Dim.Width * MmPerInch - 20, h = page.Dim.Height * MmPerInch - 20, gap = 5;
  const float cw = (w - gap * (cols - 1)) / cols, ch = (h - gap * (rows - 1)) / rows;
  for (int i = 0; i < frames; ++i) {
    const float x = 10 + (i % cols) * (cw + gap), y = 10 + (i / cols) * (ch + gap);
    AddFrame(page, x, y, x + cw, y + ch, i + 1);
  }
}

void SetPage(TPxPageRec& page, TPxPageAttr kind, const std::string& name, float width, float height) {
  page.Attr = kind;
  SetShortStrText(page.Name, name);
  page.Dim.Unit = unInch;
  page.Dim.Width = width / MmPerInch;
  page.Dim.Height = height / MmPerInch;
  page.Dim.Dpi = 300;
}

}  // namespace

bool MakeShopDocument(const TShopDocumentPlan& plan, const std::string& folder, std::string& bytes,
                      std::string& error) {
  std::lock_guard<std::mutex> guard(DocLock);
  if (!SharedDoc) SharedDoc = new TPxDocRec;
  TPxDocRec& doc = *SharedDoc;
  InitDocRec(doc);
  SetShortStrText(doc.Title, plan.Title);
  doc.ProductType = 12;
  if (plan.Photos > 0) {
    // A layout template: one inner page with its photo frames.
    doc.PageCount = 1;
    SetPage(doc.Pages[0], ppaPageDouble, "Layout", 420, 297);
    AddFrameGrid(doc.Pages[0], plan.Photos);
  } else {
    // A design: a cover and its inner pages, each with a few frames.
    const int pages = std::min(std::max(plan.Pages, 1), 10);
    doc.PageCount = pages + 1;
    SetPage(doc.Pages[0], ppaCoverDouble, "Cover", plan.PageWidthMm + 12, plan.PageHeightMm + 6);
    AddFrameGrid(doc.Pages[0], 1);
    for (int i = 1; i <= pages; ++i) {
      SetPage(doc.Pages[i], ppaPageDouble, "Page " + std::to_string(i), plan.PageWidthMm, plan.PageHeightMm);
      AddFrameGrid(doc.Pages[i], 1 + (i - 1) % 4);
    }
  }
  TObjFileDB store(nullptr);
  const std::string name = folder + "/document.qfd";
  TQfdEnv env;
  env.Message = [&error](int32_t, const std::string& text, const std::string&) { error = text; };
  env.Random = [] { return 7; };
  TBitmap32 preview(120, 80, pf32bit);
  const bool saved = SaveQfdFile(name, doc, store, false, nullptr, qcLzh, nullptr, &preview, env);
  if (saved) {
    std::ifstream in(name, std::ios::binary);
    std::ostringstream all;
    all << in.rdbuf();
    bytes = all.str();
  } else if (error.empty()) {
    error = "the document could not be written";
  }
  std::remove(name.c_str());
  return saved && !bytes.empty();
}
