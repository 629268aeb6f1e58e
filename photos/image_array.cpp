#include "photos/image_array.h"

#include "imaging/bitmap32_ops.h"

TImageArray::TImageArray(TComponent* AOwner) : TComponent(AOwner) { Clear(); }

void TImageArray::Clear() {
  FNodes.assign(1, TNode{});
  FIndex.clear();
  FIndex[0] = 0;
}

size_t TImageArray::Find(int32_t id) const {
  auto it = FIndex.find(id);
  return it == FIndex.end() ? FNodes.size() - 1 : it->second;
}

void TImageArray::Reindex(size_t node, int32_t oldId) {
  auto it = FIndex.find(oldId);
  if (it != FIndex.end() && it->second == node) {
    FIndex.erase(it);
    for (size_t i = node; i-- > 0;)
      if (FNodes[i].Id == oldId) {
        FIndex[oldId] = i;
        break;
      }
  }
  FIndex[FNodes[node].Id] = node;
}

void TImageArray::Store(int32_t id, std::shared_ptr<const TBitmap32> pixels) {
  size_t n = Find(id);
  if (FNodes[n].Id == id) {
    FNodes[n].Pixels = std::move(pixels);
  } else if (FNodes[n].Id != 0) {
    FNodes.push_back(TNode{id, std::move(pixels)});
    FIndex[id] = FNodes.size() - 1;
  } else {
    // The empty last node takes the id.
    FNodes[n].Id = id;
    FNodes[n].Pixels = std::move(pixels);
    Reindex(n, 0);
  }
}

void TImageArray::PutBitmap(int32_t id, TBitmap32& bitmap) {
  if (bitmap.PixelFormat() != pf32bit) {
    bitmap.SetPixelFormat(pf32bit);
    SetBitmapAlpha(&bitmap, 255);
  }
  Store(id, std::make_shared<const TBitmap32>(bitmap));
}

void TImageArray::PutShared(int32_t id, std::shared_ptr<const TBitmap32> pixels) { Store(id, std::move(pixels)); }

const TBitmap32* TImageArray::Peek(int32_t id) const {
  size_t n = Find(id);
  return FNodes[n].Id == id ? FNodes[n].Pixels.get() : nullptr;
}

void TImageArray::GetBitmap(int32_t id, TBitmap32& bitmap) const {
  size_t n = Find(id);
  if (FNodes[n].Id == id) {
    if (FNodes[n].Pixels) bitmap = *FNodes[n].Pixels;
    else bitmap = TBitmap32(0, 0, pf32bit);
    return;
  }
  bitmap = TBitmap32(30, 30, pf32bit);
  SetBitmapAlpha(&bitmap, 255);
}

void TImageArray::Exchange(int32_t id1, int32_t id2) {
  size_t a = Find(id1), b = Find(id2);
  if (FNodes[a].Id != id1 || FNodes[b].Id != id2 || a == b) return;
  std::swap(FNodes[a].Id, FNodes[b].Id);
  FIndex[id1] = b;
  FIndex[id2] = a;
}
