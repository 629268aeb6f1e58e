// Length units of the document model: conversion between pixels,
// centimetres, inches and millimetres at a resolution.
#pragma once
#include "document/doc_records.h"

// Value converted From -> To at dpi pixels per inch; a unit outside 0..3
// gives 0. A dpi that is not a positive finite number counts as 300 (page
// resolutions come from files and templates).
float ConvertUnit(uint8_t from, uint8_t to, float value, float dpi);
void ConvertPointUnit(uint8_t from, uint8_t to, TFPoint pt, TFPoint& res, float dpi);
// Page width and height in pixels at the page's own resolution.
TFPoint PageSizeInPixels(const TPxPageRec& page);
TFPoint PageDimSize(const TPxPageDim& dim);
void SwapXY(TFPoint& pt);
// The ruler's unit after a click: pix -> cm -> mm -> inch -> pix.
void NextRulerUnit(uint8_t& unit);

// Every object of the page gets its lengths (polygon, control point, font
// height, outline width) converted from its point unit to the page unit, at
// the page's resolution, and the page unit as its point unit; text objects
// get their box laid out again.
void NormalizePageUnits(TPxPageRec& page);
void NormalizeDocUnits(TPxDocRec& doc);  // pages 0..PageCount-1
