// Geometry and pixel work around picture objects: fitting a picture into a
// window or an outline, the resolution figure of a placed picture and its
// low-resolution mark, alpha compositing at an offset, filling a quad with a
// picture, bilinear resampling and a smoothing shrink. No state.
#pragma once
#include <string>

#include "document/doc_records.h"
#include "document/page_view.h"

class TBitmap32;

// Placement quad that covers the bounds of the polygon (or window) with the
// picture's aspect, times zoom, centred.
void FitPicToPolyBounds(const TFPoly& poly, TFPoint picSize, TFQuad& quad, float zoom);
void FitPicToQuadBounds(const TFQuad& window, TFPoint picSize, TFQuad& quad, float zoom);
// Largest rectangle with shape's aspect centred in outer.
void FitRectKeepAspect(const TFRect& outer, const TFRect& shape, TFRect& result);
void FitSizeKeepAspect(TPoint size, TPoint shape, TPoint& result);

// Scale that dragging a corner or edge handle of quad to mouse asks for:
// percent (equal on both axes; 150 for a zero-size quad), the quad's centre
// and where that centre moves.
void HandleDragFactor(const TFQuad& quad, TSelRgn handle, TFPoint mouse, TFPoint& percent,
                      TFPoint& newCentre, TFPoint& centre);
// True when the object is larger than minSize or the drag enlarges it.
bool CanResizeByHandle(TSelRgn handle, TFPoint mouse, const TPxObjRec& obj, float minSize);
// Corner handles scale about the opposite corner; edge handles scale across
// the dragged edge in the object's own frame, keeping the opposite edge.
void ResizePolyByHandle(TSelRgn handle, TFPoint mouse, TFPoly& poly, float angle);
void ResizeQuadByHandle(TSelRgn handle, TFPoint mouse, TFQuad& quad);
// The quad, then both quads of the object's slots 1..PiPMax, alike.
void ResizePiPsByHandle(TSelRgn handle, TFPoint mouse, TFQuad& quad, TPxObjRec& obj);

// 300 x picture pixel area / placed area at 300 pixels per unit inch.
float CalcPlacedPictureDpi(const TFQuad& quad, TUnit unit, TFPoint dimWH);
// Warning icon centred on pos and the label (with " NNNppi" above 50) below
// it, when threshold >= dpi.
void DrawLowResMark(TBitmap32& bmp, TPoint pos, int32_t threshold, const std::u16string& label,
                    float dpi, const std::string& fontName = "Tahoma");
void MakeLineInfo(bool show, TColor color, float width, TPxLineInfo& info);

// Master 0: own alpha; 1..255 with mode 0: own alpha times master, mode 1:
// master as constant alpha. Other modes draw nothing. Clipped to dst.
void BlendBitmapAt(TBitmap32& dst, TPoint pos, const TBitmap32& src, uint8_t mode, int32_t master);
// Blue, green and red of dst minus src's at pos, not below 0; alpha kept.
void BmpSubtractAt(TBitmap32& dst, TPoint pos, const TBitmap32& src);
// The quad (dst pixels, rounded) filled with the brush tiled from (0, 0).
void FillQuadWithBitmap(TBitmap32& dst, const TBitmap32& brush, const TFQuad& quad);
// Src's first row into every row of dst; nothing when the widths differ.
void RepeatFirstRow(const TBitmap32& src, TBitmap32& dst);
// Src into dst's current size, 15-bit fixed point; both 32-bit.
void BmpResampleBilinear(const TBitmap32& src, TBitmap32& dst);
// Src reduced to width pixels into dst through three halfway passes. Src is
// sharpened in place on the way: pass a copy of a picture that must not change.
void BmpShrinkSmooth(TBitmap32& src, TBitmap32& dst, int32_t width);
