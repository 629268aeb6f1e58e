// The object renderers of the page editor: one object of a page drawn into a
// 32-bit bitmap in the editing view, as a small picture, or for output at a
// resolution, and the whole page at a resolution. A renderer reads the page
// records and writes nothing into them but the slots' picture caches; it
// never processes messages. What it needs of the page editor comes in
// TPageRenderSettings, so pages render without a control.
#pragma once
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "document/doc_records.h"
#include "document/page_view.h"
#include "document/picture_xfer.h"
#include "imaging/bitmap32.h"

class TCanvas;
class TObjFileDB;
class IQfdProgress;

enum THintSize : uint8_t { hsLarge, hsSmall, hsNone };

// Final: output (prompts left out, no marks, caches released after drawing).
// DpiMapped: document units map to pixels at Dpi, zoom 100, no offset;
// else through the view's zoom and visible rectangle.
struct TRenderMode {
  bool Final = false;
  bool DpiMapped = false;
  float Dpi = 75.0f;
};

// What the last frame drew in the editing view: the bitmap before the
// objects, and again before the first object that changed between frames,
// with the objects as drawn. RenderObjects starts a frame from there when the
// view, the settings and the objects up to there are as they were.
struct TRenderReuse {
  std::vector<uint8_t> Key;
  TBitmap32 Base, Snapshot;
  std::vector<int32_t> Order;
  std::vector<TPxObjRec> Drawn;
  std::vector<uint64_t> Prints;
  int32_t At = -1;  // objects of the render order that Snapshot holds; -1 none
  int32_t Counter = 0;
  std::vector<std::string> Traces;
  size_t Reused = 0;  // frames started from Snapshot
};

// A store picture as a slot's cache holds it: decoded with the slot's
// effects at the decoding scale and orientation in force, opaque for JPEG
// pictures without a mask.
struct TDecodedPicture {
  int32_t ImgID = -1;
  TPxEfts Efts{};
  int32_t Scale = 0, Orient = 0;
  int32_t Tag = 0;  // the owner's use (the page it was decoded for)
  std::shared_ptr<TBitmap32> Bmp, Mask;  // Mask null: none
};

// Decodes store picture id with efts as DecodeSlot does; false (out
// untouched) for a picture that gives no bitmap. Pure: safe on any thread
// while nobody changes the store or the decoding settings.
bool DecodeStorePicture(const TObjFileDB& store, int32_t id, const TPxEfts& efts, TDecodedPicture& out);

// Pictures decoded ahead for the renders of one run (on workers): DecodeSlot
// takes the one of the same id, effects and decoding settings instead of
// decoding it again. Safe to use from several threads.
class TDecodedPictures {
public:
  void Add(TDecodedPicture picture);
  bool Find(int32_t id, const TPxEfts& efts, TDecodedPicture& out) const;
  // Drops the pictures whose tag drop says so (into dropped when given, for
  // the caller to free where it likes); how many.
  size_t DropTagged(const std::function<bool(int32_t tag)>& drop, std::vector<TDecodedPicture>* dropped = nullptr);
  void Clear();

private:
  mutable std::mutex FLock;
  std::vector<TDecodedPicture> FItems;
};

struct TPageRenderSettings {
  bool ShowPreviewMode = false;
  bool ShowImgMPiP = true;    // pictures in a frame's windows
  bool ShowImgMCover = true;  // the frame picture itself
  THintSize ShowHintSize = hsLarge;
  int32_t DPIWarning = 50;
  const TObjFileDB* FileDB = nullptr;           // decodes the slots' pictures
  const TPxMouseState* MouseState = nullptr;    // Pressed outlines the placement
  const TPxXferState* XferState = nullptr;      // the picture being dragged
  const TPxPageRec* XferPage = nullptr;         // the page that drag lives on
  const TBitmap32* DropIcon = nullptr;          // badge under frame numbers
  std::function<void(const std::string&)> Trace;  // "#01 " dpi lines
  TRenderReuse* Reuse = nullptr;                 // the editing view's last frame
  // A tile of the editing view: objects that cannot reach into the bitmap
  // are left out, and every object counts its frame numbers whether it is
  // drawn or not, so that a tile's numbers are those of the whole page.
  // Nothing is decoded: the caller has decoded every slot (DecodeObjSlots).
  bool Tile = false;
  const TDecodedPictures* Decoded = nullptr;     // pictures decoded ahead
};

class TPageRenderer final {
public:
  explicit TPageRenderer(TPageRenderSettings settings = {}) : Settings(std::move(settings)) {}
  TPageRenderSettings Settings;

  // The whole page, background pictures first, on a private copy of view
  // (bitmap size, zoom 100, no offset); view's PageDim gives the page size.
  void RenderPageAtDpi(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix, float dpi,
                       TPxPageRec& page, const TPxView& view);
  // The same in any dpi-mapped mode (the small pictures: Final off).
  void RenderPageInMode(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                        const TRenderMode& mode, TPxPageRec& page, const TPxView& view);
  // Every visible object of the page: backgrounds first, then the frame-number
  // counter reset and the others, in page order.
  void RenderObjects(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                     const TRenderMode& mode, TPxPageRec& page, const TPxView& view);
  void RenderObj(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix, const TRenderMode& mode,
                 int32_t iObj, TPxObjRec& obj, const TPxView& view);
  void RenderShapeObj(TBitmap32& bmp, IQfdProgress* progress, const TRenderMode& mode, int32_t iObj,
                      TPxObjRec& obj, const TPxView& view);
  void RenderImageObj(TBitmap32& bmp, IQfdProgress* progress, const TRenderMode& mode, int32_t iObj,
                      TPxObjRec& obj, const TPxView& view);
  void RenderFrameObj(TBitmap32& bmp, IQfdProgress* progress, const std::string& dumpPrefix,
                      const TRenderMode& mode, int32_t iObj, TPxObjRec& obj, const TPxView& view);
  // A picture stretched and turned into a page quad in inches.
  void RenderPictureInQuad(TBitmap32& bmp, TBitmap32& picture, bool dpiMapped, float dpi, const TPxView& view,
                           const TFQuad& quad);
  // The numbered drop badge of an empty frame.
  void DrawFrameNumber(TBitmap32& bmp, TPoint centre, int32_t number);

  // The background colours of a page kind split at the guides.
  static void PaintPageBackground(TCanvas& canvas, const TRect& rect, const int32_t guides[13],
                                  const TPxBackground& background, TPxPageAttr pageKind);
  // The same straight into the pixels of a 32-bit bitmap.
  static void PaintPageBackground(TBitmap32& bmp, const TRect& rect, const int32_t guides[13],
                                  const TPxBackground& background, TPxPageAttr pageKind);
  // With dpi mapping only non-finite bounds fail; else the bounds must meet
  // the view's visible rectangle.
  static bool ObjVisibleIn(const TPxView& view, const TPxObjRec& obj, bool dpiMapped);
  // Template prompts that output leaves out of text objects.
  static bool IsPromptText(const TPxObjRec& obj);

  // The key of what besides the objects a frame of the editing view shows.
  std::vector<uint8_t> ReuseKey(const TBitmap32& bmp, const TRenderMode& mode, const TPxView& view) const;
  // The object's pictures and masks as they are now.
  uint64_t ObjPrint(const TPxObjRec& obj) const;
  // The slots' pictures of an object decoded as drawing it would.
  void DecodeObjSlots(TPxObjRec& obj);
  // How many frame numbers drawing the object takes (slots decoded).
  int32_t FrameNumbersOf(int32_t iObj, const TPxObjRec& obj, const TRenderMode& mode) const;
  // The view rectangle an object draws into, with room for outlines, badges
  // and the low-resolution mark; False when its bounds are not finite.
  bool DrawnBounds(const TPxObjRec& obj, const TPxView& view, TFRect& bounds) const;

private:
  void DecodeSlot(TPxPiPRec& pip, bool noAutoRetouch, bool withMask);
  void Step(IQfdProgress* progress) const;
  void DrawLowRes(TBitmap32& bmp, const TPxObjRec& obj, const TPxPiPRec& pip, TPoint centre) const;
  bool ReachesBitmap(const TBitmap32& bmp, const TPxObjRec& obj, const TPxView& view) const;
};
