// Small documents built in code for the page-editor tests: a 12 x 6 inch
// spread holding every kind of object the renderers tell apart, with its
// pictures in a picture store.
#pragma once
#include <cstdint>
#include <memory>

#include "document/doc_records.h"
#include "document/page_view.h"
#include "document/picture_store.h"
#include "imaging/bitmap32.h"

namespace docfixture {

// Object indices of the spread.
enum : int32_t {
  objBackground = 0,  // paImgB covering the page
  objFrame,           // paImgM, frame picture with three empty windows
  objShapePhoto,      // paPoly1 holding a photo
  objShapeEmpty,      // paPoly1, transparent, waiting for a photo
  objText,            // paText "Summer"
  objPrompt,          // paText "text here"
  objIDPhoto,         // paIDPhoto, empty
  objClipArt,         // paImgC with alpha, AutoRetouch set
  objPicture,         // paImgS, turned by 10 degrees
  objCount
};

constexpr float SpreadWidth = 12.0f, SpreadHeight = 6.0f;  // inches

// An opaque colour ramp, different for each seed.
TBitmap32 Gradient(int32_t w, int32_t h, uint32_t seed);
// JPEG bytes of bmp (and, for masked pictures, a grey JPEG mask) into store.
int32_t StorePicture(TObjFileDB& store, const TBitmap32& bmp, const TBitmap32* mask, const char* name);

// An axis-aligned 4-point outline with its centre as control point.
void SetObjRect(TPxObjRec& obj, float l, float t, float r, float b);

// The spread into page (re-initialised first); its pictures into store.
void BuildSpread(TPxPageRec& page, TObjFileDB& store);

// The spread as page 0 of the document (PageCount 1, CurPage 0).
void BuildSpreadDoc(TPxDocRec& doc, TObjFileDB& store);

// A spread page on the heap with its store.
struct TFixturePage {
  TFixturePage();
  ~TFixturePage();
  std::unique_ptr<TPxPageRec> Page;
  TObjFileDB Store{nullptr};
};

// A view of the page at zoom 100 with its page dimension, for the renderers.
TPxView SpreadView(const TPxPageRec& page);

}  // namespace docfixture
