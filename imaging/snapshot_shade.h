// The shade that covers the page editor during a long job: a picture of the
// editor's form as it showed, mixed 50 % with grey, shown in a borderless
// form embedded over the editor (a child control, never a top-level window).
#pragma once

#include "imaging/bitmap32.h"
#include "platform/controls.h"

struct TSnapshotShade {
  TForm* Overlay = nullptr;
  TCustomControl* Image = nullptr;  // owned by Overlay
  bool SavedAutoScroll = false;     // kept only: no form auto-scrolls
};

void ShowSnapshotShade(TSnapshotShade& S, TControl* Editor);
void FreeSnapshotShade(TSnapshotShade& S);
// The shaded picture the overlay shows (empty without an overlay).
const TBitmap32* SnapshotShadePicture(const TSnapshotShade& S);
