// The document's picture store: every picture a document uses, once, as an
// encoded block (JPEG) with an optional grey JPEG mask block, under an
// integer id (-1 = none). Slots hold only the id; pictures are decoded on
// demand. Items keep insertion order; the first item (the head) always
// exists and the store is empty exactly when the head has no picture block.
#pragma once
#include "document/doc_ops.h"
#include "document/doc_records.h"
#include "document/picture_store_file.h"
#include "foundation/streams.h"
#include "platform/component.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class TBitmap32;

// Decode settings: the configured JPEG scale (0 full .. 3 eighth), the scale
// in force (JpegScaleOn / JpegScaleOff) and the orientation mode handed to
// the decoder.
extern int32_t PxJpegScaleSetting;
extern int32_t PxJpegScale;
extern int32_t PxJpegOrient;
void JpegScaleOn();
void JpegScaleOff();
// The scale the JPEG that stream holds from its start decodes at: 0 at full
// size, else by the picture's size (JpegScaleForSize); PxJpegScale when its
// size cannot be read or the stream is not at its start. Position kept.
int32_t JpegScaleInForce(TStream& stream);

// Decodes a JPEG block into bmp (created when null). A picture (isMask 0)
// becomes 32-bit, opaque unless it carried alpha; a mask keeps the
// decoder's format. A block that does not decode leaves the codec's error
// picture and gives False.
bool DecodeJpegBuffer(const uint8_t* block, size_t size, std::unique_ptr<TBitmap32>& bmp, uint8_t isMask,
                      uint8_t autoRetouch, int32_t orient);

// The automatic correction of bmp, a picture decoded from the JPEG block
// at scale (0 full .. 3 an eighth): made on the picture at full size and
// reduced to bmp's size (blue, green and red; bmp keeps its alpha), so that
// every reduced copy shows the correction of the whole picture that the
// output applies. The reduced copies are kept (up to 64 MB, by the block's
// bytes, orientation and scale): a picture is corrected once for them.
// False when no correction was made (bmp untouched).
bool AutoCorrectAtFullSize(const uint8_t* block, size_t size, int32_t orient, int32_t scale, TBitmap32& bmp);

struct TObjFileItem {
  int32_t ID = -1;
  std::string Name;           // code page 949 bytes, at most 255
  uint8_t Kind = fmtEtc;      // TFormat of the source picture
  TPictureBlock Frame;        // picture block; empty = none
  TPictureBlock Mask;         // mask block; empty = none
};

class TObjFileDB;
// The same for bmp decoded from the store's picture id at the decoding in
// force.
bool AutoCorrectStorePicture(const TObjFileDB& store, int32_t id, TBitmap32& bmp);

class TObjFileDB final : public TComponent {
public:
  explicit TObjFileDB(TComponent* owner);
  ~TObjFileDB() override;

  // How a missing picture is shown by GetBitmap: the error picture (True)
  // or one white pixel.
  bool ShowImgErr = true;

  // Frees every item but the head and empties the head (id -1); the id
  // counter keeps its value.
  void Clear();
  bool IsEmpty() const { return FItems.front().Frame.empty(); }

  // Stores the blocks as they are. id >= 0 is used as given and the counter
  // becomes max(counter, id) + 1; id < 0 takes the next id. False (nothing
  // stored) without a picture block, for an id already present, or when the
  // counter would pass the Integer range.
  bool AddEncoded(int32_t id, const std::string& name, uint8_t kind, TStream* picture, TStream* mask);
  bool AddEncodedBytes(int32_t id, const std::string& name, uint8_t kind, std::vector<uint8_t> picture,
                       std::vector<uint8_t> mask);
  bool AddEncodedBlocks(int32_t id, const std::string& name, uint8_t kind, TPictureBlock picture,
                        TPictureBlock mask);

  // A picture file or stream: decoded into bmp (and mask, windows, hasMask
  // for PNG frames), stored as its JPEG bytes or re-encoded as a four-
  // channel JPEG at quality 98 (mask: grey JPEG). Returns the new id, or -1
  // (the id is used up all the same) for a missing or unreadable file, a
  // nil stream or a format the store cannot keep.
  int32_t AddFile(const std::string& fileName, TBitmap32& bmp, TBitmap32& mask, bool& hasMask,
                  TPxPiPWindows& windows);
  int32_t AddStream(TStream* stream, const std::string& name, TBitmap32& bmp, TBitmap32& mask, bool& hasMask,
                    TPxPiPWindows& windows);
  // The item's mask block becomes mask as a JPEG at quality 98.
  bool SetMask(int32_t id, const TBitmap32& mask);

  // Copy of the item under a new id; -1 when absent.
  int32_t Duplicate(int32_t id);
  // Unlinks the item; deleting the only item empties it in place (id 65535,
  // which ResetNextID counts).
  void Delete(int32_t id);

  bool Exists(int32_t id) const { return Find(id) != nullptr; }
  bool GetName(int32_t id, std::string& name) const;
  // Copies of both blocks (position 0); False when absent.
  bool GetData(int32_t id, std::string& name, TMemoryStream* picture, TMemoryStream* mask) const;
  // Decodes the picture with the slot effects into bmp, and its mask: into
  // mask (maskOk) for four-channel pictures, else into bmp's alpha. False
  // when the id is absent (bmp then shows the error picture or, with
  // ShowImgErr off, one white pixel).
  bool GetBitmap(int32_t id, std::string& name, std::unique_ptr<TBitmap32>& bmp, std::unique_ptr<TBitmap32>& mask,
                 const TPxEfts& efts, bool& maskOk) const;

  // Read-only view of an item (nullptr when absent), for writers.
  const TObjFileItem* Item(int32_t id) const { return Find(id); }
  // All items in store order (an empty store holds one item without blocks).
  const std::vector<TObjFileItem>& Items() const { return FItems; }

  // Number of items (0 when empty) and the bytes of all their blocks.
  void GetTotals(int32_t& count, int32_t& bytes) const;

  // Iteration in insertion order: First, then Next until it returns False;
  // each Next delivers one id, the last one included.
  bool First(int32_t& id);
  bool Next(int32_t& id);

  // Counter := highest id (at least 0) + 1; returns it.
  int32_t ResetNextID();
  int32_t Counter() const { return FCounter; }

  // Deletes every item that neither the document nor an undo snapshot uses.
  void Purge(const TPxDocRec& doc, const TPxPageUndo* undo);

  // Nine lines per item.
  void DumpList(std::vector<std::string>& list) const;

private:
  const TObjFileItem* Find(int32_t id) const;
  TObjFileItem* Find(int32_t id);
  int32_t AddPictureStream(TStream& stream, const std::string& name, uint8_t kind, TBitmap32& bmp, TBitmap32& mask,
                           bool& hasMask, TPxPiPWindows& windows);
  // Puts a new item in the head when the store is empty, else at the tail.
  void Store(TObjFileItem item);

  std::vector<TObjFileItem> FItems;  // never empty
  int32_t FCounter = 0;
  size_t FCursor = SIZE_MAX;         // SIZE_MAX: no cursor
};
