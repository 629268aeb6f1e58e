// Texts drawn on placeholder pictures: the JPEG codec's error picture and
// the "Doc Error" mark of an unreadable document preview.
#pragma once
#include <string>

#include "imaging/bitmap32.h"

class TCanvas;

// title in red at (15, 20), then message in grey word-wrapped inside
// (15, 77)-(185, 240); "Arial" 20 pixels high, transparent background.
void DrawJpegErrorText(TBitmap32& bmp, const std::string& title, const std::string& message);
// "Doc Error" in red "Arial" 8 pixels high, centred in the canvas's clip
// rectangle.
void DrawDocError(TCanvas& canvas);
void DrawDocError(TBitmap32& bmp);
