// The QFD document file: one TPxDocRec with page thumbnails, a preview and
// optionally the pictures its slots use, as fixed records and tagged blocks.
// The writer (qfd_writer.cpp) writes the current version ("QFDa"); the
// reader (qfd_reader.cpp) reads it and hands older magics to their readers.
// Readers parse everything first and change the document, the store and the
// strip only when the whole file was read.
#pragma once
#include "document/doc_records.h"
#include "document/picture_store.h"
#include "editor/qfd_format.h"
#include "editor/qfd_read_blocks.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"

#include <cstdint>
#include <memory>
#include <string>
#include <vector>

// ---- whole files ---------------------------------------------------------------

// Writes a temporary file in the target folder and renames it over the
// target only when complete; False when anything failed (the old file then
// stays). previewBmp is the caller's preview, already fitted into 300 x 300.
bool SaveQfdFile(const std::string& fileName, const TPxDocRec& doc, const TObjFileDB& store, bool withPictures,
                 IQfdProgress* progress, uint8_t compression, IQfdThumbs* previews, const TBitmap32* previewBmp,
                 const TQfdEnv& env = {});

// Mode 0 all pages, 1 without cover pages, 2 with the first cover page only.
// ProductType receives header byte 225 (66 when nothing was read). On
// refusal (message 534) the document, store, strip and preview are
// untouched. A complete file without its trailer loads and gives False.
bool LoadQfdFile(const std::string& fileName, TPxDocRec& doc, TObjFileDB& store, int mode, uint8_t& productType,
                 IQfdProgress* progress, IQfdThumbs* previews, TBitmap32* previewBmp, const TQfdEnv& env = {});
// Whether the last LoadQfdFile of this thread read a file that ends inside
// its blocks (cut short, or zeros from some point on): it kept only part.
bool QfdLastLoadWasCut();

// What the last LoadQfdFile of this thread (current version) could not
// read. Blocks whose head is damaged are stepped past to the next block
// found by its tag and lengths that fit; the pages and pictures lost on
// the way are counted here.
struct TQfdDamage {
  bool Cut = false;          // the file ends inside its blocks or lacks its trailer
  bool Skipped = false;      // bytes that hold no block were stepped past
  int32_t LostPages = 0;     // pages not read whole (left empty or kept as far as they go)
  int32_t LostPictures = 0;  // pictures the pages use that the file did not give
  bool Any() const { return Cut || Skipped || LostPages > 0 || LostPictures > 0; }
};
TQfdDamage QfdLastLoadDamage();
// The customer's text for a damaged design.
std::string QfdDamageText(const TQfdDamage& damage);

// Decodes the pictures of one page (objects 0..ObjCount-1, slots 0..PiPMax)
// into the slots' cached bitmaps; pictures named ".JP..." without a mask
// become opaque. Nothing for a page index outside the document.
bool LoadPageImages(TPxDocRec& doc, const TObjFileDB& store, int32_t pageIndex, IQfdProgress* progress);

// ---- block writers --------------------------------------------------------------

void WriteQfdHeader(TStream& s, const TPxDocRec& doc, int32_t pictureCount, int32_t random, uint8_t compression);
void WriteSettingsBlock(TStream& s, const TPxDocRec& doc, uint8_t compression);
// Draws the silver border on a copy and writes it uncompressed.
void WritePreviewBlock(TStream& s, const TBitmap32* bmp);
void WriteThumbBlock(TStream& s, const TBitmap32& bmp, uint8_t compression);
void WritePageBlock(TStream& s, const TPxPageRec& page, int32_t index, const TBitmap32& thumb, uint8_t compression);
void WritePictureBlock(TStream& s, const TObjFileItem& item);
// Every store item that some slot of doc uses, in store order; returns the count.
int32_t WritePictureBlocks(TStream& s, const TPxDocRec& doc, const TObjFileDB& store, IQfdProgress* progress);
void WriteQfdTrailer(TStream& s);
int32_t CountUsedPictures(const TPxDocRec& doc, const TObjFileDB& store);
