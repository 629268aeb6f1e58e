/*
 * Maps 32-bit handles to shared bitmaps behind one reader-writer lock: lookups and counting share
 * it, while adding and freeing hold it exclusively. The slot setters free the slot's old handle,
 * then store the one the add returns, so a null picture leaves the slot at 0.
 */
#include "document/doc_bitmaps.h"

#include <mutex>
#include <shared_mutex>
#include <unordered_map>

namespace {

// Pages render on several threads at once, each into slots of its own.
struct TBitmapTable {
  std::shared_mutex Lock;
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
  std::unique_lock<std::shared_mutex> g(t.Lock);
  TPxBitmapHandle h = t.Next++;
  if (t.Next == 0) t.Next = 1;
  t.Items[h] = std::move(bmp);
  return h;
}

// The pointer is borrowed: the lock is gone on return, so the caller needs the table entry or
// another shared owner to keep the bitmap alive while using it.
TBitmap32* PxBitmap(TPxBitmapHandle handle) {
  if (handle == 0) return nullptr;
  TBitmapTable& t = Table();
  std::shared_lock<std::shared_mutex> g(t.Lock);
  auto it = t.Items.find(handle);
  return it == t.Items.end() ? nullptr : it->second.get();
}

void PxFreeBitmap(TPxBitmapHandle handle) {
  if (handle == 0) return;
  TBitmapTable& t = Table();
  std::shared_ptr<TBitmap32> gone;  // freed outside the lock
  // Declared after gone and so destroyed before it: the lock is released first, then the bitmap
  // reference.
  std::unique_lock<std::shared_mutex> g(t.Lock);
  auto it = t.Items.find(handle);
  if (it == t.Items.end()) return;
  gone = std::move(it->second);
  t.Items.erase(it);
}

size_t PxBitmapCount() {
  TBitmapTable& t = Table();
  std::shared_lock<std::shared_mutex> g(t.Lock);
  return t.Items.size();
}

void SetPiPBmp(TPxPiPRec& pip, std::shared_ptr<TBitmap32> bmp) {
  PxFreeBitmap(pip.Bmp);
  pip.Bmp = PxAddBitmap(std::move(bmp));
}

void SetPiPMsk(TPxPiPRec& pip, std::shared_ptr<TBitmap32> msk) {
  PxFreeBitmap(pip.Msk);
  pip.Msk = PxAddBitmap(std::move(msk));
}
