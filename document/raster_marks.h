// Small drawing routines on 32-bit bitmaps shared by the page view, the
// object renderer and the picture code: brush-filled polygons, thin and
// anti-aliased lines, quad outlines, the selection frame and its marks,
// rectangle tints, masks moved into and out of the alpha channel, character
// spacing and an outlined bold text for small icons.
#pragma once
#include <memory>
#include <string>

#include "foundation/geometry.h"
#include "platform/canvas.h"

class TBitmap32;

// Smooth (anti-aliased) lines; turned off while the mouse drags.
extern bool PxSmoothLines;

// The mark pictures of the page view (32-bit, straight alpha). Made by
// InitializeMarkPictures; the page editor may replace them.
struct TPxMarkPictures {
  std::shared_ptr<TBitmap32> CornerHandle;
  std::shared_ptr<TBitmap32> EdgeHandle;
  std::shared_ptr<TBitmap32> RotateKnob;
  std::shared_ptr<TBitmap32> CtrlPoint;
  std::shared_ptr<TBitmap32> PropButton;
  std::shared_ptr<TBitmap32> LowResIcon;
  int32_t RotateDistance = 0;  // rotate knob width + 3
};
extern TPxMarkPictures PxMarks;
void InitializeMarkPictures();
void FinalizeMarkPictures();

// Polygon (points rounded, even-odd, GDI pixel-centre rule) filled with brush
// tiled from (0, 0); the brush pixels are written opaque.
void FillPolygonWithBitmap(TBitmap32& dst, const TBitmap32& brush, const TFPoly& poly);
void DrawLineColor(TBitmap32& bmp, int32_t x1, int32_t y1, int32_t x2, int32_t y2, TColor color);
// Rows y1..y2 (clamped) of column x (0..Width-2): white on odd rows, color on even.
void DrawDottedVLine(TBitmap32& bmp, int32_t x, int32_t y1, int32_t y2, uint32_t color);
void DrawLineAA(TBitmap32& bmp, TColor color, float x1, float y1, float x2, float y2);
// Bytes 0..2: w * c1 + (1 - w) * c2, rounded; byte 3 is 0.
uint32_t MixColor(uint32_t c1, uint32_t c2, float w);
void DrawQuadOutline(TBitmap32& bmp, const TFQuad& quad, TColor color, int32_t passes);
void DrawSelectionFrame(TBitmap32& bmp, const TFQuad& quad, TColor color, bool showHandles,
                        bool rotateMode, bool handlesVisible);
void DrawCtrlPointMarks(TBitmap32& bmp, TFPoint anchor, bool showCtrl, float angle, bool showRotate);
void DrawPropBtnIcon(TBitmap32& bmp, TFPoint anchor);
// Text with font, its left at pos.X minus half its width, its top at pos.Y.
void DrawTextCentered(TBitmap32& bmp, TPoint pos, const std::string& text, const TFont& font);
// Extra space between characters for a character scale in per cent.
void SetCharScale(TCanvas& canvas, float percent);
void DrawSmoothBoldText(TBitmap32& bmp, const std::u16string& text);

void CopyMaskToAlpha(TBitmap32& bmp, const TRect& offset, const TBitmap32& mask);
// Rectangles are clipped; Right and Bottom inclusive; alpha untouched.
void TintRect(TBitmap32& bmp, const TRect& rect, TColor color);
void BrightenRect(TBitmap32& bmp, const TRect& rect, int32_t delta);
void ColorizeRect(TBitmap32& bmp, const TRect& rect, TColor color);
void AlphaToMaskBitmap(const TBitmap32& src, TBitmap32& dst);
