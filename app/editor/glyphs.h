// The line pictures on the editor's buttons and the title bar's window
// buttons: each says what its button does (a photo for 사진, a star for
// 심볼, an eye for 미리보기 ...). Drawn anti-aliased from vector outlines
// on a 24-unit grid, so any size stays sharp.
#pragma once
#include <string>

#include "foundation/geometry.h"
#include "imaging/bitmap32.h"
#include "platform/canvas.h"

enum TEditorGlyph : uint8_t {
  egNone,
  // palette tabs
  egPhoto, egFrame, egText, egLines, egSymbol, egShape, egLayout, egProduct, egIcon, egInfograph, egVector,
  egBackground,
  // top bar tools
  egUndo, egRedo, egLongLeg, egRetouch, egThumbnail, egBGRemove, egPreview, egOrder,
  // picture panel
  egRotateLeft, egRotateRight,
  // window buttons
  egMinimize, egMaximize, egRestore, egClose,
  egCount
};

// The glyph of an editor button by its name ("Btn_Menu_01_Photo" ...); egNone
// for buttons that show their caption alone.
TEditorGlyph EditorGlyphOfButton(const std::string& button);
// Draws glyph g over what bmp holds, scaled into box, in colour ink.
void DrawEditorGlyph(TBitmap32& bmp, const TRect& box, TEditorGlyph g, TColor ink);
