// The page undo ring as the page editor sees it, and the picture-store
// helpers the insertions use.
#include <algorithm>
#include <memory>

#include "document/doc_ops.h"
#include "document/picture_store.h"
#include "document/raster_marks.h"
#include "editor/obj_viewer.h"
#include "foundation/streams.h"
#include "imaging/bitmap32.h"
#include "imaging/jpeg_codec.h"

using namespace VCL_ObjViewer;

namespace {

TPxPageRec& CurrentPage() { return PxDoc->Pages[std::clamp(PxDoc->CurPage, 0, PxMaxPages - 1)]; }

}  // namespace

bool TObjViewer::PushUndo() {
  if (!HasEditOption(eoUndo)) return false;
  const bool taken = PushPageUndo(CurrentPage());
  if (taken) FileDB->Purge(*PxDoc, PxPageUndo);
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
  Redraw(0);
  if (OnUndoRedo) OnUndoRedo(this, PxPageUndo->Position, PxPageUndo->Count - PxPageUndo->Position - 1);
  return true;
}

void TObjViewer::ResetUndo() { ResetPageUndo(); }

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
