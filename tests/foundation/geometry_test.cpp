#include "foundation/geometry.h"

#include <cmath>
#include <cstring>
#include <gtest/gtest.h>
#include <limits>

namespace {

constexpr float NaN = std::numeric_limits<float>::quiet_NaN();
constexpr int32_t IntMin = std::numeric_limits<int32_t>::min();

void ExpectNear(TFPoint p, float x, float y, float eps = 1e-4f) {
  EXPECT_NEAR(p.X, x, eps);
  EXPECT_NEAR(p.Y, y, eps);
}

}  // namespace

TEST(Geometry, RecordByteImagesAreFixed) {
  TFPoly poly{};
  poly.Count = 2;
  poly.Points[1] = FPoint(1.0f, -2.0f);
  unsigned char raw[sizeof(TFPoly)];
  std::memcpy(raw, &poly, sizeof raw);
  float x;
  std::memcpy(&x, raw + 4 + 8 * 1, 4);  // point n at 4 + 8n
  EXPECT_EQ(x, 1.0f);
  EXPECT_EQ(raw[0], 2);
  TFQuad q = FQuad(1, 2, 3, 4, 5, 6, 7, 8);
  std::memcpy(&x, reinterpret_cast<const char*>(&q) + 8 * 2 + 4, 4);  // corner 2, Y
  EXPECT_EQ(x, 6.0f);
}

TEST(Geometry, RoundingAndTruncation) {
  struct {
    float in;
    int32_t round;
    int32_t trunc;
  } cases[] = {
      {0.5f, 0, 0},    {1.5f, 2, 1},       {2.5f, 2, 2},        {3.5f, 4, 3},
      {-0.5f, 0, 0},   {-2.5f, -2, -2},    {-1.7f, -2, -1},     {NaN, IntMin, IntMin},
      {3e9f, IntMin, IntMin},              {-3e9f, IntMin, IntMin},
      {std::numeric_limits<float>::infinity(), IntMin, IntMin},
      {-2147483648.0f, IntMin, IntMin},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(FastRound(c.in), c.round) << c.in;
    EXPECT_EQ(FastTrunc(c.in), c.trunc) << c.in;
  }
  EXPECT_EQ(ClampByte(-5), 0);
  EXPECT_EQ(ClampByte(300), 255);
  EXPECT_EQ(ClampByte(128), 128);
  EXPECT_EQ(RoundToByte(254.5f), 254);
  EXPECT_EQ(RoundToByte(255.5f), 255);
  EXPECT_EQ(RoundToByte(-3.0f), 0);
  EXPECT_EQ(RoundToByte(NaN), 0);
  EXPECT_EQ(MakePointRound(2.5f, -3.5f), MakePoint(2, -4));
  EXPECT_EQ(FRectToRect(FRect(0.5f, 1.5f, 2.5f, 3.5f)), MakeRect(0, 2, 2, 4));
}

TEST(Geometry, RangesAndSwaps) {
  EXPECT_FALSE(InRangeInt(5, 10, 0));  // bounds not reordered
  EXPECT_TRUE(InRangeInt(10, 0, 10));
  EXPECT_EQ(EnsureRangeInt(5, 10, 0), 5);
  EXPECT_EQ(EnsureRangeInt(20, 10, 0), 10);
  EXPECT_EQ(EnsureRangeInt(-1, 10, 0), 0);
  EXPECT_EQ(EnsureRangeSingle(2.0f, 1.0f, 0.0f), 1.0f);
  EXPECT_EQ(SwapBytes16(0x1234), 0x3412);
  EXPECT_EQ(SwapBytes32(0x11223344u), 0x44332211u);
  float a = 3, b = 1;
  OrderSingles(a, b);
  EXPECT_EQ(a, 1);
  EXPECT_EQ(b, 3);
  EXPECT_EQ(RectSizeIncl(MakeRect(2, 3, 4, 8)), MakePoint(3, 6));
  EXPECT_EQ(NormalizeRect(MakeRect(5, 8, 1, 2)), MakeRect(1, 2, 5, 8));
  EXPECT_EQ(OffsetRectBy(MakeRect(1, 2, 3, 4), MakePoint(10, 20), false), MakeRect(11, 22, 13, 24));
  EXPECT_EQ(OffsetRectBy(MakeRect(1, 2, 3, 4), MakePoint(10, 20), true), MakeRect(-9, -18, -7, -16));
  EXPECT_TRUE(SameMem("ab", "cd", 0));
  EXPECT_FALSE(SameMem("ab", "ac", 2));
  TCurvePoints neutral = MakeCurvePoints(MakePoint(0, 0), MakePoint(128, 128), MakePoint(255, 255));
  TCurvePoints other = neutral;
  EXPECT_TRUE(SameCurvePoints(neutral, other));
  other.P3.Y = 254;
  EXPECT_FALSE(SameCurvePoints(neutral, other));
}

TEST(Geometry, AngleQuadrants) {
  struct {
    TFPoint a, b;
    float angle;
  } cases[] = {
      {{0, 0}, {1, 0}, 0},     {{0, 0}, {0, 1}, 90},     {{0, 0}, {-1, 0}, 180},
      {{0, 0}, {0, -1}, 270},  {{0, 0}, {1, -1}, 315},   {{0, 0}, {1, 1}, 45},
      {{0, 0}, {-1, 1}, 135},  {{0, 0}, {-1, -1}, 225},  {{5, 5}, {5, 5}, 45},
      {{-3, 7}, {-3, 7}, 45},  {{10, 10}, {10, 20}, 90},
  };
  for (const auto& c : cases)
    EXPECT_NEAR(FPointAngle(c.a, c.b), c.angle, 1e-4) << c.b.X << "," << c.b.Y;
  // Just below 360 must not round up to 360 when stored as a Single.
  float nearFull = FPointAngle({0, 0}, {1, -1e-7f});
  EXPECT_GE(nearFull, 0.0f);
  EXPECT_LT(nearFull, 360.0f);
}

TEST(Geometry, RotationScaleAndDistances) {
  ExpectNear(RotateFPoint({1, 0}, 90), 0, 1);  // +X turns towards +Y
  ExpectNear(RotateFPointAround({2, 1}, {1, 1}, 180), 0, 1);
  ExpectNear(PointOnEllipse({1, 1}, 90, 5, 3), 1, 4);
  ExpectNear(ScaleFPoint({3, 5}, {1, 1}, FScalePair(50, 200)), 2, 9);
  ExpectNear(MidFPoint({0, 0}, {2, 4}), 1, 2);
  EXPECT_FLOAT_EQ(FPointDistance({0, 0}, {3, 4}), 5);

  ExpectNear(ProjectToLine({3, 7}, {1, 0}, {1, 5}), 1, 7);     // vertical line
  ExpectNear(ProjectToLine({3, 7}, {0, 2}, {5, 2}), 3, 2);     // horizontal line
  ExpectNear(ProjectToLine({0, 2}, {0, 0}, {2, 2}), 1, 1);     // diagonal
  struct {
    TFPoint p, a, b;
    float dist;
  } seg[] = {
      {{5, 3}, {0, 0}, {10, 0}, 3},   // foot inside
      {{-3, 4}, {0, 0}, {10, 0}, 5},  // before A
      {{13, 4}, {0, 0}, {10, 0}, 5},  // past B
      {{3, 4}, {0, 0}, {0, 0}, 5},    // A = B
  };
  for (const auto& c : seg) EXPECT_FLOAT_EQ(DistanceToSegment(c.p, c.a, c.b), c.dist);
}

TEST(Geometry, ContainmentAndIntersection) {
  TRect r;
  ASSERT_TRUE(IntersectRectIncl(MakeRect(0, 0, 10, 10), MakeRect(10, 10, 20, 20), r));
  EXPECT_EQ(r, MakeRect(10, 10, 10, 10));  // touching rectangles overlap
  TRect untouched = MakeRect(1, 2, 3, 4);
  EXPECT_FALSE(IntersectRectIncl(MakeRect(0, 0, 10, 10), MakeRect(11, 0, 20, 5), untouched));
  EXPECT_EQ(untouched, MakeRect(1, 2, 3, 4));
  TFRect fr;
  EXPECT_TRUE(IntersectFRect(FRect(0, 0, 2, 2), FRect(1, 1, 3, 3), fr));
  EXPECT_EQ(fr.Left, 1);
  EXPECT_EQ(fr.Right, 2);
  EXPECT_TRUE(PtInRectIncl(MakePoint(10, 10), MakeRect(0, 0, 10, 10)));
  EXPECT_FALSE(PtInRectIncl(MakePoint(11, 10), MakeRect(0, 0, 10, 10)));
  EXPECT_TRUE(RectContainsRect(MakeRect(0, 0, 10, 10), MakeRect(0, 0, 10, 10)));
  EXPECT_FALSE(RectContainsRect(MakeRect(0, 0, 10, 10), MakeRect(0, 0, 11, 10)));

  // A diamond: the crossing test counts edges from the previous point.
  TFQuad diamond = FQuad(0, -2, 2, 0, 0, 2, -2, 0);
  struct {
    TFPoint p;
    bool in;
  } cases[] = {
      {{0, 0}, true}, {{1.9f, 0}, true}, {{1.5f, 1.5f}, false}, {{3, 0}, false},
      // On an edge: P.x < x of the edge is strict, so left edges belong to
      // the inside and right edges to the outside.
      {{-1, -1}, true}, {{1, -1}, false}, {{0, -2}, false},
  };
  for (const auto& c : cases) EXPECT_EQ(PtInFQuad(c.p, diamond), c.in) << c.p.X << "," << c.p.Y;

  TFPoly poly{};
  FQuadToFPoly(diamond, poly);
  EXPECT_EQ(poly.Count, 4);
  EXPECT_TRUE(PtInFPoly({0, 0}, poly));
  poly.Count = 0;
  EXPECT_FALSE(PtInFPoly({0, 0}, poly));
  poly.Count = 100000;  // from a damaged file: clamped, never read past the record
  EXPECT_FALSE(PtInFPoly({50, 50}, poly));
  poly.Count = -7;
  EXPECT_FALSE(PtInFPoly({0, 0}, poly));
}

TEST(Geometry, QuadsAndPolygons) {
  TFQuad q = FQuadFromPosSize({1, 2}, FSize(4, 2));
  ExpectNear(q.P[2], 5, 4);
  ExpectNear(FQuadCenter(q), 3, 3);
  ExpectNear(FQuadSize(q), 4, 2);
  EXPECT_FLOAT_EQ(FQuadArea(q), 8);  // clockwise on screen is positive
  TFQuad c = FQuadFromCenter({3, 3}, {4, 2});
  EXPECT_TRUE(SameFQuad(q, c, 0));

  TFQuad turned = q;
  RotateFQuad(turned, FQuadCenter(q), 90);
  ExpectNear(FQuadSize(turned), 4, 2);
  TFRect b = FQuadBounds(turned, 1);
  EXPECT_NEAR(b.Left, 1, 1e-4);
  EXPECT_NEAR(b.Right, 5, 1e-4);
  EXPECT_NEAR(b.Top, 0, 1e-4);
  EXPECT_NEAR(b.Bottom, 6, 1e-4);

  TFQuad withNan = FQuad(NaN, 5, 3, NaN, 3, 5, NaN, NaN);
  b = FQuadBounds(withNan, 0);
  EXPECT_EQ(b.Left, 0);
  EXPECT_EQ(b.Top, 0);
  EXPECT_EQ(b.Right, 3);
  EXPECT_EQ(b.Bottom, 5);

  TFQuad moved = q;
  OffsetFQuad(moved, {100, 50}, false);
  EXPECT_TRUE(SameFQuadSize(q, moved));
  TFQuad zero = FQuadFromPosSize({0, 0}, {0, 0});
  TFQuad wider = FQuadFromPosSize({0, 0}, {0.01f, 0});
  EXPECT_FALSE(SameFQuadSize(zero, wider));
  TFQuad slightly = FQuadFromPosSize({0, 0}, {0.005f, 0});
  EXPECT_TRUE(SameFQuadSize(zero, slightly));

  TFQuad scaled;
  ScaleFQuadTo(q, scaled, {1, 2}, 200, 50, {0, 0});
  ExpectNear(scaled.P[2], 8, 1);
  ScaleFQuad(q, {1, 2}, FScale(50));
  ExpectNear(q.P[2], 3, 3);

  TFPoly poly{};
  poly.Count = 3;
  poly.Points[0] = {0, 0};
  poly.Points[1] = {6, 0};
  poly.Points[2] = {0, 3};
  poly.Points[3] = {1000, 1000};  // past Count: ignored and untouched
  ExpectNear(FPolyCenter(poly), 2, 1);
  TFRect pb = FPolyBounds(poly);
  EXPECT_EQ(pb.Right, 6);
  EXPECT_EQ(pb.Bottom, 3);
  OffsetFPoly(poly, {1, 1}, true);
  MulFPoly(poly, 2);
  ExpectNear(poly.Points[1], 10, -2);
  ExpectNear(poly.Points[3], 1000, 1000);
  RotateFPoly(poly, {0, 0}, 180);
  ExpectNear(poly.Points[1], -10, 2);
  poly.Count = 0;
  ExpectNear(FPolyCenter(poly), 0, 0);
}
