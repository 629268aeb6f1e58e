// Feeds one text to the template parser as a layout text (kind 2) and as an
// object text (kind 3), on records allocated once; checks the counts the
// parser promises and touches every stored point.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "document/doc_ops.h"
#include "editor/template_text.h"

namespace {

TPxDocRec* Doc() {
  static TPxDocRec* doc = [] {
    auto* d = new TPxDocRec;
    InitDocRec(*d);
    return d;
  }();
  return doc;
}

TPxPageRec* Page() {
  static TPxPageRec* page = new TPxPageRec;
  return page;
}

unsigned Touch(const TPxPageRec& page) {
  unsigned sink = 0;
  if (page.ObjCount < 0 || page.ObjCount > PxMaxObjs) std::abort();
  for (int32_t i = 0; i < page.ObjCount; ++i) {
    const TPxObjRec& o = page.Objs[i];
    if (o.PtsCnt < 0 || o.PtsCnt > PxMaxPts || o.Tag.Len > 32 || o.Name.Len > 32) std::abort();
    for (int32_t k = 0; k < o.PtsCnt; ++k) sink += unsigned(o.Pts[k].X == o.Pts[k].Y);
    sink += o.TextInfo.Text.Len + unsigned(o.Layer) + o.Lock;
  }
  return sink;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size > 65536) return 0;
  const std::vector<std::string> lines =
      TemplateTextLines(std::string_view(reinterpret_cast<const char*>(data), size));
  unsigned sink = 0;
  for (int kind : {2, 3}) {
    ParseTemplateText(lines, kind, *Doc(), *Page());
    if (Doc()->PageCount < 0 || Doc()->PageCount > PxMaxPages) std::abort();
    sink += Touch(*Page());
    if (kind == 2)
      for (int32_t p = 0; p < Doc()->PageCount; ++p) sink += Touch(Doc()->Pages[p]);
  }
  return int(sink & 0);
}
