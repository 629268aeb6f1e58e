/*
 * Renders pages through the editor's own viewer, moving its current page; BeginRender switches
 * JPEG scaling and virtual retouch off, so EndRender must follow to restore both.
 */
#include "app/editor_render.h"

#include "document/picture_store.h"
#include "editor/obj_viewer.h"

int32_t TViewerPages::PageCount() { return FViewer.CountPages(0); }

bool TViewerPages::SaveQfd(const std::string& fileName) {
  return FViewer.SaveToFile(fileName, FPreviews, 2, FProgress, true);
}

void TViewerPages::RenderPage(int32_t page, TBitmap32& bmp) {
  FViewer.GoToPage(page, true, nullptr, nullptr, 1);
  FViewer.RenderPage(page, nullptr, 216, bmp, "");
}

void TViewerPages::BeginRender() {
  FPage = FViewer.GetCurPage();
  JpegScaleOff();
  FViewer.SetRetouchVirtual(false);
}

void TViewerPages::EndRender(bool done) {
  JpegScaleOn();
  FViewer.SetRetouchVirtual(true);
  // A completed run leaves the viewer on the page rendered last; otherwise it returns to the one
  // BeginRender stored.
  if (!done) FViewer.GoToPage(FPage, true, nullptr, nullptr, 1);
}
