// A thumbnail strip for the document benches: every page's picture is one
// fixed 120 x 80 bitmap, and pages read back are dropped.
#pragma once
#include "editor/qfd_file.h"

namespace bench {

class TStrip final : public IQfdThumbs {
public:
  TBitmap32 Thumb{120, 80, pf32bit};
  bool GetPageBitmap(int32_t, TBitmap32& bmp) override {
    bmp = Thumb;
    return true;
  }
  void AddPage(int32_t, const std::string&, const TBitmap32&, TFPoint, TPxPageAttr) override {}
};

}  // namespace bench
