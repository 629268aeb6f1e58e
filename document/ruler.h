// The page editor's rulers: a frame, numbered full ticks at a step of whole
// ruler units no closer than a minimum distance, and half ticks between.
#pragma once
#include "foundation/geometry.h"

#include <string>

class TCanvas;

// One ruler: dir 0 vertical, 1 horizontal; size its width and height in
// pixels; range the first and last page coordinate shown (page unit). Draws
// nothing but the frame when the range gives no positive scale.
void DrawRuler(TCanvas& canvas, int dir, TPoint size, uint8_t pageUnit, TFPoint range,
               uint8_t rulerUnit, float dpi);
void DrawRulerLabel(TCanvas& canvas, TColor color, TPoint pos, const std::string& text);
void DrawLineTo(TCanvas& canvas, TColor color, TPoint p1, TPoint p2);
