// The editor window's saving as page pictures and upload.
#include "app/editor_window.h"

void TForm_Editor::SaveAsImages(TRender& render) { render.Done = false; }

uint8_t TForm_Editor::UploadDesign(const std::string&) { return 0; }
