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
