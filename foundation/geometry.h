// Value types exchanged by every unit: integer and single-precision geometry,
// the length unit, the file kinds and the input-device kind. The single-
// precision records are stored raw inside the document records, so their
// byte images are fixed.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>

#include "platform/base_types.h"  // TPoint, TRect, TSize, TColor

#pragma pack(push, 1)
struct TFPoint {
  float X;
  float Y;
};

struct TFRect {
  float Left;
  float Top;
  float Right;
  float Bottom;
};

// Corners: top-left, top-right, bottom-right, bottom-left of the unrotated rectangle.
struct TFQuad {
  TFPoint P[4];
};

constexpr int32_t MaxFPolyPoints = 100;

// Only points 0..Count-1 are meaningful; Count comes from files, so every
// routine clamps it to 0..MaxFPolyPoints (FPolyCount).
struct TFPoly {
  int32_t Count;
  TFPoint Points[MaxFPolyPoints];
};

// Control points of a tone curve; (0,0), (128,128), (255,255) is neutral.
struct TCurvePoints {
  TPoint P1;
  TPoint P2;
  TPoint P3;
};
#pragma pack(pop)

static_assert(sizeof(TFPoint) == 8);
static_assert(sizeof(TFRect) == 16);
static_assert(sizeof(TFQuad) == 32);
static_assert(sizeof(TFPoly) == 804);
static_assert(offsetof(TFPoly, Points) == 4);
static_assert(sizeof(TCurvePoints) == 24);

inline int32_t FPolyCount(const TFPoly& poly) {
  return poly.Count < 0 ? 0 : (poly.Count > MaxFPolyPoints ? MaxFPolyPoints : poly.Count);
}

// Stored as one byte wherever they appear in records and files.
enum TUnit : uint8_t { unPix = 0, unCm = 1, unInch = 2, unmm = 3 };

enum TFormat : uint8_t {
  fmtJpg, fmtJpgP, fmtMPO, fmtBmp, fmtPNG, fmtSVG, fmtGIF, fmtTif, fmtPSD, fmtRAW,
  fmtWebP, fmtHeif, fmtPDF, fmtPS, fmtEPS, fmtAI, fmtIndd, fmtPPT, fmtXLS, fmtQFD,
  fmtHWP, fmtZIP, fmtPLT, fmtDXF, fmtEtc
};

// Set of TFormat: bit n for ordinal n.
using TFormats = uint32_t;
constexpr TFormats FormatBit(TFormat f) { return TFormats(1) << f; }
constexpr bool InFormats(TFormats set, TFormat f) { return (set & FormatBit(f)) != 0; }

enum TUIDevice : uint8_t { udMouse = 0, udTouch = 1 };

using TDateTime = double;  // days since 1899-12-30

struct TFileInfo {
  bool Found = false;
  std::string FileName;
  int32_t Size = 0;
  TDateTime Modified = 0;
  uint32_t DosTime = 0;
};

// ---- Routines on the value types ----
// Intermediate work is done in long double and each result stored as float.
// Angles are in degrees; a positive angle turns from +X towards +Y, which is
// clockwise on the screen (Y points down). "Round" is FastRound throughout.

// Rounding, clamping and exchanging.
int32_t FastRound(float value);  // ties to even; NaN / out of range: INT32_MIN
int32_t FastTrunc(float value);  // toward zero; NaN / out of range: INT32_MIN
int32_t ClampByte(int32_t value);
int32_t RoundToByte(float value);
uint16_t SwapBytes16(uint16_t value);
uint32_t SwapBytes32(uint32_t value);
void SwapInt(int32_t& a, int32_t& b);
void SwapSingle(float& a, float& b);
void SwapDouble(double& a, double& b);
void OrderSingles(float& a, float& b);
bool InRangeInt(int32_t value, int32_t lo, int32_t hi);  // lo > hi: always false
bool InRangeSingle(float value, float lo, float hi);
int32_t EnsureRangeInt(int32_t value, int32_t lo, int32_t hi);  // bounds reordered first
float EnsureRangeSingle(float value, float lo, float hi);

// Construction and conversion.
TPoint MakePoint(int32_t x, int32_t y);
TPoint MakeSize(int32_t w, int32_t h);
TPoint MakePointRound(float x, float y);
TPoint PointFromSingles(float x, float y);
TPoint MakeSizeRound(float w, float h);
TPoint FPointToPoint(TFPoint p);
TPoint RoundFPoint(TFPoint p);
TPoint RoundFSize(TFPoint size);
TPoint CopyPoint(TPoint p);
TFPoint CopyFPoint(TFPoint p);
TFPoint FPoint(float x, float y);
TFPoint FSize(float w, float h);
TFPoint FScalePair(float percentX, float percentY);
TFPoint FScale(float percent);
TFPoint PointToFPoint(TPoint p);
TPoint RectSizeIncl(const TRect& r);  // (Right - Left + 1, Bottom - Top + 1)
TRect MakeRect(int32_t left, int32_t top, int32_t right, int32_t bottom);
TRect MakeRectRound(float left, float top, float right, float bottom);
TFRect FRect(float left, float top, float right, float bottom);
TRect FRectToRect(const TFRect& r);
TFRect RectToFRect(const TRect& r);
TRect NormalizeRect(const TRect& r);
TRect OffsetRectBy(const TRect& r, TPoint d, bool subtract);
TFQuad FQuad(float x1, float y1, float x2, float y2, float x3, float y3, float x4, float y4);
void ClearFQuad(TFQuad& q);
TFQuad FQuadFromPosSize(TFPoint topLeft, TFPoint size);
TFQuad FQuadFromCenter(TFPoint center, TFPoint size);
void FQuadToFPoly(const TFQuad& q, TFPoly& poly);  // points 4..99 untouched
TCurvePoints MakeCurvePoints(TPoint p1, TPoint p2, TPoint p3);
bool SameCurvePoints(const TCurvePoints& a, const TCurvePoints& b);
bool SameMem(const void* a, const void* b, int32_t count);  // count <= 0: true

// Point arithmetic.
TFPoint AddFPoint(TFPoint a, TFPoint b);
TFPoint SubFPoint(TFPoint a, TFPoint b);
TFPoint OffsetFPoint(TFPoint p, TFPoint d, bool subtract);
TFPoint MidFPoint(TFPoint a, TFPoint b);
TFPoint MulFPoint(TFPoint p, float factor);
TFPoint ScaleFPoint(TFPoint p, TFPoint origin, TFPoint percent);
TFPoint RotateFPoint(TFPoint p, float angle);
TFPoint RotateFPointAround(TFPoint p, TFPoint center, float angle);
TFPoint PointOnCircle(TFPoint center, float angle, float radius);
TFPoint PointOnEllipse(TFPoint center, float angle, float radiusX, float radiusY);
float FPointDistance(TFPoint a, TFPoint b);
float FPointAngle(TFPoint a, TFPoint b);  // direction of b - a in [0, 360); equal points: 45
TFPoint ProjectToLine(TFPoint p, TFPoint a, TFPoint b);
float DistanceToSegment(TFPoint p, TFPoint a, TFPoint b);

// Containment and intersection (all edges inclusive).
bool PtInRectIncl(TPoint p, const TRect& r);
bool PtInCorners(TPoint p, TPoint topLeft, TPoint bottomRight);
bool PtInFRect(TFPoint p, const TFRect& r);
bool RectContainsRect(const TRect& outer, const TRect& inner);
bool FRectContainsFRect(const TFRect& outer, const TFRect& inner);
bool IntersectRectIncl(const TRect& a, const TRect& b, TRect& r);  // r untouched on false
bool IntersectFRect(const TFRect& a, const TFRect& b, TFRect& r);
bool PtInFQuad(TFPoint p, const TFQuad& q);    // even-odd crossing test
bool PtInFPoly(TFPoint p, const TFPoly& poly);

// Quads and polygons. Polygon routines work on points 0..FPolyCount-1.
void OffsetFQuad(TFQuad& q, TFPoint d, bool subtract);
void RotateFQuad(TFQuad& q, TFPoint center, float angle);
void ScaleFQuad(TFQuad& q, TFPoint origin, TFPoint percent);
void ScaleFQuadTo(const TFQuad& src, TFQuad& dst, TFPoint origin, float percentX, float percentY,
                  TFPoint newOrigin);
TFPoint FQuadCenter(const TFQuad& q);
TFPoint FQuadSize(const TFQuad& q);
float FQuadArea(const TFQuad& q);  // signed shoelace area
TFRect FQuadBounds(const TFQuad& q, float margin);  // NaN coordinates count as 0
bool SameFQuad(const TFQuad& a, const TFQuad& b, float tolerance);
bool SameFQuadSize(const TFQuad& a, const TFQuad& b);
void OffsetFPoly(TFPoly& poly, TFPoint d, bool subtract);
void MulFPoly(TFPoly& poly, float factor);
void RotateFPoly(TFPoly& poly, TFPoint center, float angle);
TFPoint FPolyCenter(const TFPoly& poly);  // empty polygon: (0, 0)
TFRect FPolyBounds(const TFPoly& poly);
