#include "document/doc_bitmaps.h"

#include <unordered_map>

namespace {

struct TBitmapTable {
  std::unordered_map<TPxBitmapHandle, std::shared_ptr<TBitmap32>> Items;
  TPxBitmapHandle Next = 1;
};

TBitmapTable& Table() {
  static TBitmapTable* table = new TBitmapTable();  // lives for the run
  return *table;
}

}  // namespace

TPxBitmapHandle PxAddBitmap(std::shared_ptr<TBitmap32> bmp) {
  if (!bmp) return 0;
  TBitmapTable& t = Table();
  TPxBitmapHandle h = t.Next++;
  if (t.Next == 0) t.Next = 1;
  t.Items[h] = std::move(bmp);
  return h;
}

TBitmap32* PxBitmap(TPxBitmapHandle handle) {
  if (handle == 0) return nullptr;
  TBitmapTable& t = Table();
  auto it = t.Items.find(handle);
  return it == t.Items.end() ? nullptr : it->second.get();
}

void PxFreeBitmap(TPxBitmapHandle handle) {
  if (handle != 0) Table().Items.erase(handle);
}

size_t PxBitmapCount() { return Table().Items.size(); }

void SetPiPBmp(TPxPiPRec& pip, std::shared_ptr<TBitmap32> bmp) {
  PxFreeBitmap(pip.Bmp);
  pip.Bmp = PxAddBitmap(std::move(bmp));
}

void SetPiPMsk(TPxPiPRec& pip, std::shared_ptr<TBitmap32> msk) {
  PxFreeBitmap(pip.Msk);
  pip.Msk = PxAddBitmap(std::move(msk));
}
