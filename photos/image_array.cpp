#include "photos/image_array.h"

#include <sys/mman.h>

#include <mutex>

#include "imaging/bitmap32_ops.h"

namespace {

constexpr size_t HugePage = size_t(2) << 20;
constexpr size_t BlockBytes = 16 * HugePage;
constexpr size_t KeptBlocks = 24;  // 768 MB of free blocks at most
constexpr size_t CellAlign = 64;

// Blocks of cell memory, handed out front to back; a block whose cells are
// all gone goes back to the free list (or to the system past KeptBlocks).
class TCellBlocks {
 public:
  TBitmap32 NewCell(int32_t width, int32_t height) {
    const size_t bytes = (TBitmap32::BytesFor(width, height, pf32bit) + CellAlign - 1) & ~(CellAlign - 1);
    if (bytes == 0 || bytes > BlockBytes / 16) return TBitmap32::Uninitialized(width, height, pf32bit);
    std::shared_ptr<uint8_t> full;  // released after the lock
    std::unique_lock<std::mutex> g(FLock);
    if (!FCurrent || FUsed + bytes > BlockBytes) {
      full = std::move(FCurrent);
      uint8_t* base = TakeBlock();
      if (!base) {
        g.unlock();
        return TBitmap32::Uninitialized(width, height, pf32bit);
      }
      FCurrent = std::shared_ptr<uint8_t>(base, [this](uint8_t* b) { GiveBack(b); });
      FUsed = 0;
    }
    uint8_t* bits = FCurrent.get() + FUsed;
    FUsed += bytes;
    return TBitmap32::InKeptMemory(width, height, pf32bit, bits, FCurrent);
  }

 private:
  uint8_t* TakeBlock() {
    if (!FFree.empty()) {
      uint8_t* b = FFree.back();
      FFree.pop_back();
      return b;
    }
    // Aligned to a huge page, so that the whole block can use them.
    void* raw = ::mmap(nullptr, BlockBytes + HugePage, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (raw == MAP_FAILED) return nullptr;
    const uintptr_t start = reinterpret_cast<uintptr_t>(raw);
    const uintptr_t aligned = (start + HugePage - 1) & ~(uintptr_t(HugePage) - 1);
    if (aligned > start) ::munmap(raw, aligned - start);
    const size_t tail = start + BlockBytes + HugePage - (aligned + BlockBytes);
    if (tail > 0) ::munmap(reinterpret_cast<void*>(aligned + BlockBytes), tail);
    ::madvise(reinterpret_cast<void*>(aligned), BlockBytes, MADV_HUGEPAGE);
    return reinterpret_cast<uint8_t*>(aligned);
  }
  void GiveBack(uint8_t* block) {
    std::lock_guard<std::mutex> g(FLock);
    if (FFree.size() < KeptBlocks) {
      // Kept for the next load, but the system may take the pages back
      // when it runs short (cells are written in full before use).
      ::madvise(block, BlockBytes, MADV_FREE);
      FFree.push_back(block);
    } else {
      ::munmap(block, BlockBytes);
    }
  }

  std::mutex FLock;
  std::shared_ptr<uint8_t> FCurrent;
  size_t FUsed = 0;
  std::vector<uint8_t*> FFree;
};

// Never destroyed: cells may outlive every static.
TCellBlocks& CellBlocks() {
  static TCellBlocks* blocks = new TCellBlocks;
  return *blocks;
}

}  // namespace

TBitmap32 TImageArray::NewCell(int32_t width, int32_t height) { return CellBlocks().NewCell(width, height); }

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
