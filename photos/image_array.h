// The photo browser's store of cell pictures: 32-bit pixel copies under
// integer ids. Id 0 marks an empty node; the store always keeps one node.
// Looking an id up is a hash look-up (the browser asks for every visible
// cell at each paint); a copy may be shared by many ids (one placeholder).
#pragma once
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "imaging/bitmap32.h"
#include "platform/component.h"

class TImageArray final : public TComponent {
 public:
  explicit TImageArray(TComponent* AOwner);

  // A bitmap that is not 32-bit is made 32-bit and opaque first (the
  // caller's bitmap is changed, as the store always did).
  void PutBitmap(int32_t id, TBitmap32& bitmap);
  // Stores a shared, never changed copy.
  void PutShared(int32_t id, std::shared_ptr<const TBitmap32> pixels);
  // An id not stored gives a 30 x 30 picture, alpha 255.
  void GetBitmap(int32_t id, TBitmap32& bitmap) const;
  // The stored copy, or null; valid until the next change of the store.
  const TBitmap32* Peek(int32_t id) const;
  // Swaps the ids of two nodes when both are stored.
  void Exchange(int32_t id1, int32_t id2);
  // Leaves one empty node.
  void Clear();
  int32_t NodeCount() const { return static_cast<int32_t>(FNodes.size()); }
  // A 32-bit cell picture for the store, its pixels left as they are. Cells
  // lie in large blocks (huge pages where the system gives them) that are
  // kept for the cells of later loads once all their cells are gone, so a
  // load rarely faults fresh memory in page by page. Safe on any thread.
  static TBitmap32 NewCell(int32_t width, int32_t height);

 private:
  struct TNode {
    int32_t Id = 0;
    std::shared_ptr<const TBitmap32> Pixels;
  };
  // The node the list walk from the last node back finds: the last node
  // with this id, else the last node.
  size_t Find(int32_t id) const;
  void Store(int32_t id, std::shared_ptr<const TBitmap32> pixels);
  void Reindex(size_t node, int32_t oldId);

  std::vector<TNode> FNodes;
  std::unordered_map<int32_t, size_t> FIndex;  // id -> last node with it
};
