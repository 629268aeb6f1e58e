// Text stamps at the end of picture files: up to four blocks of up to 30
// lines, each placed and sized relative to the picture, stored as a fixed
// trailer (the record, then "QfdMetaTagText"). Reading and drawing only;
// nothing in the program writes a stamp.
#pragma once
#include <cstddef>
#include <cstdint>
#include <string>

#include "platform/canvas.h"

#pragma pack(push, 1)
struct TMetaTagBlock {
  int32_t X;         // thousandths of the target width
  int32_t Y;         // thousandths of the target height
  int32_t Bounds[4]; // Left, Top, Right, Bottom in target pixels, set by drawing
  uint8_t FontName[61];  // string[60], CP949
  int32_t Size;      // thousandths of the target height
  uint32_t Color;    // $00BBGGRR
  uint8_t Style;     // bold 1, italic 2, underline 4, strike-out 8
  uint8_t Lines[30][161];  // string[160], CP949
};
struct TMetaTagRec {
  int32_t Count;
  TMetaTagBlock Blocks[4];
};
#pragma pack(pop)
static_assert(sizeof(TMetaTagBlock) == 4924);
static_assert(offsetof(TMetaTagBlock, Bounds) == 8);
static_assert(offsetof(TMetaTagBlock, FontName) == 24);
static_assert(offsetof(TMetaTagBlock, Size) == 85);
static_assert(offsetof(TMetaTagBlock, Color) == 89);
static_assert(offsetof(TMetaTagBlock, Style) == 93);
static_assert(offsetof(TMetaTagBlock, Lines) == 94);
static_assert(sizeof(TMetaTagRec) == 19700);
static_assert(offsetof(TMetaTagRec, Blocks) == 4);

inline constexpr char MetaTagText[] = "QfdMetaTagText";
inline constexpr size_t MetaTagTrailerSize = sizeof(TMetaTagRec) + 14;

bool InitMetaTag(TMetaTagRec& Rec);
// True when the file ends with a stamp trailer. Counts, lengths and sizes
// from the file are clamped to the record (Count 0..4, names 60, lines 160,
// Size 0..1000); False with Rec all zeros otherwise, read errors included.
bool ReadMetaTag(const std::string& FileName, TMetaTagRec& Rec);
// The same from bytes already in memory (the whole file's content).
bool ReadMetaTagBytes(const std::string& bytes, TMetaTagRec& Rec);
// Draws blocks 0 .. Count - 1 into Rect and updates their Bounds.
void DrawMetaTags(TCanvas& Canvas, const TRect& Rect, TMetaTagRec& Rec);
