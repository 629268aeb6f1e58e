// The editor window's own pictures, drawn from a small table of sizes and
// colours: three-frame button strips (normal, hover, pressed) with a
// caption, flat header strips and the layer panel's tabs.
#pragma once
#include <string>

#include "imaging/bitmap32.h"
#include "platform/canvas.h"

enum TEditorSkinLook : uint8_t {
  eslMenu,     // left menu: dark face, a glyph disc over the caption; pressed in the accent colour
  eslTool,     // top bar tool: light face, caption; pressed darker
  eslPage,     // page bar button: rounded outline with the caption
  eslToggle,   // sort toggle: frame 2 is the inactive look
  eslAction,   // wide action button in the accent colour
};

// A strip of three frames stacked vertically, each w x h.
TBitmap32 EditorButtonStrip(TEditorSkinLook look, int32_t w, int32_t h, const std::string& caption);
// The theme picker's field: white, a thin frame and a down arrow at the
// right; three frames (normal, over, pressed).
TBitmap32 EditorPickerStrip(int32_t w, int32_t h);
// A flat picture of one colour with a one-pixel line along its bottom edge.
TBitmap32 EditorHeaderPicture(int32_t w, int32_t h, TColor face, TColor line, const std::string& caption);
// The layer panel's tabs: the vertical "레이어" tab and the horizontal header.
TBitmap32 EditorLayerTab(bool vertical);
