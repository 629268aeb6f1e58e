// Value types exchanged by every unit: integer and single-precision geometry,
// the length unit, the file kinds and the input-device kind. The single-
// precision records are stored raw inside the document records, so their
// byte images are fixed.
#pragma once
#include <cstdint>
#include <cstddef>
#include <string>

struct TPoint {
  int32_t X = 0;
  int32_t Y = 0;
  bool operator==(const TPoint&) const = default;
};

struct TRect {
  int32_t Left = 0;
  int32_t Top = 0;
  int32_t Right = 0;
  int32_t Bottom = 0;
  bool operator==(const TRect&) const = default;
};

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
using TColor = uint32_t;   // $00BBGGRR

struct TFileInfo {
  bool Found = false;
  std::string FileName;
  int32_t Size = 0;
  TDateTime Modified = 0;
  uint32_t DosTime = 0;
};
