// The page undo ring as the page editor sees it, and the picture-store
// helpers the insertions use.
#include <algorithm>
#include <memory>

#include "document/doc_bitmaps.h"
#include "document/doc_ops.h"
#include "document/page_view.h"
#include "document/picture_store.h"
#include "document/raster_marks.h"
#include "editor/obj_viewer.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"
#include "imaging/bitmap32_ops.h"
#include "imaging/png_reader.h"
#include "platform/resources.h"
#include "imaging/jpeg_codec.h"

using namespace VCL_ObjViewer;

namespace {

TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

}  // namespace

bool TObjViewer::PushUndo() {
  if (!HasEditOption(eoUndo)) return false;
  const bool taken = PushPageUndo(CurrentPage());
  if (taken) PurgeStore();
  if (DebugSink)
    DebugSink->push_back("Push " + std::to_string(PxPageUndo->Position) + "/" + std::to_string(PxPageUndo->Count));
  if (OnUndoRedo) OnUndoRedo(this, PxPageUndo->Position, PxPageUndo->Count - PxPageUndo->Position - 1);
  return taken;
}

bool TObjViewer::StepUndo(int dir) {
  if (!HasEditOption(eoUndo)) return false;
  if (!StepPageUndo(CurrentPage(), dir)) return false;
  if (DebugSink)
    DebugSink->push_back(std::string(dir == 0 ? "PopPrev " : "PopNext ") + std::to_string(PxPageUndo->Position) + "/" +
                         std::to_string(PxPageUndo->Count));
  ResetMouseState(PxMouseState, false);
  // The selected object stays selected as the page now holds it (or none is
  // when it is gone): the page marks it, the layer list's refill follows the
  // mouse state, and the panels and their setters act on it.
  const TPxPageRec& page = CurrentPage();
  if (ObjIndexValid(page, InxObj)) {
    NotifySelect(page, InxObj, InxPiP);
    const TPxObjRec& obj = page.Objs[InxObj];
    TPxMouseState& ms = PxMouseState;
    const bool slot = ObjPiPIndexValid(obj, InxPiP) && PiPBmp(obj.PiPs[InxPiP]) && obj.Attr != paImgS &&
                      obj.Attr != paImgC && obj.Attr != paImgB;
    SetSelInfo(ms.Sel, slot ? srPiP : srObj, obj.Lock, InxObj, InxPiP);
    // The marks sit at the object's own turning centre; the record is left as
    // the ring gave it.
    TFPoint view{};
    DocToViewPt(PxView, obj.PtUnit, obj.CtrlPt, view, 75.0f, false);
    ms.Anchor = ms.DownPt = view;
    ms.HitPt = ms.CentrePt = obj.CtrlPt;
    ms.Angle = ms.StartAngle = obj.Angle;
  } else {
    NotifySelect(page, -1, -1);
  }
  Redraw(0);
  if (OnUndoRedo) OnUndoRedo(this, PxPageUndo->Position, PxPageUndo->Count - PxPageUndo->Position - 1);
  return true;
}

void TObjViewer::ResetUndo() { ResetPageUndo(); }

void TObjViewer::PurgeStore() {
  if (FPurgesHeld) FPurgeSkipped = true;
  else FileDB->Purge(*PxDoc, PxPageUndo);
}

bool TObjViewer::AddStoreFile(const std::string& fileName, int32_t& id, TBitmap32& bmp, TBitmap32& mask,
                              bool& hasMask, TPxPiPWindows& windows) {
  id = FileDB->AddFile(fileName, bmp, mask, hasMask, windows);
  return id != -1;
}

bool TObjViewer::AddStoreStream(TStream* stream, const std::string& name, int32_t& id, TBitmap32& bmp,
                                TBitmap32& mask, bool& hasMask, TPxPiPWindows& windows) {
  id = -1;
  if (!stream) return false;
  TMemoryStream copy;
  stream->SetPosition(0);
  copy.CopyFrom(*stream, stream->Size());
  copy.SetPosition(0);
  id = FileDB->AddStream(&copy, name, bmp, mask, hasMask, windows);
  return id != -1;
}

void TObjViewer::DeleteStoreItem(int32_t id) { FileDB->Delete(id); }

int32_t TObjViewer::AddMaskBitmap(const TBitmap32& bmp) {
  TMemoryStream picture, mask;
  EncodeJpeg(bmp, picture, 100);
  TBitmap32 grey;
  AlphaToMaskBitmap(bmp, grey);
  EncodeJpeg(grey, mask, 100);
  const int32_t id = FileDB->ResetNextID();
  picture.SetPosition(0);
  mask.SetPosition(0);
  FileDB->AddEncoded(id, "Mask" + std::to_string(id), 0, &picture, &mask);
  return id;
}

// One of the built-in mask pictures (resources of type "MASK"): Bmp gets the
// decoded picture (opaque, 32 bits); stored with an all-white mask block.
int32_t TObjViewer::AddBuiltInMask(int32_t index, TBitmap32& bmp) {
  if (index < 0 || index >= PxMaskNameCount) index = 0;
  std::string bytes;
  if (LoadResourceData("MASK", PxMaskNames[index], bytes) && bytes.size() >= 4) {
    const auto* b = reinterpret_cast<const uint8_t*>(bytes.data());
    TMemoryStream stream;
    stream.Write(bytes.data(), int64_t(bytes.size()));
    stream.SetPosition(0);
    TBitmap32 pic;
    bool ok = false;
    if (b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF && b[3] == 0xE0) {
      ok = DecodeJpeg(pic, stream, 0, 0);
    } else if (b[0] == 0x89 && b[1] == 'P' && b[2] == 'N' && b[3] == 'G') {
      TPngImage png;
      ok = ReadPngImage(stream, png);
      if (ok) PngToBitmap32(pic, png);
    }
    if (ok && !pic.Empty()) {
      ForceBitmap32(&pic);
      SetBitmapAlpha(&pic, 255);
      bmp = std::move(pic);
    }
  }
  TMemoryStream picture, mask;
  EncodeJpeg(bmp, picture, 100);
  TBitmap32 white(std::max(1, bmp.Width()), std::max(1, bmp.Height()), pf32bit);
  for (int32_t y = 0; y < white.Height(); ++y)
    for (int32_t x = 0; x < white.Width(); ++x) white.Pixel(x, y) = 0xFFFFFFFFu;
  EncodeJpeg(white, mask, 100);
  const int32_t id = FileDB->ResetNextID();
  picture.SetPosition(0);
  mask.SetPosition(0);
  FileDB->AddEncoded(id, "Mask" + std::to_string(index), 0, &picture, &mask);
  return id;
}
