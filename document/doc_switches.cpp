/*
 * Independent helpers around two pieces of global state: the correction mode that
 * AutoCorrectBitmap reads on each call, and a borrowed list that DebugTrace appends to while one
 * is attached. The bitmap helpers replace or fill a shared bitmap and leave it alone when loading
 * fails.
 */
#include "document/doc_switches.h"

#include "document/raster_marks.h"
#include "foundation/date_time.h"
#include "imaging/auto_enhance.h"
#include "imaging/bitmap32.h"
#include "imaging/tone_effects.h"
#include "platform/resources.h"

#include <algorithm>
#include <cstring>

int32_t PxAutoCorrectMode = 0;

namespace {
std::vector<std::string>* GDebugLines = nullptr;
}

int32_t JpegScaleForSize(TPoint size) {
  int32_t side = std::max(size.X, size.Y);
  if (side <= 1600) return 0;
  if (side <= 3200) return 1;
  if (side <= 7200) return 2;
  return 3;
}

void SetSmoothLines(int mode) {
  if (mode == 2) PxSmoothLines = true;
  else if (mode == 3) PxSmoothLines = false;
}

bool AutoCorrectBitmap(TBitmap32* bmp) {
  if (!bmp || bmp->Empty()) return false;
  // Mode 1 goes to the tone table; every other value, not just 0, goes to the library.
  if (PxAutoCorrectMode == 1) {
    ApplyToneTable(bmp, 30);
    return true;
  }
  return PerfectlyClearBitmap(bmp);  // false while the library is not loaded
}

bool LoadPngResource(std::shared_ptr<TBitmap32>& bmp, const std::string& name) {
  TResourcePicture pic;
  if (!LoadResourcePicture("PNGIMAGE", name, pic)) return false;
  auto out = std::make_shared<TBitmap32>(pic.Width, pic.Height, pf32bit);
  for (int32_t y = 0; y < pic.Height; ++y)
    std::memcpy(out->ScanLine(y), pic.Pixels.data() + size_t(y) * size_t(pic.Width) * 4,
                size_t(pic.Width) * 4);
  bmp = std::move(out);
  return true;
}

// An existing dst is overwritten in place, so all holders of that shared pointer see the new
// picture.
void AssignBitmap(std::shared_ptr<TBitmap32>& dst, const TBitmap32& src) {
  if (!dst) dst = std::make_shared<TBitmap32>(10, 10, pf32bit);
  dst->Assign(src);
}

// The list is not owned: it must outlive the attachment.
void AttachDebugTrace(std::vector<std::string>* lines) { GDebugLines = lines; }
void DetachDebugTrace() { GDebugLines = nullptr; }

void DebugTrace(const std::string& text) {
  if (GDebugLines) GDebugLines->push_back(NowTimeText() + " " + text);
}
