// The page view's shared state and its geometry: mapping between document
// points and view pixels (75 pixels per inch at zoom 100 %), the hit test
// that classifies a view point, and the selection and mouse records that
// the page editor's input and painting share.
#pragma once
#include "document/doc_records.h"

#include <string>

class TBitmap32;

enum TSelRgn : uint8_t {
  srNone, srRuler, srObj,
  srObj_Pt0, srObj_Pt1, srObj_Pt2, srObj_Pt3,
  srObj_Pt01, srObj_Pt12, srObj_Pt23, srObj_Pt30,
  srPiP, srRotaObj, srRotaPiP, srRgn, srDocInfo, srOutSide, srProperty
};

struct TPxSelInfo {
  TSelRgn Rgn;
  TPxLock Lock;
  uint8_t NearLine;  // within the edge tolerance of a selected object's outline
  uint8_t Spare;
  int32_t iObj;      // -1 = none
  int32_t iPiP;      // -1 = none
};

struct TPxHitInfo {
  TFPoint DocPt;     // the point in document units of the page
  TFPoint KnobPt;    // view position of the rotation knob when it was hit
  TFPoint CentrePt;  // work values
  float Angle;
  float StartAngle;
  float TurnedAngle;
  TPxSelInfo Sel;
};

// The page view's mouse and drag state. The part from HitPt to Sel is laid
// out as a TPxHitInfo and can be handed on as one (Hit).
struct TPxMouseState {
  uint8_t Mode;      // 0 nothing, 1 move, 2 resize, 4 rotate, 5 rubber band
  uint8_t LastMode;
  uint8_t Pressed;
  uint8_t Spare;
  uint8_t Placed;
  TFPoint DownPt;
  uint8_t Dragging;
  union {
    TPxHitInfo Hit;
    struct {
      TFPoint HitPt;
      TFPoint Anchor;
      TFPoint CentrePt;
      float Angle;
      float StartAngle;
      float TurnedAngle;
      TPxSelInfo Sel;
    };
  };
};
static_assert(sizeof(TPxHitInfo) == 48);
static_assert(offsetof(TPxMouseState, Hit) == offsetof(TPxMouseState, HitPt));

// Page view state. The pictures are owned by the page editor.
struct TPxView {
  uint8_t PageAttr = 0;          // TPxPageAttr of the page in view
  float ViewWidth = 0;
  float ViewHeight = 0;
  float PxPerInch = 75.0f;
  TPxPageDim PageDim = PxDefPageDim;
  TZoomStyle ZoomStyle = zsZoomInFix;
  float Zoom = 100.0f;           // per cent
  uint8_t ShowRuler = 1;
  uint8_t RulerUnit = unInch;
  uint8_t CanPanV = 0;           // the page is taller than its visible part
  uint8_t CanPanH = 0;           // ... wider
  int32_t Guides[13] = {};       // CalcPageGuides of the last render
  TFRect PageRect = {0, 0, 0, 0};      // the page in view pixels
  TFRect VisRect = {0, 0, 6.0f, 4.0f};  // visible part of the page, page units
  TBitmap32* BackBuffer = nullptr;
  TBitmap32* WorkBmp = nullptr;
  TBitmap32* ShadowCorners[4] = {nullptr, nullptr, nullptr, nullptr};
  TBitmap32* ShadowSide = nullptr;
  uint8_t Flags = 0;             // margin warnings of the selected object
};

extern TPxView PxView;
extern TPxMouseState PxMouseState;

// Hit-test sizes in view pixels, set by the page editor from its pictures.
extern int32_t HandleSize;     // half the resize-handle picture
extern int32_t KnobSize;       // half the rotation-knob picture
extern int32_t KnobDistance;   // control point to knob
extern int32_t EdgeTolerance;
void SetTouchHandles(bool on);  // touch mode: the object search uses twice HandleSize
bool GetTouchHandles();
int32_t HandleScale();
void SetGestureBusy(bool on);
bool GetGestureBusy();

// ---- mapping --------------------------------------------------------------

void DocToViewPt(const TPxView& view, uint8_t unit, TFPoint pt, TFPoint& viewPt, float dpi,
                 bool noOffset);
// Mode 1: zoom 100 and no offset (rendering for output).
void DocToViewPoly(const TPxView& view, uint8_t unit, const TFPoly& poly, TFPoly& res, float dpi,
                   int mode);
void DocToViewQuad(const TPxView& view, uint8_t unit, const TFQuad& quad, TFQuad& res, float dpi,
                   bool noOffset);
// Zoom 0 counts as 100.
void ViewToDocPt(TFPoint viewPt, const TFRect& pageRect, TFPoint visibleTopLeft, TFPoint& docPt,
                 uint8_t unit, float zoom);

void SquareAroundPt(TFPoint centre, TFRect& rect, float r);
void CornerSquare(const TFRect& rect, int n, TFRect& res, float size);

void ObjViewCorners(const TPxView& view, const TPxPageRec& page, int32_t iObj, TFPoint corners[4]);
TRect ObjPolyViewRect(const TPxView& view, const TPxPageRec& page, int32_t iObj);
// The slot under a document point: the highest photo window of a frame, or
// slot 0 of the other picture kinds when its picture is loaded; -1 for none.
int32_t PiPAtPoint(const TPxObjRec& obj, TFPoint docPt);

// Mode 0 normal, 1 looking through pictures and clip art to what lies below.
void HitTest(TFPoint viewPt, const TPxView& view, const TPxPageRec& page, TPxHitInfo& hit, int mode);

// Debug text of a region; srProperty and unknown values leave text as it is.
void SelRgnName(TSelRgn rgn, std::string& text);
void SetSelInfo(TPxSelInfo& sel, TSelRgn rgn, TPxLock lock, int32_t iObj, int32_t iPiP);
void GetSelIndices(const TPxSelInfo& sel, int32_t& iObj, int32_t& iPiP);
// Light keeps the hit point, anchor, centre, angles and selection.
void ResetMouseState(TPxMouseState& state, bool light);
