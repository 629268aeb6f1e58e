/*
 * Takes a picture of the form around a control, blends it with mid grey and shows it in a
 * borderless child form laid over that form's client area. The image control holds the picture and
 * belongs to the overlay form, so FreeSnapshotShade releases everything by deleting the overlay,
 * and does nothing harmful when none exists.
 */
#include "imaging/snapshot_shade.h"

#include <cstring>

#include "imaging/bitmap32_ops.h"

namespace {

// A control that shows one picture at (0, 0).
class TShadeImage final : public TCustomControl {
public:
  using TCustomControl::TCustomControl;
  TBitmap32 Picture;

protected:
  void Paint() override {
    if (!Picture.Empty()) Canvas().Draw(0, 0, Picture.View());
  }
};

}  // namespace

void ShowSnapshotShade(TSnapshotShade& S, TControl* Editor) {
  if (!Editor) return;
  TControl* covered = Editor->Parent() ? Editor->ParentForm() : Editor;
  if (!covered) covered = Editor;
  // Grabbed before the overlay is created, so the overlay cannot show up in its own picture.
  const TControl::TGrabbedPicture g = covered->GrabPicture();
  TBitmap32 pic(g.Width, g.Height, pf32bit);
  // Row by row, since the bitmap's block runs bottom-up while the grabbed rows are packed in
  // picture order.
  for (int32_t y = 0; y < g.Height; ++y)
    std::memcpy(pic.ScanLine(y), g.Pixels.data() + static_cast<size_t>(y) * g.Width * 4,
                static_cast<size_t>(g.Width) * 4);
  BlendColorRect(&pic, TRect{0, 0, pic.Width(), pic.Height()}, RGB(128, 128, 128));
  S.Overlay = new TForm(nullptr);
  S.Overlay->SetBorderStyle(bsNoneBorder);
  auto* image = new TShadeImage(S.Overlay);
  image->SetParent(S.Overlay);
  image->SetAlign(alClient);
  image->Picture = std::move(pic);
  S.Image = image;
  S.SavedAutoScroll = false;
  S.Overlay->SetBounds(0, 0, covered->ClientWidth(), covered->ClientHeight());
  S.Overlay->SetParent(covered);
  S.Overlay->BringToFront();
  S.Overlay->Show();
}

void FreeSnapshotShade(TSnapshotShade& S) {
  delete S.Overlay;  // frees the image with it
  S.Overlay = nullptr;
  S.Image = nullptr;
}

const TBitmap32* SnapshotShadePicture(const TSnapshotShade& S) {
  auto* image = dynamic_cast<TShadeImage*>(S.Image);
  return image ? &image->Picture : nullptr;
}
