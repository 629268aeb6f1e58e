// Where the page lies in the page view and at what zoom, which part of it is
// visible, panning and scrolling that part, culling of objects outside it,
// and the guide lines of the page in view pixels.
#pragma once
#include "document/page_view.h"

// PageAttr from the current page of PxDoc, then the fit or percent zoom.
void ApplyViewZoom(TPxView& view, bool showDocInfo, float percent);
// Whole page in the view. A view or page without room keeps its zoom.
void ZoomToFit(TPxView& view, bool showDocInfo);
void ZoomToPercent(TPxView& view, float percent);
void PanViewByDrag(TPxView& view, TFPoint viewPt, TFPoint docPt);
void PanViewFromOrigin(TPxView& view, TFPoint startPt, TFPoint curPt, const TFRect& startRect);
void ScrollViewTo(TPxView& view, int dir, float max, float pos);  // dir 0 vertical, 1 horizontal
bool IsObjOutsideView(const TPxView& view, const TPxObjRec& obj);

// Nine X positions (page left, left margin, left band, left centre strip,
// middle, right centre strip, right band, right margin, page right) and four
// Y positions (page top, top margin, bottom margin, page bottom), view pixels.
// The margins are taken in their own unit.
void CalcPageGuides(const TPxPageDim& dim, const TFRect& pageRect, const TFRect& visRect,
                    int32_t guides[13], const TPxMargins& margins);
