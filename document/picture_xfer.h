// Moving a photo between frame windows and picture objects by drag and drop:
// the decision table, the slot moves, a new picture object made from a slot,
// the photo windows a frame picture declares, and the drawing of a picture
// while it floats under the mouse or is edited inside its frame.
#pragma once
#include <string>
#include <vector>

#include "document/doc_records.h"
#include "document/page_view.h"

class TBitmap32;

// Actions; DecideXfer gives only xaNone, xaCreateXfer, xaXferPush,
// xaXferPushD and xaSkip.
enum TXferAction : uint8_t {
  xaNone = 0,
  xaExit = 1,
  xaCreateXfer = 2,
  xaCreateXferPop = 3,
  xaXferDeleteClear = 4,
  xaXferPopPush = 5,
  xaXfer = 6,
  xaXferPush = 7,
  xaXferPushD = 8,
  xaSkip = 9
};

struct TPxXferState {
  uint8_t Active = 0;  // a drag is running
  int32_t SrcObj = -1;
  int32_t SrcPiP = -1;
  int32_t DstObj = -1;
  int32_t DstPiP = -1;
  int32_t Value1 = 0;
  int32_t Value2 = 0;
  TPxPiPRec Copy{};    // the dragged picture while it floats
};
extern TPxXferState PxXferState;

// Object and slot under the press that started the current mouse action;
// written by the page editor's mouse handling, read by DecideXfer.
struct TPxXferOrigin {
  int32_t Obj = -1;
  int32_t PiP = -1;
};
extern TPxXferOrigin PxXferOrigin;

uint8_t DecideXfer(const TPxPageRec& page, int32_t srcObj, int32_t srcPiP, int32_t dstObj,
                   int32_t dstPiP, std::string& text);
// Texts of the action, kind-state and slot-state tables; other values leave text.
void XferActionName(int code, std::string& text);
void XferKindWord(int state, std::string& text);
void XferSlotWord(int state, std::string& text);

void ResetXferState(TPxXferState& state);
// Moves src's picture into dst (dst keeps its WinQuad when keepWindow > 0);
// false, nothing changed, when src holds no decoded picture.
bool TransferPiP(TPxPiPRec& src, TPxPiPRec& dst, int keepWindow);
// A new picture object from slot (iObj, iPiP), or from copy when it holds
// the picture; 1 on success, 0 when the page is full or there is no picture.
int32_t PiPToImageObj(TPxPageRec& page, TPxPiPRec& copy, int32_t iObj, int32_t iPiP);
// Windows from the text lines of a frame picture ("keyword : text"); lines
// whose keyword holds "PTSCW" carry "x0,y0 x1,y1 x2,y2 x3,y3".
void ParsePiPWindows(const std::vector<std::string>& lines, TPxPiPWindows& windows);

// The floating picture of state.Copy, clipped to the source object's outline
// (or the copy's placement quad for pictures and frames) on page, drawn into
// the view bitmap. Nothing in mode 1 (output) or without a picture.
void DrawXferPicture(TBitmap32& bmp, const TPxView& view, const TPxPageRec& page,
                     const TPxXferState& state, int mode, float dpi);
// Slot iPiP of obj drawn while it is edited; centre gets the picture's view
// centre and dpi its placed resolution ((-1000, -1000) and -1 without a
// picture). Unless mode 1, flags 1 outlines the placement and 2 the window.
void DrawPiPImageEdit(TBitmap32& bmp, const TPxView& view, int32_t iPiP, const TPxObjRec& obj,
                      TFPoint& centre, float& dpi, uint8_t flags, int mode, float viewDpi);
