#include "document/doc_ops.h"

#include "document/doc_bitmaps.h"

TPxPageUndo* PxPageUndo = nullptr;

bool ReleasePiPBitmaps(TPxObjRec& obj, int32_t iPiP, int mode) {
  if (iPiP < 0 || iPiP > PxMaxPiPIndex) return false;
  TPxPiPRec& p = obj.PiPs[iPiP];
  if (mode == 0) {
    PxFreeBitmap(p.Bmp);
    PxFreeBitmap(p.Msk);
  }
  p.Bmp = 0;
  p.Msk = 0;
  return true;
}

bool ReleaseObjBitmaps(TPxObjRec& obj, int mode) {
  for (int32_t i = 0; i < PxMaxPiPs; ++i) ReleasePiPBitmaps(obj, i, mode);
  return obj.PiPMax >= 0 && obj.PiPMax <= PxMaxPiPIndex;
}

void ReleasePageBitmaps(TPxPageRec& page, int mode) {
  for (TPxObjRec& o : page.Objs) ReleaseObjBitmaps(o, mode);
}

void FreeDocBitmaps(TPxDocRec& doc) {
  for (TPxPageRec& p : doc.Pages) ReleasePageBitmaps(p, 0);
}
