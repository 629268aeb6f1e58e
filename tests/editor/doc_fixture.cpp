/*
 * Builds one page of test objects and puts the pictures they show into a store as JPEG bytes.
 * BuildSpread resets the page, then for each object takes the next free slot with NewObj, outlines
 * it with SetObjRect and, where it has a picture, links that with Place through the id
 * StorePicture returned. The order of the NewObj calls therefore decides the object indices, and
 * must stay in step with the index enum that tests use. BuildSpreadDoc and TFixturePage wrap the
 * same page in a document or a heap object.
 */
#include "tests/editor/doc_fixture.h"

#include <cmath>

#include "document/doc_ops.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "foundation/streams.h"
#include "imaging/jpeg_codec.h"

namespace docfixture {

// Red grows by up to 159 from left to right, green likewise from top to bottom, and blue stays
// flat. The sums wrap at 256: seed 2 starts red at 134, so with a width of 300 it reaches 255 at
// column 228 and restarts at 0 in column 229.
TBitmap32 Gradient(int32_t w, int32_t h, uint32_t seed) {
  TBitmap32 b(w, h, pf32bit);
  const uint32_t r0 = (seed * 67) & 0xFF, g0 = (seed * 131) & 0xFF, b0 = (seed * 199) & 0xFF;
  for (int32_t y = 0; y < h; ++y)
    for (int32_t x = 0; x < w; ++x) {
      const uint32_t r = (r0 + uint32_t(x * 160 / std::max(1, w))) & 0xFF;
      const uint32_t g = (g0 + uint32_t(y * 160 / std::max(1, h))) & 0xFF;
      b.Pixel(x, y) = 0xFF000000u | (r << 16) | (g << 8) | b0;
    }
  return b;
}

// The bytes are JPEG and tagged fmtJpg whatever extension the name has, so "frame.png" holds a
// JPEG too. The id is read before the add and returned for use as ImgID.
int32_t StorePicture(TObjFileDB& store, const TBitmap32& bmp, const TBitmap32* mask, const char* name) {
  TMemoryStream jpeg, grey;
  EncodeJpeg(bmp, jpeg, 95);
  std::vector<uint8_t> maskBytes;
  if (mask) {
    EncodeJpeg(*mask, grey, 95);
    maskBytes = grey.TakeBytes();
  }
  const int32_t id = store.Counter();
  store.AddEncodedBytes(id, name, fmtJpg, jpeg.TakeBytes(), std::move(maskBytes));
  return id;
}

// The points run from top left by way of top right and bottom right to bottom left, the same order
// as in Box, so outline and picture corners correspond.
void SetObjRect(TPxObjRec& o, float l, float t, float r, float b) {
  o.PtsCnt = 4;
  o.Pts[0] = {l, t};
  o.Pts[1] = {r, t};
  o.Pts[2] = {r, b};
  o.Pts[3] = {l, b};
  o.CtrlPt = {(l + r) / 2, (t + b) / 2};
}

namespace {

// The slot is counted at once and initialised before its fields are set. The page needs a free
// slot, and the reference points into page.Objs.
TPxObjRec& NewObj(TPxPageRec& page, TPxAttr attr) {
  TPxObjRec& o = page.Objs[page.ObjCount++];
  InitObjRec(o, true);
  o.Attr = attr;
  o.Visible = 1;
  o.PtUnit = unInch;
  return o;
}

// Window and picture get the same quad, so the picture exactly fills its window. The quad is in
// inches, dim in pixels.
void Place(TPxPiPRec& pip, int32_t id, TFQuad quad, TFPoint dim) {
  pip.ImgID = id;
  pip.PtUnit = unInch;
  pip.ImgQuad = quad;
  pip.WinQuad = quad;
  pip.DimWH = dim;
}

TFQuad Box(float l, float t, float r, float b) { return FQuad(l, t, r, t, r, b, l, b); }

}  // namespace

void BuildSpread(TPxPageRec& page, TObjFileDB& store) {
  InitPageRec(page, true);
  page.Attr = ppaPageDouble;
  page.Dim = {unInch, {0, 0, 0}, SpreadWidth, SpreadHeight, 300.0f};
  page.Margins = MakePxMargins(unInch, 0.25f, 0.25f, 0.25f, 0.25f, 0.2f, 0.1f);
  page.Background = MakePxBackground(0, 0x00F0F0F0, 0x00C0C0C0, 0x00E0F0FF);

  const int32_t backId = StorePicture(store, Gradient(240, 120, 1), nullptr, "back.jpg");
  TPxObjRec& back = NewObj(page, paImgB);
  SetShortStrBytes(back.Tag, "ClipArt_BackGround");
  back.Lock = plLockFix;
  SetObjRect(back, 0, 0, SpreadWidth, SpreadHeight);
  Place(back.PiPs[0], backId, Box(0, 0, SpreadWidth, SpreadHeight), {240, 120});

  // Frame picture: opaque border, three transparent windows.
  TBitmap32 framePic = Gradient(300, 200, 2);
  TBitmap32 frameMask(300, 200, pf8bit);
  const TRect holes[3] = {{20, 20, 140, 180}, {160, 20, 280, 95}, {160, 105, 280, 180}};
  for (int32_t y = 0; y < 200; ++y)
    for (int32_t x = 0; x < 300; ++x) {
      bool hole = false;
      // Right and bottom edges are exclusive: the first window covers columns 20 to 139, 120
      // pixels wide.
      for (const TRect& h : holes) hole = hole || (x >= h.Left && x < h.Right && y >= h.Top && y < h.Bottom);
      frameMask.ScanLine(y)[x] = hole ? 0 : 255;
    }
  const int32_t frameId = StorePicture(store, framePic, &frameMask, "frame.png");
  TPxObjRec& frame = NewObj(page, paImgM);
  frame.Include_Imgs = 1;
  const float fl = 0.5f, ft = 0.5f, fs = 1.5f / 100.0f;  // 300 x 200 px -> 4.5 x 3 inch
  SetObjRect(frame, fl, ft, fl + 300 * fs, ft + 200 * fs);
  Place(frame.PiPs[0], frameId, Box(fl, ft, fl + 300 * fs, ft + 200 * fs), {300, 200});
  frame.PiPMax = 3;
  // Slot 0 holds the frame picture, so the windows take slots 1 to 3. They use the mask's pixel
  // rectangles scaled by fs to stay over the transparent parts: left 20 becomes 0.5 + 20 * 0.015 =
  // 0.8 inch. No ImgID is set, which leaves them without a photo.
  for (int k = 0; k < 3; ++k) {
    TPxPiPRec& w = frame.PiPs[k + 1];
    w.PtUnit = unInch;
    w.WinQuad = Box(fl + holes[k].Left * fs, ft + holes[k].Top * fs, fl + holes[k].Right * fs,
                    ft + holes[k].Bottom * fs);
    w.ImgQuad = w.WinQuad;
  }

  const int32_t photoId = StorePicture(store, Gradient(160, 120, 3), nullptr, "photo.jpg");
  TPxObjRec& shape = NewObj(page, paPoly1);
  shape.Include_Imgs = 1;
  shape.Color = PxNoColor;
  SetObjRect(shape, 6.5f, 0.5f, 9.0f, 2.5f);
  MakeLineInfo(true, 0x00C04000, 3.0f, shape.Line);
  // The 4:3 photo is 2 inches high and so 2.6667 wide, overhanging the 2.5 inch shape by 0.0833 on
  // both sides.
  Place(shape.PiPs[0], photoId, Box(6.4167f, 0.5f, 9.0833f, 2.5f), {160, 120});

  TPxObjRec& empty = NewObj(page, paPoly1);
  empty.Include_Imgs = 1;
  empty.Color = PxNoColor;
  SetObjRect(empty, 9.5f, 0.5f, 11.5f, 2.5f);

  TPxObjRec& text = NewObj(page, paText);
  text.Color = 0x00800000;
  SetObjRect(text, 6.5f, 3.0f, 9.0f, 3.5f);
  text.TextInfo.FontHeight = 0.4f;
  SetPxWStr(text.TextInfo.Text, u"Summer");

  TPxObjRec& prompt = NewObj(page, paText);
  prompt.Color = 0x00000000;
  SetObjRect(prompt, 6.5f, 4.0f, 9.0f, 4.5f);
  prompt.TextInfo.FontHeight = 0.3f;
  SetPxWStr(prompt.TextInfo.Text, u"  text here ");

  TPxObjRec& id = NewObj(page, paIDPhoto);
  id.Color = PxNoColor;
  SetShortStrText(id.Hint, "Passport (3.5x4.5)");
  SetObjRect(id, 9.5f, 3.0f, 10.9f, 4.8f);

  TBitmap32 art(100, 100, pf32bit);
  TBitmap32 artMask(100, 100, pf8bit);
  for (int32_t y = 0; y < 100; ++y)
    for (int32_t x = 0; x < 100; ++x) {
      art.Pixel(x, y) = 0xFF2060E0u;
      const int32_t dx = x - 50, dy = y - 50;
      // An opaque disc of radius 45 around (50, 50). The comparison is strict, so row 5 of column
      // 50 is transparent and row 6 opaque.
      artMask.ScanLine(y)[x] = dx * dx + dy * dy < 45 * 45 ? 255 : 0;
    }
  const int32_t artId = StorePicture(store, art, &artMask, "star.png");
  TPxObjRec& clip = NewObj(page, paImgC);
  SetObjRect(clip, 11.0f, 4.8f, 11.8f, 5.6f);
  Place(clip.PiPs[0], artId, Box(11.0f, 4.8f, 11.8f, 5.6f), {100, 100});
  clip.PiPs[0].Efts.AutoRetouch = 1;

  const int32_t picId = StorePicture(store, Gradient(200, 150, 4), nullptr, "turned.jpg");
  TPxObjRec& pic = NewObj(page, paImgS);
  TFQuad q = Box(1.0f, 4.0f, 3.0f, 5.5f);
  // Only the picture's quads are turned, about their centre (2, 4.75); the object's outline points
  // stay axis-aligned.
  RotateFQuad(q, FQuadCenter(q), 10.0f);
  SetObjRect(pic, 1.0f, 4.0f, 3.0f, 5.5f);
  Place(pic.PiPs[0], picId, q, {200, 150});
}

void BuildSpreadDoc(TPxDocRec& doc, TObjFileDB& store) {
  InitDocRec(doc);
  doc.PageCount = 1;
  doc.CurPage = 0;
  BuildSpread(doc.Pages[0], store);
}

TFixturePage::TFixturePage() : Page(new TPxPageRec) { BuildSpread(*Page, Store); }
// The body runs before the members are destroyed, so the page still exists while its bitmaps are
// released.
TFixturePage::~TFixturePage() { ReleasePageBitmaps(*Page, 0); }

TPxView SpreadView(const TPxPageRec& page) {
  TPxView v;
  v.PageDim = page.Dim;
  v.PageAttr = page.Attr;
  v.Zoom = 100.0f;
  return v;
}

}  // namespace docfixture
