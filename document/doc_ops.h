// Operations on the fixed records: index tests, picture slots, objects,
// pages and documents, the repair of loaded documents and the three-deep
// page undo ring. All work in place; nothing is allocated per object.
#pragma once
#include "document/doc_records.h"

#include <vector>

// ---- index tests ----------------------------------------------------------

bool ObjIndexValid(const TPxPageRec& page, int32_t iObj);
bool DocObjIndexValid(int32_t iPage, int32_t iObj);  // on PxDoc
bool PageIndexValid(int32_t iPage);                  // on PxDoc
bool PiPIndexValid(const TPxPageRec& page, int32_t iObj, int32_t iPiP);
bool ObjPiPIndexValid(const TPxObjRec& obj, int32_t iPiP);

// ---- slots ----------------------------------------------------------------
// Mode 0 frees the cached pictures and empties the references; mode 1 only
// empties the references (copies that share them with a live page).

bool ClearPiP(TPxPageRec& page, int32_t iObj, int32_t iPiP, int mode);
bool ReleasePiPBitmaps(TPxObjRec& obj, int32_t iPiP, int mode);
// All 71 slots, whatever PiPMax says; False when PiPMax is outside 0..70.
bool ReleaseObjBitmaps(TPxObjRec& obj, int mode);
void ReleasePageBitmaps(TPxPageRec& page, int mode);  // all 150 objects
void FreeDocBitmaps(TPxDocRec& doc);                  // mode 0, all 100 pages

void MovePiPImage(TPxPiPRec& pip, TFPoint offset);
void ScalePiPImage(TPxPiPRec& pip, TFPoint centre, TFPoint percentXY);
void ScalePiPQuads(TPxPiPRec& pip, TFPoint centre, TFPoint percentXY);
void RotatePiPImage(TPxPiPRec& pip, TFPoint centre, float angle);
void RotatePiPImageTo(TPxPiPRec& pip, TFPoint centre, float angle);
TFPoint PiPImageTopLeft(const TPxPageRec& page, int32_t iObj, int32_t iPiP);
void FitPiPImage(TPxObjRec& obj, int32_t iPiP);
bool PiPFillsPage(const TPxPageRec& page, int32_t iObj);
inline bool IsTransparentColor(TColor c) { return (c >> 24) == 0xFF; }

// ---- objects --------------------------------------------------------------

bool DeletePageObj(TPxPageRec& page, int32_t iObj, int mode);
TFRect GetObjBounds(const TPxObjRec& obj);
void MoveObjBy(TPxPageRec& page, int32_t iObj, TFPoint offset);
void ScaleObjAt(TPxObjRec& obj, TFPoint centre, TFPoint percent);
// An old dimension of 0 leaves the object unchanged.
void ScaleObjByDims(TPxObjRec& obj, const TPxPageDim& newDim, const TPxPageDim& oldDim);
void RotateObjBy(TPxObjRec& obj, TFPoint centre, float angle);
void RotateObjTo(TPxObjRec& obj, TFPoint centre, float angle);
TPxLock ToggleObjLock(TPxPageRec& page, int32_t iObj);
TPxLock GetObjLock(const TPxPageRec& page, int32_t iObj);
void DeselectAllObjs(TPxPageRec& page);

// Warning bits of an object against the page's safe areas.
constexpr uint8_t oefLeft = 1, oefRight = 2, oefTop = 4, oefBottom = 8, oefCoverBand = 16,
                  oefFold = 32;
uint8_t ObjEdgeFlags(const TPxPageRec& page, int32_t iObj);
void SetLetterShape(TPxAttr& attr, TFPoly& poly);

// ---- pages and documents --------------------------------------------------

void ResizePage(TPxPageRec& page, TFPoint newSize);
// A page shown or rendered gets 300 dpi when it has none, and the view's
// dimensions with the default background when it has no size.
void SetPageDefaults(TPxPageRec& page, const TPxPageDim& viewDim);
void BackgroundsFirst(TPxPageRec& page);
int32_t FindNextBackground(const TPxPageRec& page, int32_t from, int32_t to);
bool SamePageRec(const TPxPageRec& a, const TPxPageRec& b);
bool PageKindInRange(const TPxDocRec& doc, int32_t from, int32_t to, TPxPageAttr kind);
int32_t CountDocPages(const TPxDocRec& doc, int mode);
int32_t CountPrintedSidesUpTo(const TPxDocRec& doc, int32_t index);
int32_t CountPagePictures(const TPxPageRec& page);
int32_t FrameNumberCounter(int mode);
void CopyPageNoBitmaps(const TPxPageRec& src, TPxPageRec& dst);
// Settings fields (bytes 0..384) of an older header layout; SettingsRev := 5.
void CopyDocSettings(const uint8_t* src, TPxDocRec& doc);
bool DocUsesImage(const TPxDocRec& doc, int32_t imgID);

// ---- repair of loaded documents ------------------------------------------

void RepairDoc(TPxDocRec& doc);
void RepairPage(TPxPageRec& page);
void RepairTextObj(TPxObjRec& obj);
void RepairObjSlots(TPxObjRec& obj);
void RepairObjPoly(TPxObjRec& obj);
// Where slot 0 of a picture object is placed when its inch quad reaches
// 1000 inches or more: a 1-inch-wide axis-aligned box at the old first
// corner (or the origin when that corner is out of range) keeping DimWH's
// aspect, square when DimWH gives none. False: the quad needs no repair.
bool RepairedPlacementQuad(const TPxPiPRec& pip, TFQuad& quad);
// Placement quads repaired as above and AutoRetouch cleared on clip art and
// backgrounds, which never get automatic correction.
void RepairPictureObj(TPxObjRec& obj);

// ---- page undo ring -------------------------------------------------------

struct TPxPageUndo {
  int32_t Count;     // snapshots held, 0..3
  int32_t Position;  // snapshot the page shows, 0..2
  TPxPageRec Scratch;
  TPxPageRec Ring[3];
};
extern TDocRecordPtr<TPxPageUndo> PxPageUndo;  // allocated by InitializeDocRecords

void ResetPageUndo();
bool PushPageUndo(const TPxPageRec& page);
bool StepPageUndo(TPxPageRec& page, int direction);  // 0 undo, 1 redo

bool ImageInUse(const TPxDocRec& doc, const TPxPageUndo& undo, int32_t imgID);

// Ids used anywhere in the document and the undo ring's snapshots, sorted;
// answers many ImageInUse questions from one pass.
std::vector<int32_t> CollectUsedImageIDs(const TPxDocRec& doc, const TPxPageUndo* undo);
