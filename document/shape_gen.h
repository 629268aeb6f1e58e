// Shape outlines generated from a kind and a rectangle (template "GenPts"
// values). A generator replaces the polygon; counts are clamped so that the
// result fits its 100 points, and a count of 0 or less or a negative width
// or height gives an empty polygon.
#pragma once
#include "document/doc_records.h"

// Shape codes of PxShapeRecs.
enum TPxShapeCode : uint8_t {
  scNone, scRect, scRRect, scSRect, scTriangle, scLBlock, scPolygon, scStar, scHelpRect,
  scHelpCircle
};

constexpr int32_t MaxRRectSegments = 23;  // 4n + 6 points
constexpr int32_t MaxSRectSegments = 24;  // 4n + 4 points

void GenShapeRect(const TFRect& r, TFPoly& poly);
void GenShapeTriangle(const TFRect& r, TFPoly& poly);
void GenShapeLBlock(const TFRect& r, TFPoly& poly);
void GenShapeRRect(const TFRect& r, int32_t segments, float radius, TFPoly& poly);
void GenShapeSRect(const TFRect& r, int32_t segments, float bend, float radius, TFPoly& poly);
void GenShapePolygon(const TFRect& r, int32_t n, TFPoly& poly);
void GenShapeStar(const TFRect& r, int32_t n, float inner, TFPoly& poly);
void GenShapeHelpRect(const TFRect& r, TFPoly& poly);
void GenShapeHelpCircle(const TFRect& r, TFPoly& poly);

// Parameters of the shapes that take them.
struct TPxShapeParams {
  float Radius = 0;
  int32_t Segments = 0;
  float Bend = 0;
  int32_t N = 0;
  float Inner = 0.5f;
};
// Code 0 (and unknown codes) leave the polygon unchanged.
void GenShape(uint8_t code, const TFRect& r, const TPxShapeParams& params, TFPoly& poly);
