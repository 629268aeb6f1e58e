/*
 * Turns the drag of a photo into an action code, moves the photo between page records and draws it
 * while it floats or is edited. The decision classifies source and target by object kind and slot
 * state and looks the pair up in a table; it returns a code and changes no record, so the moves
 * are separate calls. It reads the shared PxXferState.Copy and PxXferOrigin, which must be set
 * before it is asked. A moved bitmap is held by one record at a time: each move zeroes the handle
 * it took. Both drawing routines end in the same clipped draw, which restores the page's alpha
 * afterwards.
 */
#include "document/picture_xfer.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstring>
#include <vector>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/obj_geometry.h"
#include "document/poly_fill.h"
#include "document/raster_marks.h"
#include "imaging/bitmap32.h"
#include "imaging/transform_draw.h"
#include "foundation/text_routines.h"

TPxXferState PxXferState;
TPxXferOrigin PxXferOrigin;

namespace {

// The values index KindWords, and those of TSlotState index SlotWords, so the order of enum and
// table must change together.
enum TKindState { ksNone = 0, ksObj = 1, ksImgC = 2, ksImgS = 3, ksImgM = 4, ksImgB = 5 };
enum TSlotState { ssRgn = 0, ssPiPY = 1, ssPiPN = 2 };

const char* const ActionNames[] = {
    "Xfer : xaNone", "Xfer : ETC : xaExit", "Xfer : xaCreateXfer",
    "Xfer : ETC : Create & Xfer & PoP", "Xfer : ETC : Xfer & Delete & StackClear",
    "Xfer : ETC : Xfer & Pop & Push", "Xfer : ETC : Xfer", "Xfer : xaXferPush",
    "Xfer : xaXferPushD", "Xfer : Skip"};
const char* const KindWords[] = {"None", "Obj", "ImgC", "ImgS", "ImgM", "ImgB"};
const char* const SlotWords[] = {"Rgn", "PiPY", "PiPN"};

// Text objects give ksNone just as an invalid index does, so a caller that must tell text from
// bare page has to test the attribute itself.
int KindState(const TPxPageRec& page, int32_t iObj) {
  if (!ObjIndexValid(page, iObj)) return ksNone;
  switch (page.Objs[iObj].Attr) {
    case paNone:
    case paText: return ksNone;
    case paImgC: return ksImgC;
    case paImgS: return ksImgS;
    case paImgM: return ksImgM;
    case paImgB: return ksImgB;
    default: return ksObj;
  }
}

// ssRgn means that the indices name no slot. A valid slot is ssPiPY only while it holds a bitmap;
// one with just an ImgID still counts as ssPiPN.
int SlotState(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  if (!PiPIndexValid(page, iObj, iPiP)) return ssRgn;
  return PiPBmp(page.Objs[iObj].PiPs[iPiP]) ? ssPiPY : ssPiPN;
}

bool SlotHasPicture(const TPxPageRec& page, int32_t iObj, int32_t iPiP) {
  return PiPIndexValid(page, iObj, iPiP) && PiPBmp(page.Objs[iObj].PiPs[iPiP]) != nullptr;
}

// s and sp describe the source, t and tp the target. For example, a filled frame slot dropped on a
// slot of a frame (ksImgM, ssPiPY, ksImgM, ssPiPN) gives xaXferPush, while the same drop beside
// the frame's slots (tp ssRgn) gives xaSkip.
uint8_t XferTable(int s, int sp, int t, int tp, bool targetIsText, bool copyHasPicture) {
  const bool tpSlot = tp == ssPiPY || tp == ssPiPN;
  switch (s) {
    case ksObj:
      // A polygon object can give a photo only from a valid slot.
      if (sp == ssRgn) return xaNone;
      if (t == ksNone || t == ksImgS || t == ksImgB) return xaCreateXfer;
      if (t == ksObj) return xaXferPush;
      if (t == ksImgM) return tpSlot ? xaXferPush : xaCreateXfer;
      return xaNone;
    case ksImgS:
      if (t == ksObj) return xaXferPushD;
      if (t == ksImgM && tpSlot) return xaXferPushD;
      return xaNone;
    case ksImgM:
      if (sp == ssPiPY) {
        switch (t) {
          case ksNone: return targetIsText ? xaSkip : xaCreateXfer;
          case ksObj: return xaXferPush;
          case ksImgC: return xaSkip;
          case ksImgS: return xaCreateXfer;
          case ksImgM: return tpSlot ? xaXferPush : xaSkip;
          default: return xaNone;
        }
      }
      // The source slot has no bitmap here, so on bare page or an object the outcome depends on
      // whether the floating copy carries one.
      if (sp == ssPiPN) {
        switch (t) {
          case ksNone: return copyHasPicture ? xaCreateXfer : xaNone;
          case ksObj: return copyHasPicture ? xaXferPush : xaNone;
          case ksImgC: return xaSkip;
          case ksImgM: return tpSlot ? xaXferPush : xaSkip;
          default: return xaNone;
        }
      }
      return xaNone;
    default:
      return xaNone;
  }
}

}  // namespace

// The bound must follow the length of ActionNames.
void XferActionName(int code, std::string& text) {
  if (code >= 0 && code <= 9) text = ActionNames[code];
}
void XferKindWord(int state, std::string& text) {
  if (state >= 0 && state <= 5) text = KindWords[state];
}
void XferSlotWord(int state, std::string& text) {
  if (state >= 0 && state <= 2) text = SlotWords[state];
}

// The early cases are tested in order and the first match sets text to its label. A drop that
// passes them all gets both states as text, such as "ImgM:PiPY Obj:Rgn", next to the action from
// the table.
uint8_t DecideXfer(const TPxPageRec& page, int32_t srcObj, int32_t srcPiP, int32_t dstObj,
                   int32_t dstPiP, std::string& text) {
  const bool srcValid = ObjIndexValid(page, srcObj);
  const TPxAttr srcAttr = srcValid ? page.Objs[srcObj].Attr : paNone;
  if (srcAttr == paImgB) {
    text = "Case X";
    return xaNone;
  }
  if (srcObj == dstObj && srcPiP == dstPiP) {
    text = "Case I";
    return xaNone;
  }
  const bool dstValid = ObjIndexValid(page, dstObj);
  const bool dstIsFrame = dstValid && page.Objs[dstObj].Attr == paImgM;
  // A drop on the source object itself needs a valid target slot, unless the object is a frame. A
  // frame goes on to the table, which answers xaSkip for a filled slot dropped outside the slots.
  if (srcObj == dstObj && !PiPIndexValid(page, dstObj, dstPiP) && !dstIsFrame) {
    text = "Case II";
    return xaNone;
  }
  const bool copyHasPicture = PiPBmp(PxXferState.Copy) != nullptr;
  // The picture is looked for in the slot where the press began, not in srcObj and srcPiP; once it
  // has been lifted into Copy, that slot may be empty.
  if (!SlotHasPicture(page, PxXferOrigin.Obj, PxXferOrigin.PiP) && !copyHasPicture) {
    text = "Case III";
    return xaNone;
  }
  if (srcAttr == paImgC) {
    text = "Case IV";
    return xaNone;
  }
  const int s = KindState(page, srcObj);
  const int sp = SlotState(page, srcObj, srcPiP);
  const int t = KindState(page, dstObj);
  const int tp = SlotState(page, dstObj, dstPiP);
  // Needed beside t because both text and bare page are ksNone: a filled frame slot makes a new
  // object on bare page but is skipped over text.
  const bool targetIsText = dstValid && page.Objs[dstObj].Attr == paText;
  text = std::string(KindWords[s]) + ":" + SlotWords[sp] + " " + KindWords[t] + ":" + SlotWords[tp];
  return XferTable(s, sp, t, tp, targetIsText, copyHasPicture);
}

// Value1 and Value2 keep their values.
void ResetXferState(TPxXferState& state) {
  state.Active = 0;
  state.SrcObj = state.SrcPiP = state.DstObj = state.DstPiP = -1;
  SetPiPBmp(state.Copy, nullptr);
}

bool TransferPiP(TPxPiPRec& src, TPxPiPRec& dst, int keepWindow) {
  if (&src == &dst) return false;  // nothing to move; releasing first would lose it
  if (!PiPBmp(src)) return false;
  // The old picture and mask of dst must go before the record is overwritten, since the assignment
  // replaces their handles.
  SetPiPBmp(dst, nullptr);
  SetPiPMsk(dst, nullptr);
  // Saved before the whole record is copied, which would otherwise replace the window of dst with
  // that of src.
  const TFQuad window = dst.WinQuad;
  dst = src;
  if (keepWindow > 0) dst.WinQuad = window;
  src.ImgID = -1;
  src.Bmp = 0;  // the picture and its mask now belong to dst
  src.Msk = 0;
  return true;
}

// The new object goes to index n, behind the existing ones. A picture in copy wins over one in the
// slot, and whichever is used loses its bitmap handle to the new object.
int32_t PiPToImageObj(TPxPageRec& page, TPxPiPRec& copy, int32_t iObj, int32_t iPiP) {
  const int32_t n = PageObjCount(page);
  if (n >= PxMaxObjs) return 0;
  const bool copyHas = PiPBmp(copy) != nullptr;
  if (!copyHas && !SlotHasPicture(page, iObj, iPiP)) return 0;
  // Without a picture in copy the slot is valid, so the indices are.
  const bool srcValid = PiPIndexValid(page, iObj, iPiP);
  TPxPiPRec* srcPiP = srcValid ? &page.Objs[iObj].PiPs[iPiP] : &copy;
  const TFPoint ctrl = ObjIndexValid(page, iObj) ? page.Objs[iObj].CtrlPt : TFPoint{0, 0};

  TPxObjRec& obj = page.Objs[n];
  InitObjRec(obj, true);
  // Named by its index: on a page with three objects the new one is "Img3".
  const std::string name = "Img" + std::to_string(n);
  SetShortStrBytes(obj.Tag, "Img");
  SetShortStrBytes(obj.Name, name);
  SetShortStrBytes(obj.Hint, name);
  obj.Attr = paImgS;
  obj.Visible = 1;
  obj.Layer = 1;
  obj.Selected = 1;
  obj.Lock = plLockNone;
  obj.PtUnit = unInch;
  obj.CtrlPt = ctrl;
  obj.Angle = FPointAngle(srcPiP->ImgQuad.P[0], srcPiP->ImgQuad.P[1]);
  obj.Color = 0xC0C0C0;
  obj.PtsCnt = 0;
  obj.Line.Show = 0;
  obj.Line.Color = 0xC0C0C0;
  obj.Line.Width = 1.2f;
  obj.TextInfo.FontHeight = 20.0f;
  obj.TextInfo.CharScale = 100.0f;
  obj.TextInfo.LineSpacing = 100.0f;
  obj.TextInfo.Text.Len = 0;
  obj.PiPMax = 0;

  TPxPiPRec& dst = obj.PiPs[0];
  // These fields count only when the picture comes from the slot; with a picture in copy, the
  // assignment below replaces the whole record.
  if (srcValid) {
    dst.ImgID = srcPiP->ImgID;
    dst.DimWH = srcPiP->DimWH;
    dst.ImgQuad = srcPiP->ImgQuad;
    dst.WinQuad = srcPiP->WinQuad;
    dst.Efts = srcPiP->Efts;
  }
  dst.Selected = 1;
  dst.PrevScale = 100.0f;
  dst.PtUnit = unInch;
  if (copyHas) {
    // The floating copy carries where the picture was dropped.
    dst = copy;
    // Zeroed directly, because dst now holds these handles and the copy must not release them
    // later.
    copy.Bmp = 0;
    copy.Msk = 0;
  } else {
    dst.Bmp = srcPiP->Bmp;  // the source slot keeps its ImgID
    srcPiP->Bmp = 0;
  }
  // Raised last, so the object joins the page only once it is filled in.
  page.ObjCount = n + 1;
  return 1;
}

namespace {

// Only s is put in upper case, so what must be given in upper case. The cast to unsigned char
// keeps bytes above 127 valid for toupper.
bool ContainsNoCase(const std::string& s, const char* what) {
  std::string u(s);
  for (auto& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u.find(what) != std::string::npos;
}

// "x,y" with '.' as decimal point.
bool ReadPoint(const std::string& pair, TFPoint& p) {
  const auto comma = pair.find(',');
  if (comma == std::string::npos) return false;
  const std::string xs = Trim(pair.substr(0, comma)), ys = Trim(pair.substr(comma + 1));
  if (!IsFloatText(xs) || !IsFloatText(ys)) return false;
  // NaN marks a number that passes the text check but still fails to parse. On failure p may be
  // partly written, so the caller has to drop it.
  const float nan = std::nanf("");
  p.X = ParseFloatDef(xs, nan);
  p.Y = ParseFloatDef(ys, nan);
  return !std::isnan(p.X) && !std::isnan(p.Y);
}

}  // namespace

// Each accepted line adds one quad, in line order: "PTSCW: 0,0 4,0 4,3 0,3" yields the corners
// (0,0), (4,0), (4,3) and (0,3). Zeroing first means that input without usable lines leaves Count
// at 0.
void ParsePiPWindows(const std::vector<std::string>& lines, TPxPiPWindows& windows) {
  std::memset(&windows, 0, sizeof(windows));
  for (const auto& line : lines) {
    // Keeps the write to Quads in range; lines after the last free place are ignored.
    if (windows.Count >= PxMaxPiPs) break;
    if (!ContainsNoCase(line, "PTSCW")) continue;
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    const std::string text = Trim(line.substr(colon + 1));
    std::vector<std::string> pairs;
    size_t i = 0;
    // A run of spaces separates once. A space inside a pair splits it, so "0, 0 4,0 4,3 0,3" gives
    // five pieces and the line is dropped.
    while (i < text.size()) {
      while (i < text.size() && text[i] == ' ') ++i;
      const size_t j = text.find(' ', i);
      if (i < text.size()) pairs.push_back(text.substr(i, j == std::string::npos ? std::string::npos : j - i));
      if (j == std::string::npos) break;
      i = j;
    }
    // A window whose numbers cannot be read is left out (the text comes from
    // a downloaded picture).
    if (pairs.size() != 4) continue;
    TFQuad q{};
    bool ok = true;
    for (int k = 0; k < 4 && ok; ++k) ok = ReadPoint(pairs[k], q.P[k]);
    if (!ok) continue;
    windows.Quads[windows.Count++] = q;
  }
}

namespace {

// The clip outline in view pixels: the object's polygon, or the quad for
// pictures and frames.
TFPoly ClipShape(const TPxView& view, const TPxObjRec* obj, const TPxPiPRec& pip, float dpi, int mode) {
  // Without an object the quad of the slot is used too. Each branch maps with its own unit, the
  // object's or the slot's, as the two can differ.
  TFPoly shape{};
  TFPoly res{};
  if (obj && obj->Attr != paImgS && obj->Attr != paImgM) {
    DocToViewPoly(view, obj->PtUnit, obj->Poly, res, dpi, mode);
  } else {
    FQuadToFPoly(pip.ImgQuad, shape);
    DocToViewPoly(view, pip.PtUnit, shape, res, dpi, mode);
  }
  return res;
}

// Fills the clip outline into the alpha of bmp and draws the picture into
// that area, placed on its mapped quad; then the area's alpha is what it was
// with the outline laid over it, so that the page around the outline stays
// as opaque as before. Returns the picture's view centre.
TFPoint DrawClipped(TBitmap32& bmp, const TPxView& view, TFPoly shape, const TPxPiPRec& pip,
                    TBitmap32* pic, float dpi, int mode, bool faintEdge) {
  TFQuad q{};
  DocToViewQuad(view, pip.PtUnit, pip.ImgQuad, q, dpi, mode == 1);
  const TFPoint centre = FQuadCenter(q);
  // Fewer than three points enclose no area, so nothing is drawn, but the centre is still valid
  // for the caller.
  if (FPolyCount(shape) < 3) return centre;
  TFRect b = FPolyBounds(shape);
  // Leaves two pixels on each side for the soft edge.
  const float grow = faintEdge ? 2.0f : 0.0f;
  // Limited by the bitmap as well as the view, because the loops below address its scan lines
  // directly.
  const TFRect viewRect = FRect(0, 0, std::min<float>(view.ViewWidth, bmp.Width()),
                                std::min<float>(view.ViewHeight, bmp.Height()));
  TFRect clip{};
  if (!IntersectFRect(FRect(b.Left - grow, b.Top - grow, b.Right + grow, b.Bottom + grow), viewRect, clip))
    return centre;
  // Rounded outwards so that partly covered pixels are included: 10.3 to 20.2 becomes 10 to 21.
  const TRect r = {int32_t(std::floor(clip.Left)), int32_t(std::floor(clip.Top)), int32_t(std::ceil(clip.Right)),
                   int32_t(std::ceil(clip.Bottom))};
  if (r.Right <= r.Left || r.Bottom <= r.Top) return centre;
  TBitmap32 mask(r.Right - r.Left, r.Bottom - r.Top);
  // The mask starts at the corner of r, so the outline is moved into its coordinates.
  OffsetFPoly(shape, {float(r.Left), float(r.Top)}, true);
  if (faintEdge)
    FillPolygonEdgeAA(mask, shape, 0x00FFFFFF, 0.9f);
  else
    FillPolygonAA(mask, shape, 0x00FFFFFF);
  // r lies inside bmp (clipped to the view and the bitmap above).
  std::vector<uint8_t> kept(size_t(r.Right - r.Left) * size_t(r.Bottom - r.Top));
  // The alpha byte of each pixel is saved row by row before the mask overwrites it; the last loop
  // reads it back in the same order.
  for (int32_t y = r.Top, i = 0; y < r.Bottom; ++y) {
    const uint8_t* d = bmp.ScanLine(y);
    for (int32_t x = r.Left; x < r.Right; ++x) kept[size_t(i++)] = d[4 * x + 3];
  }
  CopyMaskToAlpha(bmp, r, mask);
  const TFPoint size = FQuadSize(q);
  // Percent per axis: a picture 400 pixels wide on a quad 200 view pixels wide gives 50. The
  // picture must not be empty, which both callers check.
  const TFPoint scale = {size.X / float(pic->Width()) * 100.0f, size.Y / float(pic->Height()) * 100.0f};
  DrawTransformedMasked(&bmp, r, pic, {FastRound(centre.X), FastRound(centre.Y)},
                        FPointAngle(q.P[0], q.P[1]), scale, 255, 4, 1);
  for (int32_t y = r.Top, i = 0; y < r.Bottom; ++y) {
    uint8_t* d = bmp.ScanLine(y);
    const uint8_t* m = mask.ScanLine(y - r.Top);
    for (int32_t x = r.Left; x < r.Right; ++x, ++i) {
      const uint32_t old = kept[size_t(i)], cover = m[4 * (x - r.Left) + 2];
      // Coverage fills part of what is missing to 255, rounded: old 100 with cover 128 gives 100 +
      // 78 = 178. Cover 0 keeps the old alpha and cover 255 makes it opaque.
      d[4 * x + 3] = uint8_t(old + ((255 - old) * cover + 127) / 255);
    }
  }
  return centre;
}

}  // namespace

void DrawXferPicture(TBitmap32& bmp, const TPxView& view, const TPxPageRec& page,
                     const TPxXferState& state, int mode, float dpi) {
  TBitmap32* pic = PiPBmp(state.Copy);
  if (!pic || pic->Empty() || mode == 1) return;
  // Stays null when the source index is not valid, and the clip then falls back to the copy's own
  // quad.
  const TPxObjRec* src = ObjIndexValid(page, state.SrcObj) ? &page.Objs[state.SrcObj] : nullptr;
  DrawClipped(bmp, view, ClipShape(view, src, state.Copy, dpi, mode), state.Copy, pic, dpi, mode, false);
}

void DrawPiPImageEdit(TBitmap32& bmp, const TPxView& view, int32_t iPiP, const TPxObjRec& obj,
                      TFPoint& centre, float& dpi, uint8_t flags, int mode, float viewDpi) {
  // Set before any return, so the caller can tell that no picture was drawn.
  centre = {-1000, -1000};
  dpi = -1;
  if (!ObjPiPIndexValid(obj, iPiP)) return;
  const TPxPiPRec& pip = obj.PiPs[iPiP];
  TBitmap32* pic = PiPBmp(pip);
  if (!pic || pic->Empty()) {
    // An empty slot 0 gets no outlines either, while other empty slots go on to them.
    if (iPiP == 0) return;
  } else {
    centre = DrawClipped(bmp, view, ClipShape(view, &obj, pip, viewDpi, mode), pip, pic, viewDpi, mode, true);
    dpi = CalcPlacedPictureDpi(pip.ImgQuad, pip.PtUnit, pip.DimWH);
  }
  if (mode == 1) return;
  TFQuad q{};
  // The flags combine: 3 draws both outlines, the window's over the placement's.
  if (flags & 1) {
    DocToViewQuad(view, pip.PtUnit, pip.ImgQuad, q, viewDpi, false);
    DrawQuadOutline(bmp, q, PxImgOutlineColor, 1);
  }
  if (flags & 2) {
    DocToViewQuad(view, pip.PtUnit, pip.WinQuad, q, viewDpi, false);
    DrawQuadOutline(bmp, q, PxWinOutlineColor, 1);
  }
}
