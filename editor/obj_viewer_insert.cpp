// Content onto the page: picture files and stored pictures into frames,
// shapes or new picture objects, backgrounds, template objects, and the
// object order commands; the drop-target hit tests.
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <cmath>
#include <functional>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_geometry.h"
#include "document/doc_ops.h"
#include "document/doc_switches.h"
#include "document/doc_units.h"
#include "document/obj_geometry.h"
#include "document/picture_store.h"
#include "document/text_objects.h"
#include "editor/obj_viewer.h"
#include "editor/photo_prefetch.h"
#include "foundation/charset.h"
#include "foundation/file_format.h"
#include "foundation/file_helpers.h"
#include "foundation/streams.h"
#include "document/raster_marks.h"
#include "platform/application.h"
#include "platform/resources.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/jpeg_info.h"

using namespace VCL_ObjViewer;

namespace {

// Places pictures, backgrounds and template objects on pages and rearranges the object list. A
// file is decoded into the store first, giving an ID and a bitmap, then offered to existing frames
// and shapes from the highest index down, and becomes a new object if none takes it. New objects
// are built in the first unused array element, and ObjCount is raised only once the record is
// filled. If placing a newly stored file fails, its store item is deleted again. Successful
// placements also rewrite PxMouseState or the Selected flags, because indices held there must
// match the list.
TPxPageRec* PageAt(int32_t page) {
  if (page < 0 || page >= PxMaxPages) return nullptr;
  return &PxDoc->Pages[page];
}

// An out-of-range CurPage is clamped to a real page, so unlike PageAt there is no null to check.
TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

TPxEfts DefaultEfts(bool autoFix) {
  TPxEfts e = PxDefEfts;
  // The automatic retouch follows the caller's switch, whatever the defaults say; the other
  // effects are taken over.
  e.AutoRetouch = autoFix ? 1 : 0;
  return e;
}

// The slot picks the picture as if it had just been pressed at the point.
void PickSlot(TFPoint docPt, TFPoint viewPt, TSelRgn rgn, int32_t iObj, int32_t iPiP) {
  PxMouseState.HitPt = docPt;
  PxMouseState.CentrePt = docPt;
  PxMouseState.Anchor = viewPt;
  // Sets the point, the angles and the selection but neither Pressed nor Mode, so the next pointer
  // move does not drag the object.
  PxMouseState.Angle = PxMouseState.StartAngle = PxMouseState.TurnedAngle = 0;
  SetSelInfo(PxMouseState.Sel, rgn, plLockNone, iObj, iPiP);
}

// Picture pixels to inches at the document model's picture resolution.
// The automatic correction of a placed picture, as its page image will show it.
void CorrectPlaced(const TObjFileDB* store, int32_t imgID, TBitmap32& bmp) {
  // With a store the correction is tied to the stored picture's ID; without one it works from the
  // pixels alone.
  if (store) AutoCorrectStorePicture(*store, imgID, bmp);
  else AutoCorrectBitmap(&bmp);
}

TFPoint PixelsToInch(TFPoint px) {
  TFPoint r{};
  // A picture PxDefaultDpi pixels wide comes out one inch wide.
  ConvertPointUnit(unPix, unInch, px, r, PxDefaultDpi);
  return r;
}

void CopyInto(TPxPiPRec& pip, const TBitmap32* bmp, const TBitmap32* mask) {
  // The slot gets copies of its own, so the caller may free or reuse both bitmaps. A null or empty
  // one leaves the slot as it was.
  if (bmp && !bmp->Empty()) SetPiPBmp(pip, std::make_shared<TBitmap32>(*bmp));
  if (mask && !mask->Empty()) SetPiPMsk(pip, std::make_shared<TBitmap32>(*mask));
}

// A new picture object (a frame when windows are given) centred on docPt.
void MakePictureObj(TPxObjRec& obj, int32_t index, TFPoint docPt, TPoint pixelSize, int32_t imgID,
                    const TPxPiPWindows& windows, bool autoFix, const TBitmap32* bmp, const TBitmap32* mask) {
  // Fills the record but does not count it: the caller raises ObjCount and must have checked that
  // there is room.
  InitObjRec(obj, true);
  const int32_t count = windows.Count;
  // The window count also carries the kind: -1 is clip art, -2 a clip art background, 0 a plain
  // picture, and 1 or more a frame with that many windows.
  const char* stem = count == -1 ? "ClipArt" : (count == -2 ? "ClipArt_BackGround" : "Image");
  obj.Attr = count >= 1 ? paImgM : (count == -1 ? paImgC : paImgS);
  SetShortStrBytes(obj.Tag, stem);
  SetShortStrBytes(obj.Name, std::string(stem) + std::to_string(index));
  SetShortStrBytes(obj.Hint, std::string(stem) + std::to_string(index));
  obj.Visible = obj.Selected = 1;
  obj.Layer = 1;
  obj.Lock = plLockNone;
  obj.Include_Imgs = 0;
  obj.PtUnit = unInch;
  obj.CtrlPt = docPt;
  obj.Angle = 0;
  obj.Color = 0x00C0C0C0;
  MakeLineInfo(false, 0x00C0C0C0, 1.2f, obj.Line);
  obj.TextInfo.CharScale = obj.TextInfo.LineSpacing = 100.0f;
  SetPxWStr(obj.TextInfo.Text, u"");
  obj.PiPMax = 0;
  TPxPiPRec& pip = obj.PiPs[0];
  pip.ImgID = imgID;
  pip.Selected = 1;
  pip.DimWH = {float(pixelSize.X), float(pixelSize.Y)};
  pip.PrevScale = 0.24f;
  pip.PtUnit = unInch;
  pip.ImgQuad = FQuadFromCenter(docPt, PixelsToInch(pip.DimWH));
  // The window equals the picture, so a new object shows all of it.
  pip.WinQuad = pip.ImgQuad;
  pip.Efts = DefaultEfts(autoFix);
  CopyInto(pip, bmp, mask);
  if (count < 1) return;
  const TFRect b = FQuadBounds(pip.ImgQuad, 0);
  // Windows beyond the last slot index are dropped. Slot 0 is the frame picture, so window k of
  // the list, counted from 0, becomes slot k + 1.
  obj.PiPMax = std::min(count, PxMaxPiPIndex);
  for (int32_t k = 1; k <= obj.PiPMax; ++k) {
    TPxPiPRec& w = obj.PiPs[k];
    // No picture yet; the window stays empty until one is dropped in.
    w.ImgID = -1;
    w.Selected = 1;
    w.DimWH = pip.DimWH;
    w.PrevScale = 100.0f;
    w.PtUnit = unInch;
    w.ImgQuad = TFQuad{};
    // Window corners come in picture pixels from the picture's top left. They are turned into
    // inches and then shifted by the corner of the placed picture.
    for (int i = 0; i < 4; ++i) w.WinQuad.P[i] = AddFPoint(PixelsToInch(windows.Quads[k - 1].P[i]), {b.Left, b.Top});
    w.Efts = DefaultEfts(autoFix);
  }
}

}  // namespace

// ---- pictures --------------------------------------------------------------------

int32_t TObjViewer::PutPictureInObj(int32_t page, TFPoint docPt, int32_t imgID, TBitmap32* bmp, int32_t slot,
                                    int32_t iObj) {
  TPxPageRec* p = PageAt(page);
  // Plain image objects take no picture. The result is the slot that was filled, or -1 with
  // nothing changed.
  if (!p || !ObjIndexValid(*p, iObj) || p->Objs[iObj].Attr == paImgS) return -1;
  TPxObjRec& obj = p->Objs[iObj];
  int32_t k = -1;
  if (obj.Attr == paImgM) {
    if (slot < 0) {
      // Searches from the highest slot down, so where windows overlap the later one gets the
      // picture. Slot 0, the frame itself, is not offered.
      for (int32_t i = ObjPiPMax(obj); i >= 1 && k < 0; --i)
        if (PtInFQuad(docPt, obj.PiPs[i].WinQuad)) k = i;
    } else if (slot <= ObjPiPMax(obj) && PtInFQuad(docPt, obj.PiPs[slot].WinQuad)) {
      k = slot;
    }
  } else if (ObjPtsCount(obj) > 0 && PtInFPoly(docPt, obj.Poly)) {
    k = 0;
  }
  if (k < 0) return -1;
  TPxPiPRec& pip = obj.PiPs[k];
  // A bitmap prepared ahead may differ in size from the normally decoded picture. When
  // PlacedDecodedSize is set, the fit uses that size instead of the bitmap's.
  const bool standIn = bmp && PlacedDecodedSize.X > 0 && PlacedDecodedSize.Y > 0;
  const TFPoint size{standIn ? float(PlacedDecodedSize.X) : bmp ? float(bmp->Width()) : pip.DimWH.X,
                     standIn ? float(PlacedDecodedSize.Y) : bmp ? float(bmp->Height()) : pip.DimWH.Y};
  // A frame fits the picture to the window, any other shape to the bounds of its outline.
  if (obj.Attr == paImgM) FitPicToQuadBounds(pip.WinQuad, size, pip.ImgQuad, PxFitFactor);
  else FitPicToPolyBounds(obj.Poly, size, pip.ImgQuad, PxFitFactor);
  pip.ImgID = imgID;
  pip.Selected = 1;
  pip.DimWH = size;
  pip.PrevScale = 100.0f;
  pip.PtUnit = unInch;
  pip.Efts = PxDefEfts;
  // The spare bitmap is not needed by its owner any more, so its pixels are moved instead of
  // copied. The pointer is cleared at once because the bitmap is now empty.
  if (bmp && bmp == PlacedSpare) {
    SetPiPBmp(pip, std::make_shared<TBitmap32>(std::move(*bmp)));
    PlacedSpare = nullptr;
  } else if (bmp) {
    std::shared_ptr<TBitmap32> copy;
    // A bitmap that is not marked as spare still belongs to the caller and is copied.
    AssignBitmap(copy, *bmp);
    SetPiPBmp(pip, copy);
  }
  return k;
}

bool TObjViewer::InsertBmpObj(int32_t page, TPoint viewPt, int32_t slot, TBitmap32* bmp, TBitmap32* mask,
                              TPoint pixelSize, int32_t imgID, const TPxPiPWindows& windows, bool autoFix) {
  TPxPageRec* p = PageAt(page);
  if (!p || p->Attr == ppaCoverProduct) return false;
  TFPoint d{};
  const TFPoint vp{float(viewPt.X), float(viewPt.Y)};
  DocPointAt(vp, d);
  // Correction has to come before placing, since the slot receives its own pixels there. Frames
  // are left out, and a photo already corrected ahead is not corrected twice.
  if (autoFix && windows.Count < 1 && bmp && !PlacedCorrected) CorrectPlaced(FileDB, imgID, *bmp);
  // Clip art has a negative count and skips the search, so it becomes an object of its own even
  // when dropped on a frame.
  if (windows.Count >= 0) {
    for (int32_t i = PageObjCount(*p) - 1; i >= 0; --i) {
      TPxObjRec& obj = p->Objs[i];
      // Without a named window only objects with Include_Imgs take a picture; a slot of 1 or more
      // overrides that flag. Hidden objects are passed over.
      if (!obj.Visible || (slot < 1 && !obj.Include_Imgs)) continue;
      const int32_t k = PutPictureInObj(page, d, imgID, bmp, slot, i);
      if (k < 0) continue;
      MsgEvent(etInfo, "Insert Bmp Obj:" + std::to_string(i) + " PiP:" + std::to_string(k));
      DeselectAllObjs(*p);
      obj.Selected = 1;
      obj.CtrlPt = d;
      TPxPiPRec& pip = obj.PiPs[k];
      pip.Selected = 1;
      // Replaces the size that PutPictureInObj stored from the bitmap with the caller's pixel
      // size, which for a JPEG can be the larger one from its header.
      pip.DimWH = {float(pixelSize.X), float(pixelSize.Y)};
      pip.PrevScale = 0.24f;
      pip.Efts = DefaultEfts(autoFix);
      PickSlot(d, vp, srPiP, i, k);
      Redraw(0);
      DocModified = true;
      PlaySoundCue(1);
      return true;
    }
  }
  // Checked before the count is used as the index of the new element.
  if (PageObjCount(*p) >= PxMaxObjs) return false;
  const int32_t index = PageObjCount(*p);
  DeselectAllObjs(*p);
  MakePictureObj(p->Objs[index], index, d, pixelSize, imgID, windows, autoFix, bmp, mask);
  p->ObjCount = index + 1;
  // A frame is not remembered as the last inserted picture.
  FLastInserted = windows.Count >= 1 ? -1 : index;
  PickSlot(d, vp, srObj, index, 0);
  Redraw(0);
  DocModified = true;
  PlaySoundCue(1);
  return true;
}

bool TObjViewer::InsertBmpObjAt(int32_t page, int32_t iObj, int32_t slot, TBitmap32* bmp, TBitmap32* mask,
                                TPoint pixelSize, int32_t imgID, const TPxPiPWindows& windows, bool autoFix) {
  TPxPageRec* p = PageAt(page);
  if (!p || p->Attr == ppaCoverProduct || !ObjIndexValid(*p, iObj)) return false;
  // There is no drop point, so the middle of the target's outline is used for the window test and
  // for a new object alike.
  const TFPoint d = FPolyCenter(p->Objs[iObj].Poly);
  if (autoFix && windows.Count < 1 && bmp && !PlacedCorrected) CorrectPlaced(FileDB, imgID, *bmp);
  // A refusal by the target gives -1, and the picture then becomes a new object at the same place.
  const int32_t k = windows.Count >= 0 ? PutPictureInObj(page, d, imgID, bmp, slot, iObj) : -1;
  if (k >= 0) {
    TPxObjRec& obj = p->Objs[iObj];
    DeselectAllObjs(*p);
    obj.Selected = 1;
    obj.CtrlPt = d;
    obj.PiPs[k].Selected = 1;
    obj.PiPs[k].DimWH = {float(pixelSize.X), float(pixelSize.Y)};
    obj.PiPs[k].PrevScale = 0.24f;
    obj.PiPs[k].Efts = DefaultEfts(autoFix);
    // With no pointer involved, the view anchor is simply the origin.
    PickSlot(d, {0, 0}, srPiP, iObj, k);
  } else {
    if (PageObjCount(*p) >= PxMaxObjs) return false;
    const int32_t index = PageObjCount(*p);
    DeselectAllObjs(*p);
    MakePictureObj(p->Objs[index], index, d, pixelSize, imgID, windows, autoFix, bmp, mask);
    p->ObjCount = index + 1;
    FLastInserted = windows.Count >= 1 ? -1 : index;
    PickSlot(d, {0, 0}, srObj, index, 0);
  }
  Redraw(0);
  DocModified = true;
  PlaySoundCue(1);
  return true;
}

namespace {

// The picture file decoded into the store, with its kind and pixel size;
// False (nothing stored) when the store cannot keep it.
struct TLoadedPicture {
  int32_t ID = -1;
  TBitmap32 Bmp, Mask;
  bool HasMask = false;
  TPxPiPWindows Windows{};
  // The size the object will record. For a JPEG it comes from the header and can be larger than
  // Bmp.
  TPoint Size{};
  TFormat Format = fmtEtc;
};

}  // namespace

// Shared by AddImgFile and AddImgFileAt: store, kind, size, insertion, and on
// failure the store item removed again with nothing pushed or marked.
static bool AddImgFileTo(TObjViewer& v, int32_t page, const std::string& fileName, int32_t slot, bool autoFix,
                         bool autoFixPng, const std::function<bool(TLoadedPicture&, bool)>& insert) {
  v.MsgEvent(etInfo, "AddImgFile");
  TPxPageRec* p = PageAt(page);
  if (!p || p->Attr == ppaCoverProduct) return false;
  TLoadedPicture pic;
  pic.Format = File_Format(fileName, true);
  // PNG files follow a switch of their own, before anything below looks at autoFix.
  if (pic.Format == fmtPNG) autoFix = autoFixPng;
  // A photo read and decoded ahead goes into the store as AddFile would put it.
  // A photo corrected ahead is taken only when this placing corrects it too.
  TPhotoPrefetch::TPhoto prepared;
  // The conditions run in this order on purpose: the store is written to last, after the photo has
  // been found and its correction fits this placing. If one fails, the file is decoded in the
  // usual way.
  const bool ahead = pic.Format == fmtJpg && v.Prefetched && v.Prefetched->Take(fileName, prepared) &&
                     (!prepared.Corrected || autoFix) &&
                     v.FileDB->AddEncodedBlocks(-1, Utf8ToCp949(fileName), uint8_t(pic.Format),
                                                std::move(prepared.Block), TPictureBlock());
  if (ahead) {
    // Read straight after the add, while the counter still names the new item.
    pic.ID = v.FileDB->Counter();
    pic.Bmp = std::move(prepared.Bmp);
  } else if (!v.AddStoreFile(fileName, pic.ID, pic.Bmp, pic.Mask, pic.HasMask, pic.Windows)) {
    v.DeleteStoreItem(pic.ID);
    return false;
  }
  if (!pic.HasMask) pic.Mask = TBitmap32();
  // A picture that brings windows is a frame and cannot go into a window of another frame.
  if (pic.Windows.Count >= 1 && slot >= 1) {
    v.DeleteStoreItem(pic.ID);
    v.PlaySoundCue(7);
    return false;
  }
  if (pic.HasMask && pic.Windows.Count < 1) {
    // A transparent picture without windows is clip art, and its colours are not corrected
    // automatically.
    pic.Windows.Count = -1;
    v.MsgEvent(etInfo, "Insert into the clipart [PNG]");
    autoFix = false;
  }
  pic.Size = ahead ? prepared.DecodedSize : TPoint{pic.Bmp.Width(), pic.Bmp.Height()};
  TJpegTInfo info;
  if (pic.Format == fmtJpg && ReadJpegInfo(fileName, info, 0) && info.Width > 0 && info.Height > 0) {
    const TPoint shown = pic.Size;
    pic.Size = {info.Width, info.Height};
    const bool headerLandscape = info.Width > info.Height, shownPortrait = shown.Y >= shown.X;
    // The header ignores a turn made while decoding, so the sides are swapped when the
    // orientations differ: header 4000 x 3000 with a shown picture of 750 x 1000 gives 3000 x
    // 4000. A square picture counts as portrait.
    if (headerLandscape == shownPortrait) std::swap(pic.Size.X, pic.Size.Y);
  }
  // These three fields carry extra facts past the insertion functions' parameters and hold for
  // this one insertion. They are reset whether it succeeds or not; PlacedSpare in particular
  // points to a local bitmap.
  if (ahead) v.PlacedDecodedSize = prepared.DecodedSize;
  v.PlacedCorrected = ahead && prepared.Corrected;
  v.PlacedSpare = &pic.Bmp;  // not needed after the insertion
  const bool placed = insert(pic, autoFix);
  v.PlacedDecodedSize = TPoint{};
  v.PlacedCorrected = false;
  v.PlacedSpare = nullptr;
  if (!placed) {
    v.DeleteStoreItem(pic.ID);
    return false;
  }
  v.NotifyImageList();
  // While InsertUndoHeld is set no undo step is pushed here, so a caller can cover several
  // insertions with one.
  if (!v.InsertUndoHeld) v.PushUndo();
  v.DocModified = true;
  return true;
}

bool TObjViewer::AddImgFile(int32_t page, TPoint viewPt, int32_t slot, const std::string& fileName, bool autoFix,
                            bool autoFixPng) {
  return AddImgFileTo(*this, page, fileName, slot, autoFix, autoFixPng, [&](TLoadedPicture& pic, bool fix) {
    // A null mask tells the insertion that the picture has no transparency.
    return InsertBmpObj(page, viewPt, slot, &pic.Bmp, pic.HasMask ? &pic.Mask : nullptr, pic.Size, pic.ID,
                        pic.Windows, fix);
  });
}

bool TObjViewer::AddImgFileAt(int32_t page, int32_t iObj, int32_t slot, const std::string& fileName, bool autoFix,
                              bool autoFixPng) {
  return AddImgFileTo(*this, page, fileName, slot, autoFix, autoFixPng, [&](TLoadedPicture& pic, bool fix) {
    return InsertBmpObjAt(page, iObj, slot, &pic.Bmp, pic.HasMask ? &pic.Mask : nullptr, pic.Size, pic.ID,
                          pic.Windows, fix);
  });
}

namespace {

// A JPEG stream into a new file of the temp folder (unpredictable name).
std::string WriteTempJpeg(TMemoryStream& stream) {
  std::string path = (std::filesystem::temp_directory_path() / "brevano-mpo-XXXXXX.jpg").string();
  std::vector<char> name(path.begin(), path.end());
  name.push_back('\0');
  // mkstemps replaces the X characters in place, which is why the name sits in a writable buffer;
  // 4 is the length of ".jpg". The file is created and opened in one step.
  const int fd = mkstemps(name.data(), 4);
  if (fd < 0) return {};
  path = name.data();
  const auto* data = reinterpret_cast<const char*>(stream.Memory());
  int64_t left = stream.Size();
  bool ok = true;
  while (ok && left > 0) {
    // A write may take only part of the data, so the loop goes on from where it stopped; a result
    // of 0 or less counts as failure.
    const ssize_t n = ::write(fd, data, size_t(left));
    ok = n > 0;
    if (ok) {
      data += n;
      left -= n;
    }
  }
  ::close(fd);
  if (!ok) {
    // A half-written file is removed and an empty name returned. On success the caller has to
    // delete the file.
    std::remove(path.c_str());
    return {};
  }
  return path;
}

}  // namespace

// With SyncAct every window linked to the one under the point gets the
// photo; a stereo file (MPO) puts its left picture into the dropped window
// and its right one into the next linked window.
void TObjViewer::PlaceImgFile(int32_t page, TPoint viewPt, int32_t slot, const std::string& fileName, bool autoFix,
                              bool autoFixPng) {
  // The content of a stereo file reads as JPEG: its name tells it apart.
  TFormat format = File_Format(fileName, true);
  // Settled here so that it also holds for the synchronised insertions below.
  if (format == fmtPNG) autoFix = autoFixPng;
  if (File_Format(fileName, false) == fmtMPO) format = fmtMPO;
  TPxPageRec* p = PageAt(page);
  if (!p) return;
  std::vector<int32_t> linked;
  TPxSelInfo sel{};
  if (SyncAct() || format == fmtMPO) {
    HitTestAt(viewPt, sel);
    FindLinkedSlots(*p, sel.iObj, sel.iPiP, linked);
  }
  // A drop beside any frame window is an ordinary drop, also with SyncAct.
  if (format != fmtMPO && linked.empty()) {
    AddImgFile(page, viewPt, slot, fileName, autoFix, autoFixPng);
    return;
  }
  auto centreOf = [&](int32_t k) {
    const TPxObjRec& obj = p->Objs[sel.iObj];
    TFPoint v{};
    // The centre of the window in view pixels. AddImgFile tests the point against the named
    // window, so the original drop point would miss the other linked windows.
    DocToViewPt(PxView, obj.PiPs[k].PtUnit, FQuadCenter(obj.PiPs[k].WinQuad), v, 75.0f, false);
    return TPoint{FastRound(v.X), FastRound(v.Y)};
  };
  if (format != fmtMPO) {
    for (int32_t k : linked) {
      AddImgFile(page, centreOf(k), k, fileName, autoFix, autoFixPng);
      Redraw(0);
      // Lets the page paint after each insertion, so the windows fill one by one.
      Application.ProcessMessages();
    }
    return;
  }
  const auto at = std::find(linked.begin(), linked.end(), slot);
  // A stereo pair needs a named window among the linked ones; otherwise nothing is placed.
  if (at == linked.end()) return;
  // The neighbour in list order: with windows 1, 2, 3 a drop on 2 uses 3 as well. The last window
  // has no neighbour, so both pictures go into it, the right one after the left.
  const int32_t second = at + 1 == linked.end() ? slot : *(at + 1);
  TMemoryStream left, right;
  if (!SplitMpoFile(fileName, &left, &right)) return;
  const std::string leftFile = WriteTempJpeg(left), rightFile = WriteTempJpeg(right);
  // Both halves must have been written, so a pair is not placed from one file alone.
  if (!leftFile.empty() && !rightFile.empty()) {
    const int32_t slots[2] = {slot, second};
    for (int i = 0; i < 2; ++i) {
      AddImgFile(page, centreOf(slots[i]), slots[i], i == 0 ? leftFile : rightFile, autoFix, autoFixPng);
      Redraw(0);
      Application.ProcessMessages();
    }
  }
  // Runs on success and failure alike; a half that was written must go even if the other one was
  // not.
  if (!leftFile.empty()) std::remove(leftFile.c_str());
  if (!rightFile.empty()) std::remove(rightFile.c_str());
}

bool TObjViewer::InsertStoredImage(int32_t page, TPoint viewPt, int32_t imgID, int32_t slot) {
  if (!FileDB->Exists(imgID)) return false;
  MsgEvent(etInfo, "AddImgFile");
  std::string name;
  std::unique_ptr<TBitmap32> bmp, mask;
  bool maskOk = false;
  if (!FileDB->GetBitmap(imgID, name, bmp, mask, PxDefEfts, maskOk) || !bmp) return false;
  TPxPiPWindows none{};
  // The object refers to the store item that already exists, so a failed insertion must not delete
  // it, unlike with a newly added file.
  const bool ok = InsertBmpObj(page, viewPt, slot, bmp.get(), nullptr, {bmp->Width(), bmp->Height()}, imgID, none,
                               false);
  DocModified = true;
  return ok;
}

// ---- backgrounds ----------------------------------------------------------------------

bool TObjViewer::AddBackgroundObj(int32_t page, TBitmap32* bmp, TPoint pixelSize, int32_t imgID,
                                  const TPxPiPWindows& windows, bool autoFix, TPxLock lock) {
  TPxPageRec* p = PageAt(page);
  if (!p || PageObjCount(*p) >= PxMaxObjs) return false;
  const int32_t index = PageObjCount(*p);
  TPxObjRec& obj = p->Objs[index];
  // Built as a plain picture first, without the windows: MakePictureObj would place them by
  // resolution, whereas here they follow the page.
  MakePictureObj(obj, index, {0, 0}, pixelSize, imgID, TPxPiPWindows{}, false, bmp, nullptr);
  obj.Attr = windows.Count >= 1 ? paImgM : paImgB;
  SetShortStrBytes(obj.Tag, "BackGround");
  SetShortStrBytes(obj.Name, "BackGround" + std::to_string(index));
  SetShortStrBytes(obj.Hint, "BackGround" + std::to_string(index));
  obj.Layer = 1;
  obj.Lock = lock;
  obj.CtrlPt = {0, 0};
  const float w = p->Dim.Width, h = p->Dim.Height;
  // The picture is stretched over the whole page from its origin; its own proportions play no
  // part.
  obj.PiPs[0].ImgQuad = FQuadFromPosSize({0, 0}, {w, h});
  obj.PiPs[0].WinQuad = obj.PiPs[0].ImgQuad;
  obj.PiPs[0].Efts.AutoRetouch = 0;
  // Windows: picture pixels onto the page the picture covers.
  const float sx = pixelSize.X > 0 ? w / float(pixelSize.X) : 0, sy = pixelSize.Y > 0 ? h / float(pixelSize.Y) : 0;
  obj.PiPMax = windows.Count >= 1 ? std::min(windows.Count, PxMaxPiPIndex) : 0;
  for (int32_t k = 1; k <= obj.PiPMax; ++k) {
    TPxPiPRec& pip = obj.PiPs[k];
    pip.ImgID = -1;
    pip.Selected = 1;
    pip.DimWH = obj.PiPs[0].DimWH;
    pip.PrevScale = 100.0f;
    pip.PtUnit = unInch;
    pip.ImgQuad = TFQuad{};
    for (int i = 0; i < 4; ++i) pip.WinQuad.P[i] = {windows.Quads[k - 1].P[i].X * sx, windows.Quads[k - 1].P[i].Y * sy};
    pip.Efts = DefaultEfts(autoFix);
  }
  p->ObjCount = index + 1;
  // A background is put behind the page, not selected; the selection follows
  // its object to its new place (or goes with it).
  obj.Selected = 0;
  obj.PiPs[0].Selected = 0;
  // Reorders the list, so indices taken before this call may name other objects afterwards.
  BackgroundsFirst(*p);
  if (page == PxDoc->CurPage) {
    int32_t selected = -1;
    // The Selected flag travels with the record, so it finds the object at its new index; no flag
    // means nothing is selected any more.
    for (int32_t i = 0; i < PageObjCount(*p) && selected < 0; ++i)
      if (p->Objs[i].Selected) selected = i;
    // Worked out before Sel.iObj is overwritten. InxObj is changed only if it named the same
    // object.
    const bool followed = PxMouseState.Sel.iObj >= 0 && InxObj == PxMouseState.Sel.iObj;
    PxMouseState.Sel.iObj = selected;
    if (selected < 0) PxMouseState.Sel.iPiP = -1;
    if (followed) {
      InxObj = selected;
      if (selected < 0) InxPiP = -1;
    }
  }
  return true;
}

bool TObjViewer::AddBackImgFile(int32_t page, const std::string& fileName, const TPxPiPWindows& windows) {
  MsgEvent(etInfo, "AddBack");
  TPxPageRec* p = PageAt(page);
  if (!p) return false;
  // Runs before the file is read, so the old background is gone even if the new one cannot be
  // loaded.
  ClearPageBack();
  TLoadedPicture pic;
  if (!AddStoreFile(fileName, pic.ID, pic.Bmp, pic.Mask, pic.HasMask, pic.Windows)) {
    DeleteStoreItem(pic.ID);
    return false;
  }
  pic.Size = {pic.Bmp.Width(), pic.Bmp.Height()};
  TJpegTInfo info;
  if (File_Format(fileName, true) == fmtJpg && ReadJpegInfo(fileName, info, 0) && info.Width > 0)
    pic.Size = {info.Width, info.Height};
  // Windows given by the caller take precedence over those found in the file.
  if (!AddBackgroundObj(page, &pic.Bmp, pic.Size, pic.ID, windows.Count > 0 ? windows : pic.Windows, false,
                        plLockFix)) {
    DeleteStoreItem(pic.ID);
    return false;
  }
  NotifyImageList();
  DocModified = true;
  return true;
}

void TObjViewer::ClearPageBack() {
  TPxPageRec& p = CurrentPage();
  for (bool again = true; again;) {
    again = false;
    for (int32_t i = 0; i < PageObjCount(p); ++i)
      if (p.Objs[i].Attr != paImgB && PiPFillsPage(p, i)) {
        // A deletion shifts the objects behind it, so the search starts again from the front. This
        // first pass takes page-filling pictures of other kinds, the second the background
        // objects.
        DeletePageObj(p, i, 0);
        again = true;
        break;
      }
  }
  for (bool again = true; again;) {
    again = false;
    for (int32_t i = 0; i < PageObjCount(p); ++i)
      if (p.Objs[i].Attr == paImgB) {
        DeletePageObj(p, i, 0);
        again = true;
        break;
      }
  }
}

// ---- templates and order --------------------------------------------------------------

int32_t TObjViewer::InsertObjRec(int32_t page, TPoint viewPt, const TPxObjRec& tpl) {
  TPxPageRec* p = PageAt(page);
  // One element is left free compared with the picture insertions. Failure is reported as -1.
  if (!p || PageObjCount(*p) >= PxMaxObjs - 1 || p->Attr == ppaCoverProduct) return -1;
  TFPoint d{};
  const TFPoint vp{float(viewPt.X), float(viewPt.Y)};
  DocPointAt(vp, d);
  // The template is constant, while fitting the text and the defaults below change the record, so
  // a copy on the heap is used.
  auto t = std::make_unique<TPxObjRec>(tpl);
  // The box is fitted only if there is a font name, a height and some text to measure.
  if (t->TextInfo.FontName.Len > 0 && t->TextInfo.FontHeight != 0 && PxWStrLength(t->TextInfo.Text) > 0)
    FitTextObjBox(PxView, *t);
  if (t->Attr == paNone) t->Attr = paPoly1;
  // An ID photo gets this lock whatever the template says; TouchZoom refuses to scale objects that
  // have it.
  if (t->Attr == paIDPhoto) t->Lock = plLockRZ;
  const int32_t index = PageObjCount(*p);
  TPxObjRec& obj = p->Objs[index];
  InitObjRec(obj, true);
  // Copied field by field so that the template's picture slots are left behind; the new object
  // keeps the empty ones from InitObjRec.
  obj.Tag = t->Tag;
  obj.Name = t->Name;
  obj.Hint = t->Hint;
  obj.Attr = t->Attr;
  obj.Visible = t->Visible;
  obj.Layer = t->Layer;
  obj.Lock = t->Lock;
  obj.Include_Imgs = t->Include_Imgs;
  obj.PtUnit = t->PtUnit;
  obj.Angle = t->Angle;
  obj.Color = t->Color;
  obj.Poly = t->Poly;
  obj.Line = t->Line;
  obj.TextInfo = t->TextInfo;
  obj.Selected = 1;
  obj.CtrlPt = d;
  obj.PiPMax = 0;
  const TFRect b = FPolyBounds(obj.Poly);
  // Brings the middle of the outline to the drop point: bounds from (0,0) to (4,2) dropped at
  // (5,5) move by (3,4).
  OffsetFPoly(obj.Poly, {d.X - (b.Left + b.Right) / 2, d.Y - (b.Top + b.Bottom) / 2}, false);
  p->ObjCount = index + 1;
  PickSlot(d, vp, srObj, index, -1);
  // PickSlot has just set the selection to unlocked, so the object's real lock is put back.
  PxMouseState.Sel.Lock = t->Lock;
  InxObj = index;
  InxPiP = -1;
  Redraw(0);
  DocModified = true;
  return index;
}

bool TObjViewer::DuplicateObj(int32_t iObj) {
  TPxPageRec& p = CurrentPage();
  // Backgrounds are not duplicated, and the editor must allow pasting. The index comes from
  // CopiedObj and can be out of date, so it is checked again.
  if (!HasEditOption(eoPaste) || iObj < 0 || iObj > PxMaxObjs - 2 || PageObjCount(p) >= PxMaxObjs ||
      !ObjIndexValid(p, iObj) || p.Objs[iObj].Attr == paImgB)
    return false;
  const int32_t index = PageObjCount(p);
  TPxObjRec& copy = p.Objs[index];
  std::memcpy(static_cast<void*>(&copy), &p.Objs[iObj], sizeof(TPxObjRec));
  // The byte copy also took over the source's bitmap handles, so they are dealt with on the copy
  // before anything else uses it.
  ReleaseObjBitmaps(copy, 1);
  // Each picture gets a store item of its own, so a later change to one object's picture does not
  // reach the other.
  for (int32_t k = 0; k <= ObjPiPMax(copy); ++k)
    if (copy.PiPs[k].ImgID != -1) copy.PiPs[k].ImgID = FileDB->Duplicate(copy.PiPs[k].ImgID);
  const TFRect b = ObjPtsCount(copy) > 0 ? FPolyBounds(copy.Poly) : FQuadBounds(copy.PiPs[0].ImgQuad, 0);
  p.ObjCount = index + 1;
  // Shifted by a tenth of its size so that it does not hide the original: an object of 4 by 2
  // moves by 0.4 and 0.2.
  MoveObjBy(p, index, {(b.Right - b.Left) * 0.1f, (b.Bottom - b.Top) * 0.1f});
  PxMouseState.Sel.iObj = index;
  // The next paste starts from this duplicate, so repeated pastes step across the page instead of
  // piling up.
  CopiedObj = index;
  PushUndo();
  return true;
}

bool TObjViewer::ChangeZOrder(int32_t iObj, int mode) {
  TPxPageRec& p = CurrentPage();
  if (!ObjIndexValid(p, iObj)) return false;
  const int32_t count = PageObjCount(p);
  // Mode 0 moves the object to the end of the list and keeps the order of the rest: A B C D with
  // index 1 becomes A C D B.
  if (mode == 0) {
    if (iObj == count - 1) {
      PlaySoundCue(7);
      return false;
    }
    auto keep = std::make_unique<TPxObjRec>(p.Objs[iObj]);
    // Records are shifted as raw bytes, with the moved one kept aside because its place is
    // overwritten first.
    std::memmove(static_cast<void*>(&p.Objs[iObj]), &p.Objs[iObj + 1], sizeof(TPxObjRec) * size_t(count - 1 - iObj));
    std::memcpy(static_cast<void*>(&p.Objs[count - 1]), keep.get(), sizeof(TPxObjRec));
    PxMouseState.Sel.iObj = count - 1;
    return true;
  }
  if (mode != 1 && mode != 2) return false;
  // A picture that fills the page at index 0 must stay there, so nothing can be put beneath it.
  if (PiPFillsPage(p, 0)) {
    PlaySoundCue(7);
    return false;
  }
  if (iObj == 0) return false;
  // This is an exchange and not a shift: A B C D with index 2 becomes C B A D.
  std::swap(p.Objs[0], p.Objs[iObj]);
  PxMouseState.Sel.iObj = 0;
  return true;
}

void TObjViewer::SwapObjs(int32_t a, int32_t b) {
  TPxPageRec& p = CurrentPage();
  if (a == b || !ObjIndexValid(p, a) || !ObjIndexValid(p, b)) return;
  std::swap(p.Objs[a], p.Objs[b]);
  // The selection follows the object that was at a to its new index.
  PxMouseState.Sel.iObj = b;
  Redraw(0);
}

void TObjViewer::DeleteObj(int32_t iObj) {
  DeletePageObj(CurrentPage(), iObj, 0);
  Redraw(0);
}

// ---- drop-target hit tests -------------------------------------------------------------

bool TObjViewer::ObjAtPoint(TPoint viewPt, int32_t& iObj, int32_t& iPiP) {
  TPxHitInfo hit{};
  HitTest({float(viewPt.X), float(viewPt.Y)}, PxView, CurrentPage(), hit, 0);
  GetSelIndices(hit.Sel, iObj, iPiP);
  // An empty place gives false and a negative index.
  return iObj >= 0;
}

void TObjViewer::HitTestAt(TPoint viewPt, TPxSelInfo& sel) {
  TPxHitInfo hit{};
  HitTest({float(viewPt.X), float(viewPt.Y)}, PxView, CurrentPage(), hit, 0);
  sel = hit.Sel;
}

bool TObjViewer::IsOutsidePage(TPoint viewPt) {
  TPxSelInfo sel{};
  HitTestAt(viewPt, sel);
  // An empty spot on the page is a different region and does not count as outside.
  return sel.Rgn == srOutSide;
}

// ---- samples and masks --------------------------------------------------------------------

bool TObjViewer::InsertSample(int32_t page, TPoint viewPt, int kind, int32_t slot) {
  if (kind < 1 || kind > 3) return false;
  const std::string name = "SAMPLE" + std::to_string(kind);
  std::string bytes;
  if (!LoadResourceData("SAMPLE", name, bytes)) return false;
  TMemoryStream stream;
  stream.Write(bytes.data(), int64_t(bytes.size()));
  // Writing leaves the position at the end, so the stream is rewound before it is read.
  stream.SetPosition(0);
  // The sample is decoded at full size, so the bitmap's size can serve as the picture's size
  // below. The reduction is switched back on before the result is looked at, so a failure cannot
  // leave it off.
  JpegScaleOff();
  int32_t id = -1;
  TBitmap32 bmp, mask;
  bool hasMask = false;
  TPxPiPWindows windows{};
  bool ok = AddStoreStream(&stream, name, id, bmp, mask, hasMask, windows);
  JpegScaleOn();
  if (!ok) {
    DeleteStoreItem(id);
    return false;
  }
  if (windows.Count >= 1 && slot >= 1) {
    DeleteStoreItem(id);
    PlaySoundCue(7);
    return false;
  }
  if (hasMask && windows.Count < 1) windows.Count = -1;  // clip art, as a dropped PNG
  // The sample is placed by position with slot -1; the slot given by the caller only serves to
  // refuse a frame inside a window above.
  ok = InsertBmpObj(page, viewPt, -1, &bmp, hasMask ? &mask : nullptr, {bmp.Width(), bmp.Height()}, id, windows,
                    false);
  if (!ok) {
    DeleteStoreItem(id);
    return false;
  }
  DocModified = true;
  return true;
}

void TObjViewer::SetPiPMask(int32_t iObj, int32_t iPiP, const TBitmap32& mask) {
  TPxPageRec& page = CurrentPage();
  if (!ObjIndexValid(page, iObj)) return;
  TPxObjRec& obj = page.Objs[iObj];
  if (obj.Attr != paImgS && obj.Attr != paImgM) {
    PlaySoundCue(7);
    return;
  }
  // Slot -1, the object as a whole, means its main picture.
  const int32_t k = std::max(0, iPiP);
  if (!ObjPiPIndexValid(obj, k)) return;
  TPxPiPRec& pip = obj.PiPs[k];
  TBitmap32* pic = PiPBmp(pip);
  if (pic && !pic->Empty() && !mask.Empty()) {
    // Works on a copy, because the conversion to 32 bits changes the bitmap in place and the
    // caller's mask is constant.
    TBitmap32 src(mask);
    ForceBitmap32(&src);
    TBitmap32 shown(pic->Width(), pic->Height(), pf32bit);
    BmpResampleBilinear(src, shown);
    // The picture in memory gets the mask at its own size, so the page shows it without decoding
    // again.
    CopyMaskToAlpha(*pic, TRect{0, 0, pic->Width(), pic->Height()}, shown);
    // The picture in memory is decoded at the JPEG reduction in force.
    const int32_t factor = 1 << std::clamp(PxJpegScale, 0, 3);
    TBitmap32 stored(pic->Width() * factor, pic->Height() * factor, pf32bit);
    // Scaled from the original mask again and not from the smaller one, which would lose detail.
    BmpResampleBilinear(src, stored);
    FileDB->SetMask(pip.ImgID, stored);
  }
  Redraw(0);
  DocModified = true;
}
