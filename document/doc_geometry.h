// Floating-point rectangle and polygon helpers of the document model, used
// by the record operations, the hit test and the page editor.
#pragma once
#include "foundation/geometry.h"

// Neither point has a NaN coordinate and both differences are below tol.
bool SameFPoint(TFPoint a, TFPoint b, float tol);

struct TFAspect {
  float Width;
  float Height;
  float Ratio;  // Width / Height
};

TFPoint MakeFPoint(float x, float y);
TFAspect MakeFAspect(float w, float h);
TFAspect FRectAspect(const TFRect& r);
TFPoint FRectCenter(const TFRect& r);
TPoint RectCenterPt(const TRect& r);
TFRect OffsetFRect(const TFRect& r, TFPoint pt);
TRect OffsetIntRect(const TRect& r, TPoint pt);
TFRect InflateFRect(const TFRect& r, float d);
TFRect ScaleFRectAtCenter(const TFRect& r, float f);
TFQuad FRectToFQuad(const TFRect& r);
bool FRectsIntersect(const TFRect& a, const TFRect& b);  // overlap or touch
void ScalePolyAt(const TFPoly& poly, TFPoly& res, TFPoint origin, float pctX, float pctY,
                 TFPoint centre);
// Oriented bounding box of the polygon at angle degrees.
void PolyRotatedBox(const TFPoly& poly, TFQuad& quad, float angle);
void DeleteFPolyPoint(TFPoly& poly, int32_t i);
// Drops a last point equal to the first, then every point equal to its
// successor (scanning on after a removal); returns how many were removed.
int32_t RemoveDupFPolyPoints(TFPoly& poly, float tol);

// Angle brought into [0, 360); non-finite angles give 0.
float NormAngle(float angle);
int32_t SnapToStep(float value, float step);
