// The editor window's own pictures: three-frame button strips (normal,
// hover, pressed) with a caption, flat header strips, the layer panel's tabs
// and the theme picker's field. The window takes them from the BITMAP
// resources (resources/app/BITMAP, written by `brevano-tool skins window`);
// the painters below are what the generator draws them with.
#pragma once
#include <functional>
#include <string>
#include <vector>

#include "app/editor/glyphs.h"
#include "imaging/bitmap32.h"
#include "platform/canvas.h"

enum TEditorSkinLook : uint8_t {
  eslMenu,     // left menu: dark face, the palette's picture over the caption; pressed in the accent colour
  eslTool,     // top bar tool: light face, its picture over the caption (or either alone); pressed darker
  eslPage,     // page bar button: rounded outline with the caption
  eslToggle,   // sort toggle: frame 2 is the inactive look
  eslAction,   // wide action button in the accent colour
};

// A strip of three frames stacked vertically, each w x h.
TBitmap32 EditorButtonStrip(TEditorSkinLook look, int32_t w, int32_t h, const std::string& caption,
                            TEditorGlyph glyph = egNone);
// The theme picker's field: white, a thin frame and a down arrow at the
// right; three frames (normal, over, pressed).
TBitmap32 EditorPickerStrip(int32_t w, int32_t h);
// A flat picture of one colour with a one-pixel line along its bottom edge.
TBitmap32 EditorHeaderPicture(int32_t w, int32_t h, TColor face, TColor line, const std::string& caption);
// The layer panel's tabs: the vertical "레이어" tab and the horizontal header.
TBitmap32 EditorLayerTab(bool vertical);

// One picture the window asked for: its resource name, its size and how the
// generator draws it.
struct TEditorSkinEntry {
  std::string Name;
  int32_t Width = 0, Height = 0;
  std::function<TBitmap32()> Draw;
};
// Every picture asked for so far, in order, one entry per name.
const std::vector<TEditorSkinEntry>& EditorSkinEntries();
// Starts decoding the window's BITMAP pictures ("Editor_...") on a kept
// thread, once: the window's construction then takes them decoded instead
// of decoding them on the way to the first page. Start-up calls it early.
void PrepareEditorSkins();
// The BITMAP resource name when it has the size w x h; else drawn (a tree
// whose resources were not generated again).
TBitmap32 EditorSkin(const std::string& name, int32_t w, int32_t h, std::function<TBitmap32()> draw);
// The picture of button `button` ("Editor_" + its name): a strip of three w x h
// frames, with the glyph the button's name calls for (EditorGlyphOfButton).
TBitmap32 EditorButtonSkin(const std::string& button, TEditorSkinLook look, int32_t w, int32_t h,
                           const std::string& caption);
